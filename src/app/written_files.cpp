#include "app/written_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "demo/sequence.h"
#include "export/gif_exporter.h"
#include "export/output_file.h"
#include "export/video_format.h"
#include "gfx/screen.h"
#include "services/printable.h"
#include "services/ticks.h"

namespace vortex::app {
namespace {

std::string size_of(int width, int height) {
  return std::to_string(width) + "×" + std::to_string(height);
}

std::uint64_t span_ticks(const Options& options) {
  const exporting::TickSpan span = options.span.value_or(exporting::TickSpan{0, demo::kRunTicks});
  return span.end - span.start;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

// "103.64 s": the length of the stretch the exports hold.
std::string length_text(const Options& options) {
  return seconds_text(services::tick_seconds(span_ticks(options)));
}

// The video's own length: at a constant rate its last frame lasts a whole 1/fps, however
// little of it the stretch covers.
std::string video_length_text(const Options& options) {
  if (options.video_fps <= 0) return length_text(options);
  const std::uint64_t frames =
      exporting::constant_rate_frames(span_ticks(options), options.video_fps);
  return seconds_text(static_cast<double>(frames) / options.video_fps);
}

const char* codec_name(exporting::VideoFormat format) {
  switch (format) {
    case exporting::VideoFormat::mp4:
      return "H.264";
    case exporting::VideoFormat::webm:
      return "VP9";
    case exporting::VideoFormat::mkv:
      return "FFV1";
  }
  return "?";
}

// Whether the export goes to the standard output, and its size when it is a regular file.
struct Target {
  bool standard_output = false;
  bool has_size = false;
  std::uint64_t bytes = 0;
};

// A path that leads to descriptor 1 is settled before the disk is asked. All else goes on to stat,
// also when find_output_target fails: its reason is dropped, and the path merely ends up without a
// size if stat fails too.
Target target_of(const std::string& path) {
  Target target;
  exporting::OutputTarget output;
  std::string reason;
  if (exporting::find_output_target(path, &output, &reason) &&
      output.kind == exporting::OutputTarget::Kind::descriptor && output.fd == 1) {
    target.standard_output = true;
    return target;
  }
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file gives the size of that file. Devices,
  // pipes and directories keep has_size false, and their line has no size.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    target.has_size = true;
    target.bytes = static_cast<std::uint64_t>(st.st_size);
  }
  return target;
}

void add_file(std::vector<std::string>& lines, const std::string& path, const std::string& what) {
  const Target target = target_of(path);
  if (target.standard_output) return;
  lines.push_back(written_line(path, what, target.has_size ? &target.bytes : nullptr));
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  const char* units[] = {"kB", "MB", "GB", "TB"};
  // 16,800,000 bytes start as 16800 kB, pass the loop once and come out as "16.8 MB". TB is the
  // last unit, so larger values just grow: 5000 TB stays "5000 TB".
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // Rounded to three digits first, so that 999.96 kB is 1.00 MB.
  while (unit + 1 < std::size(units) && value >= 999.5) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  // The limits lie where rounding would add a digit: 9.996 would print as "10.00" with two
  // decimals, so it gets one and becomes "10.0".
  const int decimals = value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, units[unit]);
  return text;
}

std::string written_line(const std::string& path, const std::string& what,
                         const std::uint64_t* bytes) {
  std::string line = "vortex: wrote " + services::printable(path) + " (" + what;
  if (bytes != nullptr) line += ", " + size_text(*bytes);
  return line + ")";
}

std::vector<std::string> written_lines(const Options& options) {
  std::vector<std::string> lines;
  const std::string screen = size_of(gfx::kScreenWidth, gfx::kScreenHeight);
  for (const PngSnapshot& shot : options.png_at) {
    // From the run's end on, the picture is the screen the end leaves, as the counter
    // reaches the end's tick.
    const std::uint64_t end = demo::kRunTicks;
    std::string what = screen + " PNG, tick " + std::to_string(std::min(shot.tick, end));
    if (shot.tick >= end) what += ", the end of the run";
    if (shot.tick > end) what += ": tick " + std::to_string(shot.tick) + " is past it";
    add_file(lines, shot.file, what);
  }
  if (!options.gif.empty()) {
    const auto [width, height] = options.export_size.value_or(
        std::pair{exporting::kDefaultGifWidth, exporting::kDefaultGifHeight});
    add_file(lines, options.gif, size_of(width, height) + " GIF, " + length_text(options));
  }
  if (!options.frames.empty()) {
    // The pictures the list names, and the list.
    const std::string list = options.frames + "/frames.txt";
    std::ifstream in(list);
    std::uint64_t pictures = 0;
    std::uint64_t bytes = 0;
    struct stat st {};
    if (::stat(list.c_str(), &st) == 0) bytes += static_cast<std::uint64_t>(st.st_size);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("file '", 0) != 0 || line.size() < 7) continue;
      ++pictures;
      const std::string picture = options.frames + "/" + line.substr(6, line.size() - 7);
      if (::stat(picture.c_str(), &st) == 0) bytes += static_cast<std::uint64_t>(st.st_size);
    }
    lines.push_back(written_line(options.frames,
                                 std::to_string(pictures) + " frames and frames.txt, " + screen +
                                     " PNG, " + length_text(options),
                                 &bytes));
  }
  if (!options.video.empty()) {
    const exporting::VideoFormat format =
        options.video_format.value_or(exporting::VideoFormat::mp4);
    const auto [width, height] = options.export_size.value_or(
        std::pair{exporting::kDefaultVideoWidth, exporting::kDefaultVideoHeight});
    add_file(lines, options.video,
             size_of(width, height) + " " + codec_name(format) + ", " + video_length_text(options));
  }
  return lines;
}

}  // namespace vortex::app
