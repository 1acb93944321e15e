#include "export/video_exporter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <numeric>
#include <vector>

#include "export/frame_times.h"
#include "export/output_file.h"
#include "gfx/display_colour.h"
#include "gfx/picture_scaler.h"
#include "services/ticks.h"

namespace vortex::exporting {
namespace {

std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(code, text, sizeof text);
  return text;
}

// RGB to BT.709 Y'CbCr in the limited range, in 16-bit fixed point.
constexpr std::int32_t kOne = 1 << 16;
constexpr std::int32_t fixed(double v) {
  return static_cast<std::int32_t>(v * kOne + (v < 0 ? -0.5 : 0.5));
}
constexpr std::int32_t kYr = fixed(0.2126 * 219 / 255), kYg = fixed(0.7152 * 219 / 255),
                       kYb = fixed(0.0722 * 219 / 255);
constexpr std::int32_t kBr = fixed(-0.2126 / 1.8556 * 224 / 255),
                       kBg = fixed(-0.7152 / 1.8556 * 224 / 255), kBb = fixed(0.5 * 224 / 255);
constexpr std::int32_t kRr = fixed(0.5 * 224 / 255), kRg = fixed(-0.7152 / 1.5748 * 224 / 255),
                       kRb = fixed(-0.0722 / 1.5748 * 224 / 255);

using services::kTickDenominator;
using services::kTickNumerator;

// One tick in units of 1/1193182 s.
constexpr std::int64_t kTickUnits = static_cast<std::int64_t>(kTickNumerator);
constexpr AVRational kExactTimeBase{1, static_cast<int>(kTickDenominator)};

}  // namespace

