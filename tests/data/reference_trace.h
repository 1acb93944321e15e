// The frame trace of the whole run (tests/data/reference-trace.txt), as `vortex --trace`
// prints it: one line per pacing wait and one at the end. It was checked line by line against
// a separately written program drawing the same scenes, so tests use it as an expectation the
// code under test did not produce: the whole run must reproduce it byte for byte, and a scene
// run on its own must show, at each of its waits, the pixels whose CRC the trace gives there.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vortex::reference {

struct TraceLine {
  std::string kind;  // hold, tick, tick_if; "end" for the last line
  std::uint64_t t = 0;
  std::uint32_t pixels_crc = 0;
  std::uint32_t palette_crc = 0;
};

struct Trace {
  std::string text;              // the file's bytes
  std::vector<TraceLine> waits;  // waits[n - 1] is wait n
  TraceLine end;
};

inline std::filesystem::path trace_path() {
  return std::filesystem::path(VORTEX_SOURCE_DIR) / "tests" / "data" / "reference-trace.txt";
}

inline Trace read_trace() {
  std::ifstream in(trace_path(), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + trace_path().string());
  Trace result;
  std::stringstream bytes;
  bytes << in.rdbuf();
  result.text = bytes.str();
  std::istringstream lines(result.text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TraceLine entry;
    std::string first;
    fields >> first;
    if (first == "end") {
      entry.kind = first;
    } else {
      fields >> entry.kind;
      if (std::stoull(first) != result.waits.size() + 1) {
        throw std::runtime_error("wait out of order: " + line);
      }
    }
    std::string pixels, palette;
    fields >> entry.t >> pixels >> palette;
    entry.pixels_crc = static_cast<std::uint32_t>(std::stoul(pixels, nullptr, 16));
    entry.palette_crc = static_cast<std::uint32_t>(std::stoul(palette, nullptr, 16));
    (first == "end" ? result.end : result.waits.emplace_back()) = entry;
  }
  return result;
}

inline const Trace& trace() {
  static const Trace parsed = read_trace();
  return parsed;
}

// Wait calls of each scene, opening first: the grey hold; the spiral's 600 passes; the
// torus's 170 frames; the face's 31 boxes, 254 blink passes and hold; the sweeps' 4 x 101
// passes; the bath's hold and 22 + 22 + 22 + 37 fade passes; the particles' 450 fall and 60
// rise steps; the finale's four letter holds.
inline constexpr std::array<std::uint64_t, 8> kSceneWaits = {1, 600, 170, 286, 404, 104, 510, 4};

// The number in the whole run of wait k (from 1) of scene 1 to 8.
inline std::uint64_t run_wait_number(int scene, std::uint64_t k) {
  std::uint64_t before = 0;
  for (int s = 1; s < scene; ++s) before += kSceneWaits[static_cast<std::size_t>(s - 1)];
  return before + k;
}

// The trace's pixel CRC at wait k of a scene.
inline std::uint32_t pixels_crc_at(int scene, std::uint64_t k) {
  return trace().waits.at(run_wait_number(scene, k) - 1).pixels_crc;
}

// The summary line of a headless run of the reference: its waits, its ticks, and the ticks in
// seconds of the PC timer (65536 / 1193182 s each), to two decimals.
inline std::string summary() {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f",
                static_cast<double>(trace().end.t) * 65536.0 / 1193182.0);
  return "headless run: " + std::to_string(trace().waits.size()) + " waits, " +
         std::to_string(trace().end.t) + " ticks, " + seconds + " s";
}

inline std::uint32_t pixels_crc(const std::uint8_t* pixels, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(0L, pixels, static_cast<uInt>(size)));
}

}  // namespace vortex::reference
