// The quality of a video of the demo against the exact pictures: for every frame of the
// reference (a lossless export, `vortex --video exact.mkv`), the frame of the video on display
// at the middle of that frame's time, compared in RGB. Prints the mean and the lowest PSNR.
//   video_psnr REFERENCE.mkv VIDEO
// Built and run by tools/video_timing.sh.
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "video_reader.h"

using vortex::exporting::testing::psnr;
using vortex::exporting::testing::read_video;
using vortex::exporting::testing::VideoFrame;
using vortex::exporting::testing::VideoInfo;

namespace {

struct Shown {
  double start = 0;  // seconds
  std::vector<std::uint32_t> pixels;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: video_psnr REFERENCE VIDEO\n");
    return 2;
  }
  VideoInfo reference_info, video_info;
  std::string error;
  std::vector<Shown> reference;
  if (!read_video(argv[1], reference_info, &error, [&](const VideoFrame& f) {
        reference.push_back({f.pts * av_q2d(reference_info.time_base), f.pixels});
      })) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const double end = static_cast<double>(reference_info.container_duration) / AV_TIME_BASE;
  double sum = 0, lowest = std::numeric_limits<double>::infinity();
  std::size_t next = 0, compared = 0;
  std::vector<std::uint32_t> last;
  double last_start = -1;
  const auto compare_until = [&](double until) {
    // Every reference frame whose middle falls before `until` is compared with `last`.
    while (next < reference.size()) {
      const double stop = next + 1 < reference.size() ? reference[next + 1].start : end;
      const double middle = (reference[next].start + stop) / 2;
      if (middle >= until || last_start < 0) return;
      const double db = psnr(reference[next].pixels, last);
      sum += std::min(db, 99.0);
      lowest = std::min(lowest, db);
      ++compared;
      ++next;
    }
  };
  if (!read_video(argv[2], video_info, &error, [&](const VideoFrame& f) {
        const double start = f.pts * av_q2d(video_info.time_base);
        compare_until(start);
        last = f.pixels;
        last_start = start;
      })) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  compare_until(std::numeric_limits<double>::infinity());
  std::printf("%s: %zu frames compared, PSNR mean %.2f dB, lowest %.2f dB\n", argv[2], compared,
              compared > 0 ? sum / static_cast<double>(compared) : 0.0, lowest);
  return 0;
}
