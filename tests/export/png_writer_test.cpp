/*
 * Writes a small marked screen with write_png and reads the file back to compare size, colours and
 * pixel shape. The fixture gives each test an empty directory of its own, so the tests can also
 * count what a write leaves behind. The failure cases check the returned error text and that the
 * directory is still empty.
 */
#include "export/png_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "export/png_reader.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;
using testing_png::PngImage;
using testing_png::read_png;
using Rgb = std::array<std::uint8_t, 3>;

class PngWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() /
           ("vortex-png-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run with the same process id may have left files here, which would upset the entry
    // counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    screen_.palette.entries[0] = {0, 0, 0};
    screen_.palette.entries[7] = {42, 42, 42};
    screen_.palette.entries[200] = {1, 21, 63};
    screen_.palette.entries[255] = {63, 32, 0};
    screen_.pixels.fill(7);
    // Marks in three corners and one off centre on a grey ground make a flipped, swapped or
    // shifted picture show up.
    screen_.pixels[0] = 200;                // top left
    screen_.pixels[319] = 255;              // top right
    screen_.pixels[199 * 320] = 0;          // bottom left
    screen_.pixels[100 * 320 + 161] = 200;  // one pixel inside
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  gfx::Screen screen_;
};

// Palette levels run from 0 to 63 and are scaled to 0 to 255, rounded to nearest: 21 * 255 / 63 is
// 85, 1 gives 4.05 and so 4, 32 gives 129.5 and so 130.
const Rgb kGrey{170, 170, 170};
const Rgb kBlue{4, 85, 255};
const Rgb kOrange{255, 130, 0};
const Rgb kBlack{0, 0, 0};

TEST_F(PngWriterTest, RawPictureHasScreenSizeColoursAndPixelShape) {
  std::string error;
  ASSERT_TRUE(write_png(path("raw.png"), screen_, 1, 1, true, &error)) << error;
  PngImage image;
  ASSERT_TRUE(read_png(path("raw.png"), image));
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 200);
  EXPECT_EQ(image.at(0, 0), kBlue);
  EXPECT_EQ(image.at(319, 0), kOrange);
  EXPECT_EQ(image.at(0, 199), kBlack);
  EXPECT_EQ(image.at(161, 100), kBlue);
  EXPECT_EQ(image.at(160, 100), kGrey);
  // 6 pixels a unit across and 5 down: each pixel 1/6 wide and 1/5 tall, 1.2 times as tall.
  ASSERT_TRUE(image.has_phys);
  EXPECT_EQ(image.phys_x, 6u);
  EXPECT_EQ(image.phys_y, 5u);
  EXPECT_EQ(image.phys_unit, PNG_RESOLUTION_UNKNOWN);
}

TEST_F(PngWriterTest, EnlargementRepeatsEachPixelAsABlockWithoutPixelShape) {
  std::string error;
  // Blocks 5 wide and 6 tall carry the 1.2 pixel shape themselves: 320 * 5 = 1600 by 200 * 6 =
  // 1200.
  ASSERT_TRUE(write_png(path("big.png"), screen_, 5, 6, false, &error)) << error;
  PngImage image;
  ASSERT_TRUE(read_png(path("big.png"), image));
  EXPECT_EQ(image.width, 1600);
  EXPECT_EQ(image.height, 1200);
  EXPECT_FALSE(image.has_phys);
  // Screen pixel (161, 100) covers columns 805..809 and rows 600..605 and nothing more.
  EXPECT_EQ(image.at(805, 600), kBlue);
  EXPECT_EQ(image.at(809, 605), kBlue);
  EXPECT_EQ(image.at(804, 600), kGrey);
  EXPECT_EQ(image.at(810, 605), kGrey);
  EXPECT_EQ(image.at(805, 599), kGrey);
  EXPECT_EQ(image.at(809, 606), kGrey);
  // Screen pixel (319, 0) fills columns 1595..1599 and rows 0..5, so row 6 is grey again.
  EXPECT_EQ(image.at(1599, 5), kOrange);
  EXPECT_EQ(image.at(1595, 6), kGrey);
  EXPECT_EQ(image.at(4, 1199), kBlack);
}

TEST_F(PngWriterTest, ReplacesAnExistingFileAndLeavesNoTemporary) {
  std::string error;
  // The first picture is 640 wide, so a width of 320 afterwards proves that the second one took
  // its place.
  ASSERT_TRUE(write_png(path("shot.png"), screen_, 2, 2, false, &error)) << error;
  ASSERT_TRUE(write_png(path("shot.png"), screen_, 1, 1, false, &error)) << error;
  PngImage image;
  ASSERT_TRUE(read_png(path("shot.png"), image));
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PngWriterTest, UnwritablePathFailsWithOneLineAndNoFile) {
  std::string error;
  // The parent directory does not exist, and the empty check below shows that it is not created
  // either.
  EXPECT_FALSE(write_png(path("missing/shot.png"), screen_, 1, 1, true, &error));
  EXPECT_NE(error.find("missing/shot.png"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(PngWriterTest, RejectsEnlargementsBelowOne) {
  std::string error;
  // Only the factor across is 0 here; the valid 6 down does not rescue the call.
  EXPECT_FALSE(write_png(path("zero.png"), screen_, 0, 6, false, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace vortex::exporting
