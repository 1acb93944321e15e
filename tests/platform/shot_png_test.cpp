// The page's screenshot against the window's F12 file: the same screen, its rows compressed
// as the page does (zlib's format at the default settings), wrapped by the module, gives the
// very bytes the window's PNG writer puts in vortex-tick-N.png.
#include "platform/web/shot_png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/scratch_directory.h"
#include "demo/scenes.h"
#include "export/png_writer.h"
#include "platform/headless_host.h"
#include "services/runtime.h"

namespace vortex::platform::web {
namespace {

std::vector<std::uint8_t> compressed(const std::vector<std::uint8_t>& rows) {
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, rows.data(), static_cast<uLong>(rows.size()),
                      Z_DEFAULT_COMPRESSION),
            Z_OK);
  out.resize(size);
  return out;
}

std::string page_file(const gfx::Screen& screen) {
  const std::vector<std::uint8_t> png =
      shot_png(screen.palette.entries, compressed(shot_rows(screen)));
  return {png.begin(), png.end()};
}

std::string window_file(const gfx::Screen& screen) {
  const app::testing::ScratchDirectory dir("shot_png");
  const std::string path = dir.file("vortex-tick-000001.png");
  std::string error;
  EXPECT_TRUE(exporting::write_png(path, screen, 1, 1, true, &error)) << error;
  return app::testing::slurp(path);
}

// Screens of a whole run as the counter first reaches each tick: the grey opening, the poem,
// the torus, the face, two of the sweeps' busiest pictures (their data fills two and three
// IDAT chunks), the bath, the particles and the finale.
std::vector<std::unique_ptr<gfx::Screen>> run_screens() {
  const std::set<std::uint64_t> ticks = {10, 150, 515, 700, 1009, 1049, 1150, 1400, 1800};
  std::vector<std::unique_ptr<gfx::Screen>> screens;
  HeadlessHost host;
  auto screen = std::make_unique<gfx::Screen>();
  auto runtime = std::make_unique<services::Runtime>(host, *screen);
  auto demo = std::make_unique<demo::Demo>(*runtime);
  host.set_tick_listener([&](std::uint64_t t, const gfx::Screen& s) {
    if (ticks.count(t) != 0) screens.push_back(std::make_unique<gfx::Screen>(s));
  });
  try {
    demo::run_demo(*demo);
  } catch (const services::ProgramEnd&) {
  }
  return screens;
}

TEST(ShotPng, IsTheWindowsFileByteForByteAcrossTheRun) {
  const std::vector<std::unique_ptr<gfx::Screen>> screens = run_screens();
  ASSERT_EQ(screens.size(), 9u);
  for (std::size_t i = 0; i < screens.size(); ++i) {
    EXPECT_EQ(page_file(*screens[i]), window_file(*screens[i])) << "screen " << i;
  }
}

TEST(ShotPng, SplitsNoiseIntoFullIdatChunksAsTheWindowDoes) {
  auto screen = std::make_unique<gfx::Screen>();
  gfx::enter_graphics_mode(*screen);
  std::mt19937 random(7);
  for (auto& pixel : screen->pixels) pixel = static_cast<std::uint8_t>(random());
  for (auto& entry : screen->palette.entries) {
    for (auto& component : entry) component = static_cast<std::uint8_t>(random() & 63);
  }
  const std::string file = page_file(*screen);
  EXPECT_EQ(file, window_file(*screen));
  // Every chunk after the first three is IDAT; all but the last hold 8192 bytes.
  std::size_t at = 8;
  std::vector<std::pair<std::string, std::uint32_t>> chunks;
  while (at + 8 <= file.size()) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(file[at + k]); };
    const std::uint32_t length = (std::uint32_t{byte(0)} << 24) | (std::uint32_t{byte(1)} << 16) |
                                 (std::uint32_t{byte(2)} << 8) | byte(3);
    chunks.emplace_back(file.substr(at + 4, 4), length);
    at += 12 + length;
  }
  ASSERT_GE(chunks.size(), 6u);
  EXPECT_EQ(chunks[0], (std::pair<std::string, std::uint32_t>{"IHDR", 13}));
  EXPECT_EQ(chunks[1], (std::pair<std::string, std::uint32_t>{"PLTE", 768}));
  EXPECT_EQ(chunks[2], (std::pair<std::string, std::uint32_t>{"pHYs", 9}));
  for (std::size_t i = 3; i + 2 < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i], (std::pair<std::string, std::uint32_t>{"IDAT", kShotIdatBytes}));
  }
  EXPECT_EQ(chunks.back(), (std::pair<std::string, std::uint32_t>{"IEND", 0}));
}

}  // namespace
}  // namespace vortex::platform::web
