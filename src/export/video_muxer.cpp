/*
 * Drives an FFmpeg encoder and muxer and carries the container's bytes, through the callbacks
 * write_packet and seek, into a stdio stream. open builds the container, the codec and the byte
 * output in that order and ends by writing the header; each picture then goes through
 * frame_to_fill, encode and give_back, and close drains the encoder before the trailer. encode
 * files a frame's end in ends_ under its start, where send finds it when the matching packet comes
 * out, perhaps several frames later. The first error of the sink stays in write_errno_ and is
 * reported ahead of FFmpeg's own codes.
 */
#include "export/video_muxer.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "export/webm_display_shape.h"
#include "services/ticks.h"

namespace vortex::exporting {
namespace {

std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(code, text, sizeof text);
  return text;
}

// The result is false in every case, so that a caller can fail and give the reason in one return;
// reason must not be null.
bool fail_with(const std::string& text, std::string* reason) {
  *reason = text;
  return false;
}

using services::kTickDenominator;
using services::kTickNumerator;

// A tick is a whole number of these units, kTickNumerator of them, so tick times need no rounding
// here.
constexpr AVRational kExactTimeBase{1, static_cast<int>(kTickDenominator)};
constexpr int kBufferBytes = 1 << 16;
// A WebM header held longer than this goes out as it is.
constexpr std::size_t kMaxHeldHeader = 1 << 20;

}  // namespace

// Only frees: it writes no trailer, and sink_ is left open.
VideoMuxer::~VideoMuxer() {
  for (AVFrame*& frame : frames_) av_frame_free(&frame);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  if (format_ != nullptr) {
    if (format_->pb != nullptr) {
      // The buffer is freed through the context, since FFmpeg may have replaced the one open gave
      // it; avformat_free_context does not free a custom pb.
      av_freep(&format_->pb->buffer);
      avio_context_free(&format_->pb);
    }
    avformat_free_context(format_);
  }
}

bool VideoMuxer::write_out(const std::uint8_t* data, std::size_t size) {
  if (std::fwrite(data, 1, size, sink_) == size) return true;
  // A later failure does not replace the first. EIO stands in for an unset errno, as AVERROR(0)
  // would be 0 and not read as an error.
  if (write_errno_ == 0) write_errno_ = errno != 0 ? errno : EIO;
  return false;
}

bool VideoMuxer::write_header_held() {
  if (!holding_header_) return true;
  // Cleared before the write, so the header is offered to the sink once, even if that fails.
  // header_ keeps its bytes for rewrite_in_header.
  holding_header_ = false;
  set_webm_display_shape(header_.data(), header_.size());
  return write_out(header_.data(), header_.size());
}

// Ordinary writes lie past the header and return at once. Where a write overlaps it, the new bytes
// go into the copy, the shape is set over the whole copy, and the same range is copied back into
// data. With a header of 600 bytes, 100 bytes written at 550 have only their first 50 handled.
void VideoMuxer::rewrite_in_header(std::uint8_t* data, std::size_t size) {
  const long at = std::ftell(sink_);
  if (at < 0 || static_cast<std::size_t>(at) >= header_.size()) return;
  const auto from = static_cast<std::size_t>(at);
  const std::size_t count = std::min(size, header_.size() - from);
  std::copy_n(data, count, header_.begin() + static_cast<std::ptrdiff_t>(from));
  set_webm_display_shape(header_.data(), header_.size());
  std::copy_n(header_.begin() + static_cast<std::ptrdiff_t>(from), count, data);
}

