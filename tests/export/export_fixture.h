// A run of start-up alone on the headless host, a scratch directory, and the expected CRCs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/run.h"
#include "demo/scenes.h"
#include "gfx/screen.h"
#include "platform/headless_host.h"
#include "services/runtime.h"

namespace vortex::exporting::testing {

inline std::uint32_t crc_of(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
}

// CRC-32 of a screen whose pixels are all `colour`.
inline std::uint32_t uniform_pixels_crc(std::uint8_t colour) {
  const std::vector<std::uint8_t> pixels(gfx::kPixelCount, colour);
  return crc_of(pixels.data(), pixels.size());
}

// CRC-32 of the 768 bytes of the palette ramp (floor(i/8), floor(i/4), floor(i/4)).
inline std::uint32_t ramp_crc() {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(i / 8));
    bytes.push_back(static_cast<std::uint8_t>(i / 4));
    bytes.push_back(static_cast<std::uint8_t>(i / 4));
  }
  return crc_of(bytes.data(), bytes.size());
}

inline std::uint32_t default_palette_crc() {
  return crc_of(gfx::default_palette()[0].data(), 768);
}

class StartUpRun : public ::testing::Test {
 protected:
  StartUpRun()
      : run(std::make_unique<demo::Run>(host)),
        screen(run->screen),
        runtime(run->runtime),
        d(run->demo) {
    dir = std::filesystem::temp_directory_path() /
          ("vortex_export_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  ~StartUpRun() override { std::filesystem::remove_all(dir); }

  // Start-up and the opening (the grey screen held 73 ticks), then end_program.
  void run_start_up_and_end() {
    demo::start_up(d);
    try {
      d.end_program();
    } catch (const services::ProgramEnd&) {
    }
  }

  std::string in_dir(const std::string& name) const { return (dir / name).string(); }

  platform::HeadlessHost host;
  std::unique_ptr<demo::Run> run;
  gfx::Screen& screen;
  services::Runtime& runtime;
  demo::Demo& d;
  std::filesystem::path dir;
};

}  // namespace vortex::exporting::testing
