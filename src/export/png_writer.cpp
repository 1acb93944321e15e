/*
 * Encodes the palette screen as an indexed PNG through libpng, enlarging it by repeating bytes
 * rather than resampling. The path overload opens an OutputFile and hands it to the other
 * overload, which checks the scales, allocates the row buffer and calls encode. libpng reports
 * failure by jumping back into encode, so the row and the error text belong to the caller and
 * outlive the jump. Afterwards the file is either discarded with a message or handed to commit,
 * whose result is returned.
 */
#include "export/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "export/output_file.h"
#include "gfx/display_colour.h"

namespace vortex::exporting {
namespace {

struct ErrorText {
  char text[200] = "";
};

// Keeps at most 199 characters of libpng's message, then jumps to the setjmp in encode. libpng
// requires that an error handler never returns, so the jump must stay last.
void on_png_error(png_structp png, png_const_charp message) {
  auto* out = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(out->text, sizeof out->text, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Encodes into an open file. Everything that outlives a libpng error jump is created before
// the jump point and not changed after it.
bool encode(std::FILE* file, const gfx::Screen& screen, int scale_x, int scale_y, bool phys_5_6,
            std::vector<png_byte>& row, ErrorText& error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // An error in the libpng calls below lands here, so this one branch frees both structs for all
  // of them. It has to be set before png_init_io and the writing calls.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(gfx::kScreenWidth * scale_x),
               static_cast<png_uint_32>(gfx::kScreenHeight * scale_y), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const std::array<gfx::Rgb, 256> rgb = gfx::display_colours(screen.palette.entries);
  png_color colours[256];
  for (std::size_t i = 0; i < rgb.size(); ++i) colours[i] = {rgb[i][0], rgb[i][1], rgb[i][2]};
  png_set_PLTE(png, info, colours, 256);
  if (phys_5_6) png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  for (int y = 0; y < gfx::kScreenHeight; ++y) {
    const std::uint8_t* source = screen.pixels.data() + y * gfx::kScreenWidth;
    png_byte* out = row.data();
    for (int x = 0; x < gfx::kScreenWidth; ++x) {
      // The bytes are palette indices, so repeating them enlarges without blending: with scale_x
      // 3, indices 7 9 become 7 7 7 9 9 9.
      std::memset(out, source[x], static_cast<std::size_t>(scale_x));
      out += scale_x;
    }
    for (int repeat = 0; repeat < scale_y; ++repeat) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

}  // namespace

bool write_png(OutputFile& file, const gfx::Screen& screen, int scale_x, int scale_y, bool phys_5_6,
               std::string* error) {
  // Checked before the row is sized, since a negative scale would turn into a huge size_t. The
  // file is already open, so refusing means discarding it.
  if (scale_x < 1 || scale_y < 1 || scale_x > kMaxPngScale || scale_y > kMaxPngScale) {
    const std::string message = "cannot write " + file.path() + ": enlargement " +
                                std::to_string(scale_x) + "x" + std::to_string(scale_y) +
                                " is outside 1 to " + std::to_string(kMaxPngScale);
    file.discard();
    return fail(error, message);
  }
  std::vector<png_byte> row(static_cast<std::size_t>(gfx::kScreenWidth * scale_x));
  ErrorText png_error;
  if (!encode(file.stream(), screen, scale_x, scale_y, phys_5_6, row, png_error)) {
    // A failed write shows as the stream's error, which commit reports; libpng's own text
    // tells of anything else.
    if (std::ferror(file.stream()) == 0) {
      const std::string message = "cannot write " + file.path() + ": " +
                                  (png_error.text[0] != '\0' ? png_error.text : "libpng failed");
      file.discard();
      return fail(error, message);
    }
  }
  return file.commit(error);
}

bool write_png(const std::string& path, const gfx::Screen& screen, int scale_x, int scale_y,
               bool phys_5_6, std::string* error) {
  OutputFile file;
  if (!file.open(path, error)) return false;
  return write_png(file, screen, scale_x, scale_y, phys_5_6, error);
}

}  // namespace vortex::exporting