int VideoMuxer::write_packet(void* opaque, std::uint8_t* data, int size) {
  auto* self = static_cast<VideoMuxer*>(opaque);
  const auto bytes = static_cast<std::size_t>(size);
  if (self->holding_header_) {
    // A WebM's header is held until it is whole, up to its first cluster, and its display
    // shape set before it goes out.
    self->header_.insert(self->header_.end(), data, data + bytes);
    if (!webm_header_whole(self->header_.data(), self->header_.size()) &&
        self->header_.size() < kMaxHeldHeader) {
      // Reported as written although the bytes are only held, since an error here would stop the
      // muxer.
      return size;
    }
    return self->write_header_held() ? size : AVERROR(self->write_errno_);
  }
  // The muxer writes parts of the header again at the end, once it has sought back.
  if (self->seekable_ && !self->header_.empty()) self->rewrite_in_header(data, bytes);
  return self->write_out(data, bytes) ? size : AVERROR(self->write_errno_);
}

std::int64_t VideoMuxer::seek(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<VideoMuxer*>(opaque);
  if (!self->seekable_ || whence == AVSEEK_SIZE) return -1;
  // A held header must reach the sink first, or the offset would count bytes the file does not
  // have yet.
  if (!self->write_header_held()) return AVERROR(self->write_errno_);
  // AVSEEK_FORCE is FFmpeg's own flag and is masked out, as fseek knows only the plain whence
  // values.
  if (std::fseek(self->sink_, static_cast<long>(offset), whence & ~AVSEEK_FORCE) != 0) {
    return AVERROR(errno);
  }
  return std::ftell(self->sink_);
}

bool VideoMuxer::failed(int code, std::string* reason) const {
  return fail_with(write_errno_ != 0 ? std::strerror(write_errno_) : av_error_text(code), reason);
}

bool VideoMuxer::add_chapters() {
  const std::vector<VideoChapter>& chapters = settings_.chapters;
  if (chapters.empty()) return true;
  format_->chapters = static_cast<AVChapter**>(av_calloc(chapters.size(), sizeof(AVChapter*)));
  if (format_->chapters == nullptr) return false;
  for (const VideoChapter& chapter : chapters) {
    auto* made = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (made == nullptr) return false;
    // Attached before it is filled in, so that avformat_free_context frees it on an early return
    // too. The count goes up first, so ids start at 1.
    format_->chapters[format_->nb_chapters++] = made;
    made->id = format_->nb_chapters;
    made->time_base = kExactTimeBase;
    made->start = static_cast<std::int64_t>(chapter.start * kTickNumerator);
    made->end = static_cast<std::int64_t>(chapter.end * kTickNumerator);
    if (av_dict_set(&made->metadata, "title", chapter.title.c_str(), 0) < 0) return false;
  }
  return true;
}

bool VideoMuxer::open_codec(const AVCodec& encoder, const VideoCodec& row, int threads,
                            std::string* reason) {
  // open may call this twice; the context of a failed first try is dropped here.
  avcodec_free_context(&codec_);
  codec_ = avcodec_alloc_context3(&encoder);
  if (codec_ == nullptr) return fail_with(std::strerror(ENOMEM), reason);
  const VideoSettings& settings = settings_;
  codec_->width = settings.width;
  codec_->height = settings.height;
  codec_->time_base = settings.fps > 0 ? AVRational{1, settings.fps} : kExactTimeBase;
  // The frame rate the encoder plans with: the rate asked for, the ticks' (which Matroska
  // takes as every frame's duration), or for one frame per picture the ticks' for x264
  // alone.
  if (settings.fps > 0) {
    codec_->framerate = {settings.fps, 1};
  } else if (!settings.per_picture || row.plans_at_tick_rate) {
    codec_->framerate = {static_cast<int>(kTickDenominator), static_cast<int>(kTickNumerator)};
  }
  if (!settings.per_picture) stream_->avg_frame_rate = stream_->r_frame_rate = codec_->framerate;
  // The picture fills the frame; the display shows it at 4:3.
  av_reduce(&codec_->sample_aspect_ratio.num, &codec_->sample_aspect_ratio.den,
            4LL * settings.height, 3LL * settings.width, 1 << 16);
  // A 640 by 400 picture gives 1600:1920, reduced to 5:6: 640 pixels then show as wide as 533.3,
  // which is 4:3 to 400.
  stream_->sample_aspect_ratio = codec_->sample_aspect_ratio;
  codec_->thread_count = threads;
  // Must be set before avcodec_open2, which then puts the codec's headers into extradata for the
  // container instead of into the packets.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  codec_->pix_fmt = row.pixels;
  if (codec_->pix_fmt == AV_PIX_FMT_YUV420P) {
    // These tags must agree with the limited-range BT.709 conversion in video_picture.cpp, or
    // players would show other colours.
    codec_->color_range = AVCOL_RANGE_MPEG;
    codec_->colorspace = AVCOL_SPC_BT709;
    codec_->color_primaries = AVCOL_PRI_BT709;
    codec_->color_trc = AVCOL_TRC_BT709;
  }
  AVDictionary* options = nullptr;
  for (const auto& [key, value] : row.options) av_dict_set(&options, key, value, 0);
  // FFV1 lays its slices out at least as many down as across, by halves: 24 need 4 rows (6 by
  // 4), and a picture of 2 or 3 rows takes 2 by 2.
  if (settings.format == VideoFormat::mkv && settings.height < 4) {
    av_dict_set(&options, "slices", "4", 0);
  }
  const int code = avcodec_open2(codec_, &encoder, &options);
  // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
  // not opening worked.
  av_dict_free(&options);
  return code >= 0 || fail_with(av_error_text(code), reason);
}