// The libraries' state for one video, and the pictures on their way.
struct VideoExporter::Encoder {
  ~Encoder() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format != nullptr) {
      if (format->pb != nullptr) {
        av_freep(&format->pb->buffer);
        avio_context_free(&format->pb);
      }
      avformat_free_context(format);
    }
  }

  VideoSettings settings;
  std::string path;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::FILE* sink = nullptr;  // where the muxer's bytes go: the output's stream
  bool seekable = false;      // a file, written in place; otherwise a stream, written straight
  int write_errno = 0;
  bool header_written = false;
  // The end of each frame sent, by its time stamp in the codec's units (for the packets'
  // durations, which follow the frames' ends exactly).
  std::map<std::int64_t, std::int64_t> ends;
  std::int64_t next_frame = 0;  // constant rate: the next output frame

  std::vector<std::uint32_t> screen_rgb;  // 0x00RRGGBB of each screen pixel
  std::vector<std::uint32_t> picture;     // the enlargement, width x height
  std::vector<int> column_of, row_of;     // the column and row of the colours each shows
  std::vector<std::uint8_t> luma;
  std::vector<std::int32_t> blue, red;  // chroma, not yet rounded
  gfx::PictureScaler scaler;
  bool whole_blocks = false;

  static int write_packet(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<Encoder*>(opaque);
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), self->sink) !=
        static_cast<std::size_t>(size)) {
      if (self->write_errno == 0) self->write_errno = errno != 0 ? errno : EIO;
      return AVERROR(self->write_errno);
    }
    return size;
  }
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<Encoder*>(opaque);
    if (!self->seekable || whence == AVSEEK_SIZE) return -1;
    if (std::fseek(self->sink, static_cast<long>(offset), whence & ~AVSEEK_FORCE) != 0) {
      return AVERROR(errno);
    }
    return std::ftell(self->sink);
  }

  // Opens the codec and the container; the empty string, or why not.
  std::string start() {
    const bool to_file = seekable;
    const char* muxer = settings.format == VideoFormat::mp4    ? "mp4"
                        : settings.format == VideoFormat::webm ? "webm"
                                                               : "matroska";
    int code = avformat_alloc_output_context2(&format, nullptr, muxer, nullptr);
    if (code < 0 || format == nullptr) return av_error_text(code);
    const char* codec_name = settings.format == VideoFormat::mp4    ? "libx264"
                             : settings.format == VideoFormat::webm ? "libvpx-vp9"
                                                                    : "ffv1";
    const AVCodec* encoder = avcodec_find_encoder_by_name(codec_name);
    if (encoder == nullptr) return std::string("no ") + codec_name + " encoder";
    codec = avcodec_alloc_context3(encoder);
    stream = avformat_new_stream(format, nullptr);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (codec == nullptr || stream == nullptr || frame == nullptr || packet == nullptr) {
      return std::strerror(ENOMEM);
    }
    codec->width = settings.width;
    codec->height = settings.height;
    codec->time_base = settings.fps > 0 ? AVRational{1, settings.fps} : kExactTimeBase;
    // The frame rate the encoder plans with: the rate asked for, the ticks' (which Matroska
    // takes as every frame's duration), or for one frame per picture the ticks' for x264
    // alone.
    if (settings.fps > 0) {
      codec->framerate = {settings.fps, 1};
    } else if (!settings.per_picture || settings.format == VideoFormat::mp4) {
      codec->framerate = {static_cast<int>(kTickDenominator), static_cast<int>(kTickNumerator)};
    }
    if (!settings.per_picture) stream->avg_frame_rate = stream->r_frame_rate = codec->framerate;
    // The picture fills the frame; the display shows it at 4:3.
    av_reduce(&codec->sample_aspect_ratio.num, &codec->sample_aspect_ratio.den,
              4LL * settings.height, 3LL * settings.width, 1 << 16);
    stream->sample_aspect_ratio = codec->sample_aspect_ratio;
    codec->thread_count = 0;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    switch (settings.format) {
      case VideoFormat::mp4:
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        av_dict_set(&options, "preset", "veryfast", 0);
        // Quality measured against the exact picture: no psychovisual trade-offs, CRF 14, and
        // finer steps for chroma, where the colour edges between blocks lie.
        av_dict_set(&options, "tune", "psnr", 0);
        av_dict_set(&options, "crf", "14", 0);
        av_dict_set(&options, "x264-params", "chroma-qp-offset=-4", 0);
        // Frames in presentation order, so that the track's length is the last frame's end.
        av_dict_set(&options, "bf", "0", 0);
        break;
      case VideoFormat::webm:
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->bit_rate = 0;
        av_dict_set(&options, "crf", "24", 0);
        av_dict_set(&options, "deadline", "good", 0);
        av_dict_set(&options, "cpu-used", "5", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        break;
      case VideoFormat::mkv:
        codec->pix_fmt = AV_PIX_FMT_BGR0;
        av_dict_set(&options, "level", "3", 0);
        av_dict_set(&options, "slices", "24", 0);
        av_dict_set(&options, "slicecrc", "1", 0);
        av_dict_set(&options, "g", "1", 0);
        break;
    }
    if (codec->pix_fmt == AV_PIX_FMT_YUV420P) {
      codec->color_range = AVCOL_RANGE_MPEG;
      codec->colorspace = AVCOL_SPC_BT709;
      codec->color_primaries = AVCOL_PRI_BT709;
      codec->color_trc = AVCOL_TRC_BT709;
    }
    code = avcodec_open2(codec, encoder, &options);
    av_dict_free(&options);
    if (code < 0) return av_error_text(code);
    code = avcodec_parameters_from_context(stream->codecpar, codec);
    if (code < 0) return av_error_text(code);
    stream->time_base = codec->time_base;

    frame->format = codec->pix_fmt;
    frame->width = settings.width;
    frame->height = settings.height;
    code = av_frame_get_buffer(frame, 0);
    if (code < 0) return av_error_text(code);
    constexpr int kBufferBytes = 1 << 16;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
    if (buffer == nullptr) return std::strerror(ENOMEM);
    format->pb = avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, write_packet,
                                    to_file ? seek : nullptr);
    if (format->pb == nullptr) {
      av_free(buffer);
      return std::strerror(ENOMEM);
    }
    format->pb->seekable = to_file ? AVIO_SEEKABLE_NORMAL : 0;
    AVDictionary* muxing = nullptr;
    if (settings.format == VideoFormat::mp4 && !to_file) {
      av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    }
    code = avformat_write_header(format, &muxing);
    av_dict_free(&muxing);
    if (code < 0) return write_errno != 0 ? std::strerror(write_errno) : av_error_text(code);
    header_written = true;

    screen_rgb.assign(gfx::kPixelCount, 0);
    whole_blocks =
        settings.width % gfx::kScreenWidth == 0 && settings.height % gfx::kScreenHeight == 0;
    picture.assign(static_cast<std::size_t>(settings.width) * settings.height, 0);
    for (int x = 0; x < settings.width; ++x) {
      column_of.push_back(whole_blocks ? x / (settings.width / gfx::kScreenWidth) : x);
    }
    for (int y = 0; y < settings.height; ++y) {
      row_of.push_back(whole_blocks ? y / (settings.height / gfx::kScreenHeight) : y);
    }
    if (!whole_blocks) {
      scaler.resize({settings.width, settings.height},
                    gfx::sharp_prescale(gfx::kScreenWidth, settings.width),
                    gfx::sharp_prescale(gfx::kScreenHeight, settings.height));
    }
    return "";
  }

  // The frame's picture at the output size, into `picture`.
  void draw(const Frame& shown) {
    const std::array<gfx::Rgb, 256> colours = gfx::display_colours(shown.palette);
    std::array<std::uint32_t, 256> argb{};
    for (std::size_t c = 0; c < argb.size(); ++c) {
      argb[c] = 0xFF000000u | static_cast<std::uint32_t>(colours[c][0]) << 16 |
                static_cast<std::uint32_t>(colours[c][1]) << 8 | colours[c][2];
    }
    for (std::size_t i = 0; i < gfx::kPixelCount; ++i) screen_rgb[i] = argb[shown.pixels[i]];
    const auto width = static_cast<std::size_t>(settings.width);
    if (whole_blocks && codec->pix_fmt == AV_PIX_FMT_YUV420P) return;  // converted from here
    if (!whole_blocks) {
      scaler.scale(screen_rgb.data(), picture.data(), settings.width);
      return;
    }
    const std::size_t block_x = width / gfx::kScreenWidth;
    const std::size_t block_y = static_cast<std::size_t>(settings.height) / gfx::kScreenHeight;
    for (std::size_t y = 0; y < gfx::kScreenHeight; ++y) {
      std::uint32_t* row = picture.data() + y * block_y * width;
      const std::uint32_t* source = screen_rgb.data() + y * gfx::kScreenWidth;
      for (std::size_t x = 0; x < gfx::kScreenWidth; ++x) {
        std::fill_n(row + x * block_x, block_x, source[x]);
      }
      for (std::size_t r = 1; r < block_y; ++r) std::copy_n(row, width, row + r * width);
    }
  }

  // Converts the picture, given by `colours` (columns x rows) and the colour each output
  // column and row shows, to 4:2:0: luma for each output pixel, and each chroma sample the
  // mean of the four pixels it covers, so that an edge between two blocks mixes only the
  // colours on its two sides.
  void to_yuv420() {
    const bool blocks = whole_blocks;
    const std::vector<std::uint32_t>& colours = blocks ? screen_rgb : picture;
    const int columns = blocks ? gfx::kScreenWidth : settings.width;
    const std::size_t count = colours.size();
    luma.resize(count);
    blue.resize(count);
    red.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::int32_t r = colours[i] >> 16 & 0xFF, g = colours[i] >> 8 & 0xFF,
                         b = colours[i] & 0xFF;
      luma[i] =
          static_cast<std::uint8_t>((16 * kOne + kYr * r + kYg * g + kYb * b + kOne / 2) >> 16);
      blue[i] = 128 * kOne + kBr * r + kBg * g + kBb * b;
      red[i] = 128 * kOne + kRr * r + kRg * g + kRb * b;
    }
    const int width = settings.width, height = settings.height;
    // A row that shows the same colours as the one above is a copy of it.
    for (int y = 0; y < height; ++y) {
      const std::size_t at = static_cast<std::size_t>(y);
      std::uint8_t* out = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
      if (y > 0 && row_of[at] == row_of[at - 1]) {
        std::memcpy(out, out - frame->linesize[0], static_cast<std::size_t>(width));
        continue;
      }
      const std::uint8_t* row = luma.data() + static_cast<std::size_t>(row_of[at]) * columns;
      for (int x = 0; x < width; ++x) out[x] = row[column_of[static_cast<std::size_t>(x)]];
    }
    for (int y = 0; y < height / 2; ++y) {
      const std::size_t top =
          static_cast<std::size_t>(row_of[2 * static_cast<std::size_t>(y)]) * columns;
      const std::size_t bottom =
          static_cast<std::size_t>(row_of[2 * static_cast<std::size_t>(y) + 1]) * columns;
      std::uint8_t* cb = frame->data[1] + static_cast<std::ptrdiff_t>(y) * frame->linesize[1];
      std::uint8_t* cr = frame->data[2] + static_cast<std::ptrdiff_t>(y) * frame->linesize[2];
      const std::size_t at = 2 * static_cast<std::size_t>(y);
      if (y > 0 && row_of[at] == row_of[at - 2] && row_of[at + 1] == row_of[at - 1]) {
        std::memcpy(cb, cb - frame->linesize[1], static_cast<std::size_t>(width / 2));
        std::memcpy(cr, cr - frame->linesize[2], static_cast<std::size_t>(width / 2));
        continue;
      }
      for (int x = 0; x < width / 2; ++x) {
        const std::size_t left =
            static_cast<std::size_t>(column_of[2 * static_cast<std::size_t>(x)]);
        const std::size_t right =
            static_cast<std::size_t>(column_of[2 * static_cast<std::size_t>(x) + 1]);
        const std::int64_t b = static_cast<std::int64_t>(blue[top + left]) + blue[top + right] +
                               blue[bottom + left] + blue[bottom + right];
        const std::int64_t r = static_cast<std::int64_t>(red[top + left]) + red[top + right] +
                               red[bottom + left] + red[bottom + right];
        cb[x] = static_cast<std::uint8_t>((b + 2 * kOne) >> 18);
        cr[x] = static_cast<std::uint8_t>((r + 2 * kOne) >> 18);
      }
    }
  }

  // Puts `picture` into the codec's frame.
  std::string fill_frame() {
    const int code = av_frame_make_writable(frame);
    if (code < 0) return av_error_text(code);
    const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(picture.data())};
    const int stride[1] = {settings.width * 4};
    if (codec->pix_fmt == AV_PIX_FMT_YUV420P) {
      to_yuv420();
    } else {
      for (int y = 0; y < settings.height; ++y) {
        std::memcpy(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0],
                    source[0] + static_cast<std::ptrdiff_t>(y) * stride[0],
                    static_cast<std::size_t>(stride[0]));
      }
    }
    return "";
  }

  // Sends one frame (or, with null, the end) and writes the packets that come out.
  std::string send(AVFrame* sent) {
    int code = avcodec_send_frame(codec, sent);
    if (code < 0) return av_error_text(code);
    while (true) {
      code = avcodec_receive_packet(codec, packet);
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return "";
      if (code < 0) return av_error_text(code);
      const auto end = ends.find(packet->pts);
      const std::int64_t end_time = end != ends.end() ? end->second : packet->pts + 1;
      if (end != ends.end()) ends.erase(end);
      // The duration in the stream's units is the difference of the rounded ends, so that
      // the last frame ends exactly with the run.
      const std::int64_t start = av_rescale_q(packet->pts, codec->time_base, stream->time_base);
      packet->duration = av_rescale_q(end_time, codec->time_base, stream->time_base) - start;
      packet->pts = start;
      packet->dts = av_rescale_q(packet->dts, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      code = av_interleaved_write_frame(format, packet);
      if (code < 0) return write_errno != 0 ? std::strerror(write_errno) : av_error_text(code);
    }
  }

  // Encodes `picture` to show from `start` to `end` in the codec's units.
  std::string encode(std::int64_t start, std::int64_t end) {
    std::string reason = fill_frame();
    if (!reason.empty()) return reason;
    frame->pts = start;
    ends[start] = end;
    return send(frame);
  }

  std::string close() {
    std::string reason = send(nullptr);
    if (!reason.empty()) return reason;
    const int code = av_write_trailer(format);
    if (code < 0) return write_errno != 0 ? std::strerror(write_errno) : av_error_text(code);
    avio_flush(format->pb);
    if (write_errno != 0) return std::strerror(write_errno);
    return "";
  }
};

