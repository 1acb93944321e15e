// PNG pictures of the screen: the palette picture itself, optionally enlarged.
#pragma once

#include <cstdio>
#include <string>

#include "gfx/screen.h"

namespace vortex::exporting {

class OutputFile;

// The largest enlargement of the screen a picture is written at, across and down.
inline constexpr int kMaxPngScale = 64;

// Writes the screen as an 8-bit indexed PNG of 320 * scale_x by 200 * scale_y pixels, each
// screen pixel a scale_x by scale_y block, colours through the palette (gfx::display_colours).
// With phys_5_6 a pHYs chunk of 6 by 5 pixels per unit (x, y) says each pixel is 5 wide by
// 6 tall, so viewers that honour it show the 320x200 picture at 4:3. The file goes through
// the output writer (output_file.h): "-" is the standard output, a file is replaced only once
// the picture is complete. Returns false with a one-line message in *error (when not null).
bool write_png(const std::string& path, const gfx::Screen& screen, int scale_x, int scale_y,
               bool phys_5_6, std::string* error);

// The same into an output already open, which it commits.
bool write_png(OutputFile& file, const gfx::Screen& screen, int scale_x, int scale_y, bool phys_5_6,
               std::string* error);

}  // namespace vortex::exporting
