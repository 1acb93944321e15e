// The video export of a stretch of the run (the torus, every tick a new picture) at three
// sizes, beside its floor: the encoder alone, given the same frames already converted (the
// floor holds them all: 2 GB at the largest size). Wall time, since the encoder works on
// threads of its own.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "demo/run.h"
#include "export/video_codecs.h"
#include "export/video_exporter.h"
#include "export/video_muxer.h"
#include "export/video_picture.h"
#include "platform/headless_host.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace vortex::bench {
namespace {

constexpr std::uint64_t kFirstTick = 500;
// Long enough that starting and ending the encoder's threads weigh little.
constexpr std::uint64_t kTicks = 120;

struct Stretch {
  std::vector<gfx::Screen> screens;  // as each tick is reached
};

struct Stop {};

// The ticks kFirstTick to kFirstTick + kTicks of a headless run, as the exports see them.
const Stretch& stretch() {
  static const Stretch s = [] {
    struct Take final : services::WaitObserver {
      void on_wait(services::WaitKind, std::uint64_t, const gfx::Screen&) override {}
      void on_tick(std::uint64_t t, const gfx::Screen& screen) override {
        if (t < kFirstTick) return;
        taken.screens.push_back(screen);
        if (taken.screens.size() == kTicks) throw Stop{};
      }
      Stretch taken;
    } take;
    platform::HeadlessHost host;
    auto run = std::make_unique<demo::Run>(host);
    run->observe(&take);
    try {
      run->play();
    } catch (const Stop&) {
    }
    return take.taken;
  }();
  return s;
}

exporting::VideoSettings settings_of(const benchmark::State& state) {
  exporting::VideoSettings settings;
  settings.width = static_cast<int>(state.range(0));
  settings.height = static_cast<int>(state.range(1));
  return settings;
}

// A frame of the video's size and pixel format, its buffers allocated.
AVFrame* frame_of(const exporting::VideoSettings& settings, AVPixelFormat pixels) {
  AVFrame* frame = av_frame_alloc();
  frame->format = pixels;
  frame->width = settings.width;
  frame->height = settings.height;
  av_frame_get_buffer(frame, 0);
  return frame;
}

void video_export(benchmark::State& state) {
  const Stretch& s = stretch();
  const exporting::VideoSettings settings = settings_of(state);
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("vortex-bench-" + std::to_string(::getpid()) + ".mp4");
  for (auto _ : state) {
    exporting::VideoExporter video(path.string(), settings);
    video.open();
    // The stretch from tick 0: screen k seen as tick k + 1 is reached shows tick k.
    for (std::size_t k = 0; k < s.screens.size(); ++k) video.on_tick(k + 1, s.screens[k]);
    video.finish(s.screens.size(), s.screens.back());
    video.commit();
  }
  std::filesystem::remove(path);
}

void video_encoder_alone(benchmark::State& state) {
  const Stretch& s = stretch();
  const exporting::VideoSettings settings = settings_of(state);
  const AVPixelFormat pixels = exporting::video_codec(settings.format).pixels;
  // Tick k shows screen k, as in the export.
  std::vector<AVFrame*> frames;
  exporting::VideoPicture picture(settings.width, settings.height, pixels);
  for (std::size_t k = 0; k < s.screens.size(); ++k) {
    AVFrame* frame = frame_of(settings, pixels);
    exporting::Frame shown;
    shown.pixels = s.screens[k].pixels;
    shown.palette = s.screens[k].palette.entries;
    picture.convert(shown, *frame);
    frames.push_back(frame);
  }
  std::string reason;
  for (auto _ : state) {
    std::FILE* sink = std::tmpfile();
    exporting::VideoMuxer muxer;
    muxer.set_threads(exporting::VideoExporter::plan_of(settings).encoder_threads);
    if (!muxer.open(settings, sink, true, &reason)) state.SkipWithError(reason.c_str());
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const auto start = static_cast<std::int64_t>(k) * 65536;
      if (!muxer.encode(frames[k], start, start + 65536, &reason)) {
        state.SkipWithError(reason.c_str());
      }
    }
    if (!muxer.close(&reason)) state.SkipWithError(reason.c_str());
    std::fclose(sink);
  }
  for (AVFrame*& frame : frames) av_frame_free(&frame);
}

// One picture's conversion alone, on the calling thread: its cost per output pixel.
void video_picture(benchmark::State& state) {
  const Stretch& s = stretch();
  const exporting::VideoSettings settings = settings_of(state);
  const AVPixelFormat pixels = exporting::video_codec(settings.format).pixels;
  exporting::VideoPicture picture(settings.width, settings.height, pixels);
  AVFrame* frame = frame_of(settings, pixels);
  exporting::Frame shown;
  shown.pixels = s.screens.back().pixels;
  shown.palette = s.screens.back().palette.entries;
  for (auto _ : state) {
    picture.convert(shown, *frame);
    benchmark::DoNotOptimize(frame->data[0]);
    benchmark::ClobberMemory();
  }
  av_frame_free(&frame);
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(settings.width) * settings.height,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(video_picture)
    ->Name("video_picture")
    ->Args({800, 600})
    ->Args({1600, 1200})
    ->Args({3840, 2880})
    ->Unit(benchmark::kMicrosecond);

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({800, 600})->Args({1600, 1200})->Args({3840, 2880});
  b->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(video_export)->Name("video")->Apply(sizes);
BENCHMARK(video_encoder_alone)->Name(reference_name("video"))->Apply(sizes);

}  // namespace
}  // namespace vortex::bench
