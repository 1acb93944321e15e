// Reads a video back with FFmpeg's libraries: its shape, its time stamps and every frame's
// pixels as 8-bit RGB (converted from 4:2:0 with the BT.709 matrix the export tags).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfx/picture_scaler.h"
#include "gfx/screen.h"
#include "scripted_run.h"

namespace vortex::exporting::testing {

struct VideoFrame {
  std::int64_t pts = 0;               // in the stream's time base
  std::int64_t duration = 0;          // the packet's, in the stream's time base
  bool key = false;                   // a key frame, where a player's seek may start decoding
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
};

struct VideoChapterRead {
  double start = 0, end = 0;  // seconds
  std::string title;
};

struct VideoInfo {
  std::string codec;
  int width = 0, height = 0;
  AVRational sample_aspect{0, 1};
  AVRational time_base{0, 1};
  AVRational frame_rate{0, 1};          // the stream's, as the container gives or guesses it
  std::int64_t container_duration = 0;  // in AV_TIME_BASE units, as the container says
  std::int64_t stream_duration = 0;     // in the stream's time base, where it says
  std::string pixel_format;
  std::int64_t frames = 0;
  std::vector<VideoChapterRead> chapters;  // as the container lists them
};

// Calls each_frame for every frame in presentation order, its pixels filled when
// wants_pixels says so of its time stamp (always without it). False, with the reason, when
// the file cannot be read.
// With seek_to (seconds) the reading starts as a player's seek does: at the key frame at or
// before that moment, decoding from there and giving only the first frame at or after it.
inline bool read_video(const std::string& path, VideoInfo& info, std::string* error,
                       const std::function<void(const VideoFrame&)>& each_frame = nullptr,
                       const std::function<bool(std::int64_t pts)>& wants_pixels = nullptr,
                       double seek_to = -1) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    *error = "cannot open " + path;
    return false;
  }
  // The one video stream (an mp4's chapters come with a text track of their own).
  bool ok = avformat_find_stream_info(format, nullptr) >= 0;
  const int video = ok ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
  ok = video >= 0;
  for (unsigned i = 0; ok && i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != video &&
        format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      ok = false;
    }
  }
  for (unsigned i = 0; ok && i < format->nb_chapters; ++i) {
    const AVChapter* c = format->chapters[i];
    const AVDictionaryEntry* title = av_dict_get(c->metadata, "title", nullptr, 0);
    info.chapters.push_back({static_cast<double>(c->start) * av_q2d(c->time_base),
                             static_cast<double>(c->end) * av_q2d(c->time_base),
                             title != nullptr ? title->value : ""});
  }
  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<VideoFrame> pending;
  if (ok) {
    AVStream* stream = format->streams[video];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    codec = avcodec_alloc_context3(decoder);
    ok = decoder != nullptr && avcodec_parameters_to_context(codec, stream->codecpar) >= 0 &&
         avcodec_open2(codec, decoder, nullptr) >= 0;
    info.codec = decoder != nullptr ? decoder->name : "";
    info.width = stream->codecpar->width;
    info.height = stream->codecpar->height;
    info.sample_aspect = av_guess_sample_aspect_ratio(format, stream, nullptr);
    info.stream_duration = stream->duration;
    info.time_base = stream->time_base;
    info.frame_rate = stream->r_frame_rate;
    info.container_duration = format->duration;
  }
  std::int64_t from = 0;  // with seek_to, the first pts given
  bool given = false;
  if (ok && seek_to >= 0) {
    const AVStream* stream = format->streams[video];
    from = static_cast<std::int64_t>(std::ceil(seek_to / av_q2d(stream->time_base) - 1e-6));
    ok = av_seek_frame(format, video, from, AVSEEK_FLAG_BACKWARD) >= 0;
  }
  const auto take = [&](bool flushing) {
    while (true) {
      const int code = avcodec_receive_frame(codec, frame);
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
      if (code < 0) {
        ok = false;
        return;
      }
      (void)flushing;
      info.pixel_format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
      VideoFrame out;
      out.pts = frame->best_effort_timestamp;
      out.duration = frame->pkt_duration;
      out.key = frame->key_frame != 0;
      if (seek_to >= 0 && (given || out.pts < from)) continue;
      given = true;
      if (!wants_pixels || wants_pixels(out.pts)) {
        if (sws == nullptr) {
          sws = sws_getContext(
              frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
              frame->height, AV_PIX_FMT_BGR0, SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
              nullptr, nullptr, nullptr);
          const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
          sws_setColorspaceDetails(sws, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        }
        // Read byte by byte: blue, green, red, unused, whatever the machine's byte order.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(frame->width) * frame->height * 4);
        std::uint8_t* planes[1] = {bytes.data()};
        const int strides[1] = {frame->width * 4};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
        out.pixels.assign(bytes.size() / 4, 0);
        for (std::size_t i = 0; i < out.pixels.size(); ++i) {
          out.pixels[i] = static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16 |
                          static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8 | bytes[4 * i];
        }
      }
      ++info.frames;
      if (each_frame) each_frame(out);
    }
  };
  while (ok && !(seek_to >= 0 && given) && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index != video) {
      av_packet_unref(packet);
      continue;
    }
    if (avcodec_send_packet(codec, packet) < 0) ok = false;
    av_packet_unref(packet);
    take(false);
  }
  if (ok && !(seek_to >= 0 && given)) {
    avcodec_send_packet(codec, nullptr);
    take(true);
  }
  if (!ok) *error = "cannot decode " + path;
  if (sws != nullptr) sws_freeContext(sws);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return ok;
}

// The screen as the export must show it at width x height: each pixel an exact block, or
// the sharp enlargement for other sizes.
// The frame a seek to `seconds` shows first (see read_video), with its pixels.
inline bool seek_video(const std::string& path, double seconds, VideoFrame& frame,
                       std::string* error) {
  VideoInfo info;
  bool found = false;
  const bool ok = read_video(
      path, info, error,
      [&](const VideoFrame& f) {
        frame = f;
        found = true;
      },
      nullptr, seconds);
  if (ok && !found) *error = "no frame at or after " + std::to_string(seconds) + " s";
  return ok && found;
}

inline std::vector<std::uint32_t> expected_picture(const gfx::Screen& screen, int width,
                                                   int height) {
  std::vector<std::uint32_t> rgb;
  for (const testing::Rgb& c : displayed(screen)) {
    rgb.push_back(0xFF000000u | static_cast<std::uint32_t>(c[0]) << 16 |
                  static_cast<std::uint32_t>(c[1]) << 8 | c[2]);
  }
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  if (width % 320 == 0 && height % 200 == 0) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        out[static_cast<std::size_t>(y) * width + x] =
            rgb[static_cast<std::size_t>(y / (height / 200)) * 320 + x / (width / 320)];
      }
    }
  } else {
    gfx::PictureScaler scaler;
    scaler.resize({width, height}, gfx::sharp_prescale(320, width),
                  gfx::sharp_prescale(200, height));
    scaler.scale(rgb.data(), out.data(), width);
  }
  for (std::uint32_t& p : out) p &= 0xFFFFFFu;
  return out;
}

// The peak signal-to-noise ratio of b against a, over the colour components, in dB
// (infinite when equal).
inline double psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const double d = static_cast<double>((a[i] >> shift) & 0xFF) - ((b[i] >> shift) & 0xFF);
      sum += d * d;
    }
  }
  const double mse = sum / (3.0 * static_cast<double>(a.size()));
  return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace vortex::exporting::testing
