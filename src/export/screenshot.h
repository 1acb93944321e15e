// The window's F12 screenshots: the 320x200 picture, marked with its 5:6 pixel shape, and
// optionally an exact enlargement, under names that never replace an existing file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "gfx/screen.h"

namespace vortex::exporting {

using ShotSize = std::pair<int, int>;  // width, height in pixels

struct ShotNames {
  std::string picture;   // vortex-tick-NNNNNN.png, or vortex-tick-NNNNNN-K.png for suffix K
  std::string enlarged;  // the same stem with -WxH; empty without an enlargement
  bool operator==(const ShotNames&) const = default;
};

ShotNames shot_names(std::uint64_t tick, int suffix, const std::optional<ShotSize>& enlarged);

// The names with the smallest suffix (none, then 1, 2, ...) of which no file exists yet.
ShotNames free_shot_names(std::uint64_t tick, const std::optional<ShotSize>& enlarged,
                          const std::function<bool(const std::string&)>& exists);

// The whole-multiple enlargement of the screen that makes size, if there is one.
std::optional<ShotSize> shot_scale(ShotSize size);

// Why F12 cannot write an enlargement of that size ("is not a whole multiple of 320x200"),
// or nullopt when it can.
std::optional<std::string> shot_size_problem(ShotSize size);

// Writes the screenshot of tick into dir and returns one line telling what was written
// ("wrote vortex-tick-000112.png", the files in dir/ unless dir is "."), with the picture's
// path in dir in *picture when given (and the enlargement's in *enlarged_path), or false with a
// one-line message in *report. A name that another program takes meanwhile is never replaced: the
// pictures then go under the next free suffix.
bool write_screenshot(const gfx::Screen& screen, std::uint64_t tick,
                      const std::optional<ShotSize>& enlarged, const std::string& dir,
                      std::string* report, std::string* picture = nullptr,
                      std::string* enlarged_path = nullptr);

}  // namespace vortex::exporting