VideoExporter::VideoExporter(std::string path, VideoSettings settings, HeldTargetPtr held)
    : path_(std::move(path)), held_(std::move(held)), settings_(settings) {}

VideoExporter::~VideoExporter() = default;

void VideoExporter::fail_with(const std::string& reason) {
  fail(path_, reason);
  encoder_.reset();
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
  encoder_ = std::make_unique<Encoder>();
  encoder_->settings = settings_;
  encoder_->path = path_;
  encoder_->sink = out_.stream();
  encoder_->seekable = out_.seekable();
  const std::string reason = encoder_->start();
  if (!reason.empty()) fail_with(reason);
  check();
}

void VideoExporter::on_tick(std::uint64_t t, const gfx::Screen& screen) {
  check();
  if (encoder_ == nullptr) return;
  const std::uint64_t shown_from = recorder_.current_start();
  const std::optional<FrameStart> start = recorder_.observe(t, screen);
  if (!start) return;
  if (recorder_.frame_count() > 1) write_frame(recorder_.previous(), shown_from, start->tick);
  check();
}

void VideoExporter::write_frame(const Frame& frame, std::uint64_t start, std::uint64_t end) {
  if (!ok() || encoder_ == nullptr) return;
  Encoder& e = *encoder_;
  std::string reason;
  if (settings_.fps <= 0 && settings_.per_picture) {
    e.draw(frame);
    reason = e.encode(static_cast<std::int64_t>(start) * kTickUnits,
                      static_cast<std::int64_t>(end) * kTickUnits);
  } else if (settings_.fps <= 0) {
    // One video frame for each tick the picture is on display.
    e.draw(frame);
    for (std::uint64_t t = start; t < end && reason.empty(); ++t) {
      reason = e.encode(static_cast<std::int64_t>(t) * kTickUnits,
                        static_cast<std::int64_t>(t + 1) * kTickUnits);
    }
  } else {
    // Every output frame whose instant falls while this frame is shown.
    const auto last = static_cast<std::int64_t>(constant_rate_frames(end, settings_.fps));
    bool drawn = false;
    for (; e.next_frame < last && reason.empty(); ++e.next_frame) {
      if (!drawn) e.draw(frame);
      drawn = true;
      reason = e.encode(e.next_frame, e.next_frame + 1);
    }
  }
  if (!reason.empty()) return fail_with(reason);
  if (progress_) progress_(end);
}

void VideoExporter::finish(std::uint64_t end_tick, const gfx::Screen& screen) {
  if (encoder_ == nullptr && ok()) fail(path_, "the export is not open");
  check();
  if (recorder_.empty()) recorder_.observe(end_tick, screen);
  write_frame(recorder_.current(), recorder_.current_start(),
              std::max(end_tick, recorder_.last_tick_seen()));
  check();
  std::string reason = encoder_->close();
  if (!reason.empty()) {
    fail_with(reason);
    return check();
  }
  encoder_.reset();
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
