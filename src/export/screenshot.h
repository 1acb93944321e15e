// The window's F12 screenshots: one picture of the screen at the shot size, 1600x1200 by
// default (each screen pixel an exact 5x6 block, so that any viewer shows the 4:3 shape the
// window does), or another whole multiple of 320x200 (320x200 itself: the raw screen, marked
// with its 5:6 pixel shape), under a name that never replaces an existing file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "gfx/screen.h"

namespace vortex::exporting {

using ShotSize = std::pair<int, int>;  // width, height in pixels

// The picture F12 writes without --shot-size: the exact 5x6 enlargement, 4:3 in pixels.
inline constexpr ShotSize kDefaultShotSize{1600, 1200};

// vortex-tick-NNNNNN.png, or vortex-tick-NNNNNN-K.png for suffix K > 0.
std::string shot_name(std::uint64_t tick, int suffix);

// The name with the smallest suffix (none, then 1, 2, ...) of which no file exists yet.
std::string free_shot_name(std::uint64_t tick,
                           const std::function<bool(const std::string&)>& exists);

// The whole-multiple enlargement of the screen that makes size, if there is one.
std::optional<ShotSize> shot_scale(ShotSize size);

// Whether a picture enlarged by scale records the 5:6 pixel shape (a pHYs chunk): the
// enlargements by the same multiple across and down, which keep the screen's 16:10 in pixels.
bool shot_records_pixel_shape(ShotSize scale);

// Why F12 cannot write a picture of that size ("is not a whole multiple of 320x200"), or
// nullopt when it can.
std::optional<std::string> shot_size_problem(ShotSize size);

// Writes the screenshot of tick, at size, into dir and returns one line telling what was
// written ("wrote vortex-tick-000112.png", the file in dir/ unless dir is "."), with the
// picture's path in dir in *picture when given, or false with a one-line message in *report.
// A name that another program takes meanwhile is never replaced: the picture then goes under
// the next free suffix.
bool write_screenshot(const gfx::Screen& screen, std::uint64_t tick, ShotSize size,
                      const std::string& dir, std::string* report, std::string* picture = nullptr);

}  // namespace vortex::exporting
