// The floor of the video export: the encoder alone, with the settings, chapters and threads
// `vortex --video` gives it, fed the frames of the whole run.
//
//   vortex_video_floor [--live] [WIDTH HEIGHT]      (default 1600 1200)
//
// By default the run is played headless first and every picture it shows converted
// beforehand into a frame of its own (at 1600x1200, 1471 frames of 2.9 MB: 4.2 GB); then the
// encoder is timed on them alone, each frame sent for each tick it shows, into a temporary
// file: the wall time the export's own can be set against. With --live the run is played as
// the frames are encoded, each picture converted on the run's thread into the one frame the
// encoder is given next: the least memory a video of the run takes, the encoder's own and
// one picture's beside the demo's. Prints the encoding's wall and CPU time and the peak
// resident memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo/run.h"
#include "demo/sequence.h"
#include "export/frame_recorder.h"
#include "export/video_chapters.h"
#include "export/video_codecs.h"
#include "export/video_exporter.h"
#include "export/video_muxer.h"
#include "export/video_picture.h"
#include "platform/headless_host.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {

using namespace vortex;

[[noreturn]] void fail(const std::string& reason) {
  std::fprintf(stderr, "video_floor: %s\n", reason.c_str());
  std::exit(1);
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& v) { return v.tv_sec + v.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peak_kilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The encoder of one video into a temporary file, told each picture with the ticks it shows.
class Encoder {
 public:
  explicit Encoder(const exporting::VideoSettings& settings) : sink_(std::tmpfile()) {
    if (sink_ == nullptr) fail("no temporary file");
    muxer_.set_threads(exporting::VideoExporter::plan_of(settings).encoder_threads);
    if (!muxer_.open(settings, sink_, true, &reason_)) fail(reason_);
  }
  ~Encoder() { std::fclose(sink_); }

  exporting::VideoMuxer& muxer() { return muxer_; }
  void encode(AVFrame* frame, std::uint64_t start, std::uint64_t end) {
    for (std::uint64_t t = start; t < end; ++t) {
      const auto at = static_cast<std::int64_t>(t) * 65536;
      if (!muxer_.encode(frame, at, at + 65536, &reason_)) fail(reason_);
    }
  }
  void close() {
    if (!muxer_.close(&reason_)) fail(reason_);
  }

 private:
  std::FILE* sink_;
  exporting::VideoMuxer muxer_;
  std::string reason_;
};

// Plays the whole run headless, telling each picture, with the ticks it shows, as it closes.
template <typename Shown>
void play_run(Shown shown) {
  struct Take final : services::WaitObserver {
    explicit Take(Shown& shown) : shown(shown) {}
    void on_wait(services::WaitKind, std::uint64_t, const gfx::Screen&) override {}
    void on_tick(std::uint64_t t, const gfx::Screen& screen) override {
      if (!recorder.observe(t, screen)) return;
      if (const auto closed = recorder.closed()) shown(*closed);
    }
    Shown& shown;
    exporting::FrameRecorder recorder;
  } take(shown);
  platform::HeadlessHost host;
  auto run = std::make_unique<demo::Run>(host);
  run->observe(&take);
  run->play();
  run->observe(nullptr);
  shown(take.recorder.finish(host.tick_count(), run->screen));
}

struct Timed {
  double wall = 0;
  double cpu = 0;
};

template <typename Body>
Timed timed(Body body) {
  const double cpu = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  body();
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {wall.count(), cpu_seconds() - cpu};
}

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_ERROR);
  int arg = 1;
  const bool live = argc > arg && std::strcmp(argv[arg], "--live") == 0;
  if (live) ++arg;
  exporting::VideoSettings settings;
  if (argc >= arg + 2) {
    settings.width = std::atoi(argv[arg]);
    settings.height = std::atoi(argv[arg + 1]);
  }
  settings.chapters = exporting::scene_chapters({0, demo::kRunTicks});
  const AVPixelFormat pixels = exporting::video_codec(settings.format).pixels;
  exporting::VideoPicture picture(settings.width, settings.height, pixels);
  Timed encoding;
  std::size_t pictures = 0;
  if (live) {
    encoding = timed([&] {
      Encoder encoder(settings);
      play_run([&](const exporting::ShownFrame& shown) {
        std::string reason;
        AVFrame* frame = encoder.muxer().frame_to_fill(&reason);
        if (frame == nullptr) fail(reason);
        picture.convert(*shown.frame, *frame);
        encoder.encode(frame, shown.start, shown.end);
        encoder.muxer().give_back(frame);
        ++pictures;
      });
      encoder.close();
    });
  } else {
    struct Converted {
      AVFrame* frame;
      std::uint64_t start, end;
    };
    std::vector<Converted> frames;
    play_run([&](const exporting::ShownFrame& shown) {
      AVFrame* frame = av_frame_alloc();
      if (frame == nullptr) fail("out of memory");
      frame->format = pixels;
      frame->width = settings.width;
      frame->height = settings.height;
      if (av_frame_get_buffer(frame, 0) < 0) fail("out of memory");
      picture.convert(*shown.frame, *frame);
      frames.push_back({frame, shown.start, shown.end});
    });
    pictures = frames.size();
    encoding = timed([&] {
      Encoder encoder(settings);
      for (const Converted& c : frames) encoder.encode(c.frame, c.start, c.end);
      encoder.close();
    });
    for (Converted& c : frames) av_frame_free(&c.frame);
  }
  std::printf("%s %dx%d, %zu pictures: encoding %.3f s wall, %.3f s CPU; peak %ld KB\n",
              live ? "live" : "precomputed", settings.width, settings.height, pictures,
              encoding.wall, encoding.cpu, peak_kilobytes());
  return 0;
}
