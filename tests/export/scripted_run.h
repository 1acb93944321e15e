// A short run played by hand the way the headless host plays one: while the counter stands at
// s the run has drawn shown[s]; the tick listener sees that screen as the counter reaches
// s + 1, and the run ends with the counter at shown.size(). Also a temporary directory per test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "export/export.h"
#include "gfx/display_colour.h"
#include "gfx/screen.h"
#include "services/output_error.h"

namespace vortex::exporting::testing {

namespace fs = std::filesystem;
using gfx::Rgb;

struct ScriptedRun {
  std::vector<gfx::Screen> shown;  // shown[s]: on display while the counter stands at s
  std::uint64_t end_tick() const { return shown.size(); }
};

inline void put_pixel(gfx::Screen& screen, int x, int y, std::uint8_t colour) {
  screen.pixels[static_cast<std::size_t>(y) * gfx::kScreenWidth + x] = colour;
}

// The colours of the screen as the display shows them, row by row.
inline std::vector<Rgb> displayed(const gfx::Screen& screen) {
  std::vector<Rgb> rgb(gfx::kPixelCount);
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const auto& entry = screen.palette.entries[screen.pixels[i]];
    rgb[i] = {gfx::display_intensity(entry[0]), gfx::display_intensity(entry[1]),
              gfx::display_intensity(entry[2])};
  }
  return rgb;
}

// Ticks 0-2 a grey screen through a start-up palette; 3 the palette ramp loaded (no pixel
// changes); 4 a cleared screen with a box; 5 no change; 6 two pixels drawn in a 3x2 rectangle;
// 7, 8 no change; 9 the bottom-right pixel; 10 the top-left pixel; 11 no change. End at 12.
// Frames start at ticks 0, 3, 4, 6, 9 and 10.
inline ScriptedRun opening_like_run() {
  ScriptedRun run;
  gfx::Screen screen;
  screen.palette.entries[7] = {42, 42, 42};
  screen.palette.entries[15] = {63, 63, 63};
  screen.pixels.fill(7);
  for (int s = 0; s < 3; ++s) run.shown.push_back(screen);
  for (int i = 0; i < 256; ++i) {
    const auto c = static_cast<std::uint8_t>(i);
    screen.palette.entries[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(c / 8),
                                                           static_cast<std::uint8_t>(c / 4),
                                                           static_cast<std::uint8_t>(c / 4)};
  }
  run.shown.push_back(screen);
  screen.pixels.fill(0);
  for (int y = 20; y < 180; ++y) {
    for (int x = 40; x < 280; ++x) put_pixel(screen, x, y, static_cast<std::uint8_t>(x + y));
  }
  run.shown.push_back(screen);
  run.shown.push_back(screen);
  put_pixel(screen, 100, 50, 255);
  put_pixel(screen, 102, 51, 128);
  for (int s = 6; s < 9; ++s) run.shown.push_back(screen);
  put_pixel(screen, 319, 199, 200);
  run.shown.push_back(screen);
  put_pixel(screen, 0, 0, 100);
  run.shown.push_back(screen);
  run.shown.push_back(screen);
  return run;
}

// ticks screens of noise: every tick a new picture that does not compress, through a
// palette of 256 distinct colours.
inline ScriptedRun noise_run(int ticks) {
  ScriptedRun run;
  gfx::Screen screen;
  for (int i = 0; i < 256; ++i) {
    screen.palette.entries[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i & 63),
                                                           static_cast<std::uint8_t>(i >> 6), 0};
  }
  std::uint32_t state = 12345;
  for (int s = 0; s < ticks; ++s) {
    for (std::uint8_t& pixel : screen.pixels) {
      state = state * 1664525u + 1013904223u;
      pixel = static_cast<std::uint8_t>(state >> 24);
    }
    run.shown.push_back(screen);
  }
  return run;
}

// The line of the output error f throws; empty when it throws none.
template <typename F>
std::string failure_of(F&& f) {
  try {
    f();
  } catch (const services::OutputError& e) {
    return e.what();
  }
  return "";
}

// Feeds the whole run to the export, finishes and commits it; false, with the failure, when
// it throws.
inline bool play(const ScriptedRun& run, Export& out, std::string* error) {
  *error = failure_of([&] {
    for (std::size_t s = 0; s < run.shown.size(); ++s) out.on_tick(s + 1, run.shown[s]);
    out.finish(run.end_tick(), run.shown.back());
    out.commit();
  });
  return error->empty();
}

// Opens the export; false, with the failure, when it throws.
inline bool open_export(Export& out, std::string* error) {
  *error = failure_of([&] { out.open(); });
  return error->empty();
}

// The names of the entries of a directory, sorted.
inline std::vector<std::string> directory_entries(const fs::path& of) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(of)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh empty directory for the test, removed afterwards.
class ExportDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vortex-export-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::vector<std::string> entries(const fs::path& of) { return directory_entries(of); }

  fs::path dir;
};

}  // namespace vortex::exporting::testing
