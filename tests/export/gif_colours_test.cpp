/*
 * Checks the choice of a GIF's global colour table and the copy that puts it in place.
 * PaletteTally counts the palette of each frame and names the most used one, and colour_table
 * turns a palette into the bytes of a GIF table. copy_with_global_table then rewrites a stream
 * with such a table. Its tests build a small source with giflib, copy it and read the result back.
 */
#include "export/gif_colours.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "gif_reader.h"
#include "scripted_run.h"

namespace vortex::exporting {
namespace {

using testing::ExportDirTest;
using testing::GifMovie;
using testing::read_gif;

PaletteEntries palette_with(std::size_t index, std::array<std::uint8_t, 3> entry) {
  PaletteEntries palette{};
  palette[index] = entry;
  return palette;
}

TEST(ColourTable, ShowsEachComponentAtEightBits) {
  PaletteEntries palette{};
  palette[0] = {63, 42, 0};
  palette[255] = {21, 1, 62};
  const ColourTable table = colour_table(palette);
  // Six-bit components are spread over the full eight-bit range: 63 gives 255, and 62 * 255 / 63 =
  // 250.95 gives 251. Entry 255 begins at byte 3 * 255 = 765.
  EXPECT_EQ(table[0], 255);
  EXPECT_EQ(table[1], 170);
  EXPECT_EQ(table[2], 0);
  EXPECT_EQ(table[765], 85);
  EXPECT_EQ(table[766], 4);
  EXPECT_EQ(table[767], 251);
}

TEST(PaletteTally, TheGlobalTableIsThePaletteOfTheMostFrames) {
  const PaletteEntries a = palette_with(1, {1, 1, 1});
  const PaletteEntries b = palette_with(2, {2, 2, 2});
  PaletteTally tally;
  EXPECT_EQ(tally.most_used(), PaletteEntries{}) << "no frame yet";
  tally.count(a);
  EXPECT_EQ(tally.most_used(), a);
  tally.count(b);
  EXPECT_EQ(tally.most_used(), a) << "the earliest of equals";
  tally.count(b);
  // Counts are kept per palette, not per stretch of frames: this one adds to the first a, making
  // two each, and a wins as the earlier.
  tally.count(a);  // back to a: a and b two frames each
  EXPECT_EQ(tally.most_used(), a);
  tally.count(b);
  EXPECT_EQ(tally.most_used(), b);
}

class CopyWithGlobalTable : public ExportDirTest {
 protected:
  // A GIF of two 2x1 images, each with a table of its own: the first red at index 1, the
  // second with the table `shared` (blue at index 1).
  void write_source(const std::string& path) {
    int code = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &code);
    ASSERT_NE(gif, nullptr);
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    // The screen's table goes out before the loop fills map, so the blue found in the copy's
    // global table cannot come from the source's.
    ASSERT_EQ(EGifPutScreenDesc(gif, 2, 1, 8, 0, map), GIF_OK);
    for (int image = 0; image < 2; ++image) {
      for (int i = 0; i < 256; ++i) {
        // map is refilled for each image, so the red of the first does not carry over into the
        // second.
        map->Colors[i] = {shared[i * 3], shared[i * 3 + 1], shared[i * 3 + 2]};
      }
      if (image == 0) map->Colors[1] = {255, 0, 0};
      // The right-hand pixel uses index 1, the entry in which the two tables differ.
      GifPixelType row[2] = {0, 1};
      ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 2, 1, false, map), GIF_OK);
      ASSERT_EQ(EGifPutLine(gif, row, 2), GIF_OK);
    }
    GifFreeMapObject(map);
    ASSERT_EQ(EGifCloseFile(gif, &code), GIF_OK);
  }

  ColourTable shared = [] {
    ColourTable table{};
    table[3 * 1 + 2] = 255;  // index 1 blue
    return table;
  }();
};

TEST_F(CopyWithGlobalTable, KeepsOnlyTheLocalTablesThatDiffer) {
  const std::string source = (dir / "source.gif").string();
  const std::string copy = (dir / "copy.gif").string();
  write_source(source);
  std::FILE* in = std::fopen(source.c_str(), "rb");
  std::FILE* out = std::fopen(copy.c_str(), "wb");
  std::string reason;
  EXPECT_TRUE(copy_with_global_table(in, out, {shared.begin(), shared.end()}, &reason)) << reason;
  // Both streams are closed before reading back, because the copy's last bytes may still be in the
  // stdio buffer.
  std::fclose(in);
  std::fclose(out);

  GifMovie movie;
  std::string error;
  ASSERT_TRUE(read_gif(copy, movie, &error)) << error;
  ASSERT_EQ(movie.global_table.size(), 256u);
  EXPECT_EQ(movie.global_table[1], (std::array<std::uint8_t, 3>{0, 0, 255}));
  EXPECT_EQ(movie.aspect_byte, kPixelAspectByte);
  ASSERT_EQ(movie.images.size(), 2u);
  // The first table has red at index 1 where the global one has blue, so it must stay; the second
  // equals the global one and is dropped without changing a colour.
  EXPECT_TRUE(movie.images[0].local_table);
  EXPECT_FALSE(movie.images[1].local_table);
  EXPECT_EQ(movie.images[0].canvas[1], (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(movie.images[1].canvas[1], (std::array<std::uint8_t, 3>{0, 0, 255}));
}

TEST_F(CopyWithGlobalTable, FailsOnATruncatedStream) {
  const std::string source = (dir / "source.gif").string();
  write_source(source);
  // Five bytes take away the trailer, the empty block before it and the end of the last image's
  // data.
  std::filesystem::resize_file(source, std::filesystem::file_size(source) - 5);
  std::FILE* in = std::fopen(source.c_str(), "rb");
  std::FILE* out = std::fopen((dir / "copy.gif").c_str(), "wb");
  std::string reason;
  EXPECT_FALSE(copy_with_global_table(in, out, {shared.begin(), shared.end()}, &reason));
  EXPECT_EQ(reason, "frame data ends early");
  std::fclose(in);
  std::fclose(out);
}

}  // namespace
}  // namespace vortex::exporting