bool VideoMuxer::open(const VideoSettings& settings, std::FILE* sink, bool seekable,
                      std::string* reason) {
  settings_ = settings;
  sink_ = sink;
  seekable_ = seekable;
  holding_header_ = settings.format == VideoFormat::webm;
  const VideoCodec& row = video_codec(settings.format);
  int code = avformat_alloc_output_context2(&format_, nullptr, row.muxer, nullptr);
  if (code < 0 || format_ == nullptr) return fail_with(av_error_text(code), reason);
  const AVCodec* encoder = avcodec_find_encoder_by_name(row.encoder);
  if (encoder == nullptr) return fail_with(std::string("no ") + row.encoder + " encoder", reason);
  stream_ = avformat_new_stream(format_, nullptr);
  packet_ = av_packet_alloc();
  if (stream_ == nullptr || packet_ == nullptr || !add_chapters()) {
    return fail_with(std::strerror(ENOMEM), reason);
  }
  // Given the same rate as the codec's time base, so that chapter starts and frame starts compare
  // in one unit.
  key_frames_.emplace(settings.chapters, settings.fps);
  // The encoder's threads as planned (or as many as it likes); where none can start (a limit
  // on the user's processes), on the run's thread alone, a little slower.
  if (!open_codec(*encoder, row, threads_, reason) && !open_codec(*encoder, row, 1, reason)) {
    return false;
  }
  // Only after the codec is open, when its extradata exists to be copied.
  code = avcodec_parameters_from_context(stream_->codecpar, codec_);
  if (code < 0) return fail_with(av_error_text(code), reason);
  // A wish only: avformat_write_header may change it to the container's unit, which is why send
  // rescales every time stamp.
  stream_->time_base = codec_->time_base;

  // Makes the first frame's buffers now, so that a lack of memory shows before any header is
  // written; the frame stays in frames_ for the first picture.
  AVFrame* first = frame_to_fill(reason);
  if (first == nullptr) return false;
  give_back(first);
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) return fail_with(std::strerror(ENOMEM), reason);
  format_->pb = avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, write_packet,
                                   seekable ? seek : nullptr);
  if (format_->pb == nullptr) {
    // Until the context exists the buffer belongs to this function; from then on the destructor
    // frees it.
    av_free(buffer);
    return fail_with(std::strerror(ENOMEM), reason);
  }
  format_->pb->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
  AVDictionary* muxing = nullptr;
  if (!seekable && row.streaming_flags != nullptr) {
    av_dict_set(&muxing, "movflags", row.streaming_flags, 0);
  }
  code = avformat_write_header(format_, &muxing);
  av_dict_free(&muxing);
  if (code < 0) return failed(code, reason);
  return true;
}

