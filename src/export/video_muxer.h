// The codec and the container of one video, FFmpeg's libraries behind them: pictures in, each
// with the ticks it shows for, packets out into the container, and the container's bytes
// into a stdio stream. A stream that can seek (a file, written in place) gets the container
// whole, its index at the end; one that cannot (a pipe, a device) gets it as it is made, the
// mp4 in fragments.
//
// Timestamps: without a rate, in units of 1/1193182 s (exact: tick t is 65536 t units) where
// the container keeps them (mp4), else to its unit (milliseconds); each packet's duration is
// the difference of the rounded ends, so that the last frame ends exactly with the run. With
// a rate of N frames a second, frame k is k / N s.
//
// The chapters of the settings go into the container, a key frame starting each and none more
// than 2 s after the one before (video_key_frames.h); a WebM's display shape is written 4:3
// (webm_display_shape.h).
//
// Every step that can fail returns false with the reason, a phrase.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/video_codecs.h"
#include "export/video_format.h"
#include "export/video_key_frames.h"

namespace vortex::exporting {

class VideoMuxer {
 public:
  VideoMuxer() = default;
  ~VideoMuxer();
  VideoMuxer(const VideoMuxer&) = delete;
  VideoMuxer& operator=(const VideoMuxer&) = delete;

  // Opens the codec and the container, writing the header into sink.
  bool open(const VideoSettings& settings, std::FILE* sink, bool seekable, std::string* reason);
  // A frame of the size and pixel format to draw the next picture into: one the encoder no
  // longer holds and not lent, so that no frame's buffers are made afresh. It stays lent
  // until given back.
  AVFrame* frame_to_fill(std::string* reason);
  void give_back(AVFrame* frame);
  // The encoder's threads (0: its own choice), before open.
  void set_threads(int threads) { threads_ = threads; }
  // Encodes the frame to show from start to end, in units of the codec's time base (ticks
  // times 65536 without a rate, frames with one), a key frame where one is due, and writes
  // the packets that come out. Frames come in order.
  bool encode(AVFrame* frame, std::int64_t start, std::int64_t end, std::string* reason);
  // The last packets and the container's end, everything handed to the sink.
  bool close(std::string* reason);

 private:
  // A new codec context for the stream, set up and opened on threads threads (0: the
  // encoder's choice).
  bool open_codec(const AVCodec& encoder, const VideoCodec& row, int threads, std::string* reason);
  // Sends one frame (or, with null, the end) and writes the packets that come out.
  bool send(AVFrame* sent, std::string* reason);
  // Why the container failed: the sink's error, or FFmpeg's.
  bool failed(int code, std::string* reason) const;
  // The settings' chapters into the container; false when out of memory.
  bool add_chapters();

  // Into the sink; false with write_errno_ set when it fails.
  bool write_out(const std::uint8_t* data, std::size_t size);
  // The held WebM header, its display shape set, into the sink (nothing when none is held).
  bool write_header_held();
  // Bytes about to be written where the header lies (in a file, after a seek back): the
  // display shape set in them as in the whole header.
  void rewrite_in_header(std::uint8_t* data, std::size_t size);

  static int write_packet(void* opaque, std::uint8_t* data, int size);
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

  VideoSettings settings_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::vector<AVFrame*> frames_;  // made as needed, reused once the encoder lets them go
  std::vector<AVFrame*> lent_;    // those being filled or waiting to be encoded
  int threads_ = 0;
  std::FILE* sink_ = nullptr;
  bool seekable_ = false;
  int write_errno_ = 0;
  // A WebM's header (up to its first cluster): held until it is whole, then kept as written,
  // for the parts the muxer writes again at the end.
  bool holding_header_ = false;
  std::vector<std::uint8_t> header_;
  std::optional<KeyFrames> key_frames_;
  // The end of each frame sent, by its time stamp in the codec's units (for the packets'
  // durations, which follow the frames' ends exactly).
  std::map<std::int64_t, std::int64_t> ends_;
};

}  // namespace vortex::exporting
