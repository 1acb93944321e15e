// Reads a PNG back for tests: its size, its colours as RGB and its pHYs chunk.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vortex::testing_png {

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row
  bool has_phys = false;
  png_uint_32 phys_x = 0;
  png_uint_32 phys_y = 0;
  int phys_unit = -1;

  // Rows lie end to end without padding: at(161, 100) in a picture 320 wide starts at byte (100 *
  // 320 + 161) * 3 = 96483. Nothing checks the range, and an x equal to width gives the first
  // pixel of the next row.
  std::array<std::uint8_t, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

inline bool read_png(const std::string& path, PngImage& image) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error in the calls below by jumping back here, so this branch frees and
  // closes for them. The image may then be partly filled.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // Rows must come out at 3 bytes a pixel to fit the buffer, so both conversions are set before
  // png_read_update_info applies them.
  png_set_palette_to_rgb(png);
  png_set_strip_alpha(png);
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
  for (int y = 0; y < image.height; ++y) {
    png_read_row(png, image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3, nullptr);
  }
  png_read_end(png, info);
  png_uint_32 px = 0, py = 0;
  int unit = 0;
  // Without the chunk phys_unit becomes 0, which equals PNG_RESOLUTION_UNKNOWN, so check has_phys
  // first.
  image.has_phys = png_get_pHYs(png, info, &px, &py, &unit) != 0;
  image.phys_x = px;
  image.phys_y = py;
  image.phys_unit = unit;
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

}  // namespace vortex::testing_png