AVFrame* VideoMuxer::frame_to_fill(std::string* reason) {
  for (AVFrame* frame : frames_) {
    // Both tests are needed: writable means the encoder holds no reference, but a frame lent and
    // still being drawn is writable too and could otherwise be handed out twice.
    if (av_frame_is_writable(frame) &&
        std::find(lent_.begin(), lent_.end(), frame) == lent_.end()) {
      lent_.push_back(frame);
      return frame;
    }
  }
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr) {
    fail_with(std::strerror(ENOMEM), reason);
    return nullptr;
  }
  // Listed before its buffers are made, so that the destructor frees it even if that fails.
  frames_.push_back(frame);
  lent_.push_back(frame);
  frame->format = codec_->pix_fmt;
  frame->width = settings_.width;
  frame->height = settings_.height;
  const int code = av_frame_get_buffer(frame, 0);
  if (code < 0) {
    fail_with(av_error_text(code), reason);
    return nullptr;
  }
  return frame;
}

// Ends the loan only; the encoder may still hold the buffers, which frame_to_fill checks. A frame
// that is not lent is ignored.
void VideoMuxer::give_back(AVFrame* frame) {
  const auto at = std::find(lent_.begin(), lent_.end(), frame);
  if (at != lent_.end()) lent_.erase(at);
}

bool VideoMuxer::send(AVFrame* sent, std::string* reason) {
  int code = avcodec_send_frame(codec_, sent);
  if (code < 0) return fail_with(av_error_text(code), reason);
  // Takes packets until the encoder wants more input (EAGAIN) or has ended (EOF), so that it has
  // room for the next frame.
  while (true) {
    code = avcodec_receive_packet(codec_, packet_);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) return fail_with(av_error_text(code), reason);
    // Looked up before pts is rescaled, as the keys are in the codec's units. Without an entry the
    // packet lasts one unit.
    const auto end = ends_.find(packet_->pts);
    const std::int64_t end_time = end != ends_.end() ? end->second : packet_->pts + 1;
    if (end != ends_.end()) ends_.erase(end);
    // The duration in the stream's units is the difference of the rounded ends, so that
    // the last frame ends exactly with the run.
    const std::int64_t start = av_rescale_q(packet_->pts, codec_->time_base, stream_->time_base);
    // In milliseconds, tick 6 is at 329.55 and tick 7 at 384.48, rounded to 330 and 384: a frame
    // between them lasts 54, where rounding its length of 54.93 would give 55 and overlap the
    // next.
    packet_->duration = av_rescale_q(end_time, codec_->time_base, stream_->time_base) - start;
    packet_->pts = start;
    packet_->dts = av_rescale_q(packet_->dts, codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    // Takes over the packet's data and leaves packet_ blank for the next round, so nothing is
    // unreferenced here.
    code = av_interleaved_write_frame(format_, packet_);
    if (code < 0) return failed(code, reason);
  }
}

bool VideoMuxer::encode(AVFrame* frame, std::int64_t start, std::int64_t end, std::string* reason) {
  frame->pts = start;
  frame->pict_type = key_frames_->next(start) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  // Starts must differ between frames: a second frame with the same start would overwrite this
  // end.
  ends_[start] = end;
  return send(frame, reason);
}

bool VideoMuxer::close(std::string* reason) {
  if (!send(nullptr, reason)) return false;
  const int code = av_write_trailer(format_);
  if (code < 0) return failed(code, reason);
  avio_flush(format_->pb);
  // Sends a WebM header that never counted as whole. avio_flush returns no result, so failures of
  // the last writes show only in write_errno_, checked after both.
  if (!write_header_held() && write_errno_ == 0) write_errno_ = EIO;
  if (write_errno_ != 0) return fail_with(std::strerror(write_errno_), reason);
  return true;
}

}  // namespace vortex::exporting
