#include "export/video_exporter.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "export/ordered_work.h"
#include "export/video_codecs.h"
#include "export/video_muxer.h"
#include "export/video_picture.h"
#include "export/video_plan.h"
#include "services/ticks.h"

extern "C" {
#include <libavutil/log.h>
}

namespace vortex::exporting {
namespace {

// One tick in units of 1/1193182 s.
constexpr auto kTickUnits = static_cast<std::int64_t>(services::kTickNumerator);

}  // namespace

VideoPlan VideoExporter::plan_of(const VideoSettings& settings) {
  const VideoCodec& codec = video_codec(settings.format);
  const auto pixels = static_cast<std::size_t>(settings.width) * settings.height;
  const std::size_t frame_bytes = codec.pixels == AV_PIX_FMT_YUV420P ? pixels * 3 / 2 : pixels * 4;
  return video_plan(frame_bytes, available_cores(), codec.threads_hold_frames);
}

// The muxer of one video and the pictures on their way to it: each frame of the run is
// converted on a converting thread into a frame of the muxer, then encoded, in the run's
// order, for every stretch of time it shows (the same converted picture for each tick it
// lasts).
struct VideoExporter::Coding {
  struct InHand {
    Frame frame;  // a copy: the recorder reuses its frames
    AVFrame* picture = nullptr;
    std::vector<std::pair<std::int64_t, std::int64_t>> times;  // start and end of each
    std::uint64_t end_tick = 0;                                // for the progress line
  };

  Coding(const VideoSettings& settings, const VideoPlan& plan)
      : max_in_hand(plan.frames_in_hand), work(plan.converters) {
    for (unsigned w = 0; w < std::max(plan.converters, 1u); ++w) {
      pictures.emplace_back(settings.width, settings.height, video_codec(settings.format).pixels,
                            settings.crt_look);
    }
    muxer.set_threads(plan.encoder_threads);
  }

  // Hands the frame to a converting thread, encoding the oldest ones while too many are in
  // hand.
  bool add(std::unique_ptr<InHand> next, std::string* reason) {
    next->picture = muxer.frame_to_fill(reason);
    if (next->picture == nullptr) return false;
    InHand& entry = *next;
    in_hand.push_back(std::move(next));
    work.submit([this, &entry](unsigned w) { pictures[w].convert(entry.frame, *entry.picture); });
    while (in_hand.size() > max_in_hand) {
      if (!encode_oldest(reason)) return false;
    }
    return true;
  }

  bool encode_oldest(std::string* reason) {
    work.take_oldest();
    const std::unique_ptr<InHand> entry = std::move(in_hand.front());
    in_hand.pop_front();
    for (const auto& [start, end] : entry->times) {
      if (!muxer.encode(entry->picture, start, end, reason)) return false;
    }
    muxer.give_back(entry->picture);
    if (*progress) (*progress)(entry->end_tick);
    return true;
  }

  bool drain(std::string* reason) {
    while (!in_hand.empty()) {
      if (!encode_oldest(reason)) return false;
    }
    return true;
  }

  VideoMuxer muxer;
  std::vector<VideoPicture> pictures;  // one per converting thread
  std::deque<std::unique_ptr<InHand>> in_hand;
  std::size_t max_in_hand;
  const std::function<void(std::uint64_t)>* progress = nullptr;  // the exporter's
  std::int64_t next_frame = 0;  // constant rate: the next output frame
  OrderedWork work;             // last: its threads end before what they use goes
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
  coding_ = std::make_unique<Coding>(settings_, plan_of(settings_));
  coding_->progress = &progress_;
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
  auto entry = std::make_unique<Coding::InHand>();
  if (settings_.fps <= 0 && settings_.per_picture) {
    entry->times.emplace_back(static_cast<std::int64_t>(shown.start) * kTickUnits,
                              static_cast<std::int64_t>(shown.end) * kTickUnits);
  } else if (settings_.fps <= 0) {
    // One video frame for each tick the picture is on display.
    for (std::uint64_t t = shown.start; t < shown.end; ++t) {
      entry->times.emplace_back(static_cast<std::int64_t>(t) * kTickUnits,
                                static_cast<std::int64_t>(t + 1) * kTickUnits);
    }
  } else {
    // Every output frame whose instant falls while this frame is shown.
    const auto last = static_cast<std::int64_t>(constant_rate_frames(shown.end, settings_.fps));
    for (; c.next_frame < last; ++c.next_frame)
      entry->times.emplace_back(c.next_frame, c.next_frame + 1);
  }
  if (entry->times.empty()) return;
  entry->frame = *shown.frame;
  entry->end_tick = shown.end;
  std::string reason;
  if (!c.add(std::move(entry), &reason)) fail_with(reason);
}

void VideoExporter::finish(std::uint64_t end_tick, const gfx::Screen& screen) {
  if (coding_ == nullptr && ok()) fail(path_, "the export is not open");
  check();
  write_frame(recorder_.finish(end_tick, screen));
  check();
  std::string reason;
  if (!coding_->drain(&reason) || !coding_->muxer.close(&reason)) {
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
