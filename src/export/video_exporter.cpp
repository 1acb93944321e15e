#include "export/video_exporter.h"

#include "export/video_codecs.h"
#include "export/video_muxer.h"
#include "export/video_picture.h"
#include "services/ticks.h"

extern "C" {
#include <libavutil/log.h>
}

namespace vortex::exporting {
namespace {

// One tick in units of 1/1193182 s.
constexpr auto kTickUnits = static_cast<std::int64_t>(services::kTickNumerator);

}  // namespace

// The muxer and the picture of one video.
struct VideoExporter::Coding {
  explicit Coding(const VideoSettings& settings)
      : picture(settings.width, settings.height, video_codec(settings.format).pixels,
                settings.crt_look) {}

  // Draws the frame into a frame of the muxer and encodes it from start to end.
  bool encode(const Frame& shown, std::int64_t start, std::int64_t end, std::string* reason) {
    AVFrame* frame = muxer.frame_to_fill(reason);
    if (frame == nullptr) return false;
    picture.convert(shown, *frame);
    return muxer.encode(frame, start, end, reason);
  }

  VideoMuxer muxer;
  VideoPicture picture;
  std::int64_t next_frame = 0;  // constant rate: the next output frame
};

VideoExporter::VideoExporter(std::string path, VideoSettings settings, HeldTargetPtr held)
    : path_(std::move(path)), held_(std::move(held)), settings_(settings) {}

VideoExporter::~VideoExporter() = default;

void VideoExporter::fail_with(const std::string& reason) {
  fail(path_, reason);
  coding_.reset();
  out_.discard();  // a file's temporary goes; a straight output is left unfinished
}

void VideoExporter::open() {
  if (opened_) fail(path_, "the export is already in use");
  check();
  opened_ = true;
  av_log_set_level(AV_LOG_ERROR);
  std::string error;
  if (!(held_ ? out_.open(held_, &error) : out_.open(path_, &error))) {
    fail(error);
    return check();
  }
  coding_ = std::make_unique<Coding>(settings_);
  std::string reason;
  if (!coding_->muxer.open(settings_, out_.stream(), out_.seekable(), &reason)) fail_with(reason);
  check();
}

void VideoExporter::on_tick(std::uint64_t t, const gfx::Screen& screen) {
  check();
  if (coding_ == nullptr) return;
  if (!recorder_.observe(t, screen)) return;
  if (const std::optional<ShownFrame> closed = recorder_.closed()) write_frame(*closed);
  check();
}

void VideoExporter::write_frame(const ShownFrame& shown) {
  if (!ok() || coding_ == nullptr) return;
  Coding& c = *coding_;
  std::string reason;
  bool written = true;
  if (settings_.fps <= 0 && settings_.per_picture) {
    written = c.encode(*shown.frame, static_cast<std::int64_t>(shown.start) * kTickUnits,
                       static_cast<std::int64_t>(shown.end) * kTickUnits, &reason);
  } else if (settings_.fps <= 0) {
    // One video frame for each tick the picture is on display.
    for (std::uint64_t t = shown.start; t < shown.end && written; ++t) {
      written = c.encode(*shown.frame, static_cast<std::int64_t>(t) * kTickUnits,
                         static_cast<std::int64_t>(t + 1) * kTickUnits, &reason);
    }
  } else {
    // Every output frame whose instant falls while this frame is shown.
    const auto last = static_cast<std::int64_t>(constant_rate_frames(shown.end, settings_.fps));
    for (; c.next_frame < last && written; ++c.next_frame) {
      written = c.encode(*shown.frame, c.next_frame, c.next_frame + 1, &reason);
    }
  }
  if (!written) return fail_with(reason);
  if (progress_) progress_(shown.end);
}

void VideoExporter::finish(std::uint64_t end_tick, const gfx::Screen& screen) {
  if (coding_ == nullptr && ok()) fail(path_, "the export is not open");
  check();
  write_frame(recorder_.finish(end_tick, screen));
  check();
  std::string reason;
  if (!coding_->muxer.close(&reason)) {
    fail_with(reason);
    return check();
  }
  coding_.reset();
  std::string error;
  if (!out_.complete(&error)) fail(error);
  check();
}

void VideoExporter::commit() {
  check();
  std::string error;
  if (out_.completed() && !out_.commit(&error)) fail(error);
  check();
}

}  // namespace vortex::exporting
