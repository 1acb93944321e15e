/*
 * Checks how screenshots are named, scaled and written. The first three suites touch no disk:
 * names come from a tick, a suffix and an optional size, the search for free names asks a
 * callback, and the scale is plain arithmetic. The fixture then writes real PNG files from a black
 * 320x200 screen with one coloured pixel and reads them back. Its folder is emptied before each
 * test, so the suffixes expected depend only on what that test has written.
 */
#include "export/screenshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "export/png_reader.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;

// Six digits are a minimum width, so tick 1234567 keeps all seven. Suffix 0 adds nothing to the
// name, and without a size the second name is empty.
TEST(ShotNames, NameTheTickInSixDigitsWithSuffixAndSize) {
  EXPECT_EQ(shot_names(42, 0, std::nullopt), (ShotNames{"vortex-tick-000042.png", ""}));
  EXPECT_EQ(shot_names(1234567, 0, std::nullopt), (ShotNames{"vortex-tick-1234567.png", ""}));
  EXPECT_EQ(shot_names(42, 2, std::nullopt), (ShotNames{"vortex-tick-000042-2.png", ""}));
  EXPECT_EQ(shot_names(42, 0, ShotSize{1600, 1200}),
            (ShotNames{"vortex-tick-000042.png", "vortex-tick-000042-1600x1200.png"}));
  EXPECT_EQ(shot_names(7, 1, ShotSize{1600, 1200}),
            (ShotNames{"vortex-tick-000007-1.png", "vortex-tick-000007-1-1600x1200.png"}));
}

TEST(FreeShotNames, TakesTheFirstSuffixWhereNeitherFileExists) {
  std::set<std::string> files;
  // Captures the set by reference, so assigning to files below changes what the search finds.
  const auto exists = [&](const std::string& name) { return files.count(name) > 0; };
  EXPECT_EQ(free_shot_names(5, std::nullopt, exists).picture, "vortex-tick-000005.png");
  files = {"vortex-tick-000005.png", "vortex-tick-000005-1.png"};
  EXPECT_EQ(free_shot_names(5, std::nullopt, exists).picture, "vortex-tick-000005-2.png");
  // Only the enlargement of suffix 0 is there: the pair moves on together.
  files = {"vortex-tick-000005-1600x1200.png"};
  EXPECT_EQ(free_shot_names(5, ShotSize{1600, 1200}, exists),
            (ShotNames{"vortex-tick-000005-1.png", "vortex-tick-000005-1-1600x1200.png"}));
}

TEST(ShotScale, IsAWholeMultipleOfTheScreenOnEachAxis) {
  EXPECT_EQ(shot_scale({1600, 1200}), (ShotSize{5, 6}));
  EXPECT_EQ(shot_scale({320, 200}), (ShotSize{1, 1}));
  EXPECT_EQ(shot_scale({3200, 2400}), (ShotSize{10, 12}));
  // 1201 leaves 1 over when divided by 200, and 1000 is 3.125 times 320.
  EXPECT_FALSE(shot_scale({1600, 1201}).has_value());
  EXPECT_FALSE(shot_scale({1000, 1200}).has_value());
  // 0 and -320 both divide by 320 without a remainder, so divisibility alone would accept them;
  // the size must be positive too.
  EXPECT_FALSE(shot_scale({0, 0}).has_value());
  EXPECT_FALSE(shot_scale({-320, 200}).has_value());
}

class WriteScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vortex-shot-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run with the same process id may have left pictures here, which would shift the
    // suffixes.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    screen_.palette.entries[9] = {63, 0, 21};
    screen_.pixels[199 * 320 + 319] = 9;
  }
  void TearDown() override { fs::remove_all(dir_); }

  testing_png::PngImage read(const std::string& name) const {
    testing_png::PngImage image;
    // A fatal assertion cannot be used in a function that returns a value, so after a failed read
    // the caller goes on with the image as it stands.
    EXPECT_TRUE(testing_png::read_png((dir_ / name).string(), image)) << name;
    return image;
  }

  fs::path dir_;
  gfx::Screen screen_;
};

TEST_F(WriteScreenshotTest, WritesThePictureAndTheEnlargementWithoutReplacingEarlierOnes) {
  std::string report;
  ASSERT_TRUE(write_screenshot(screen_, 88, ShotSize{1600, 1200}, dir_.string(), &report))
      << report;
  // Named in the folder as it was given.
  const std::string in = (dir_ / "").string();
  EXPECT_EQ(report, "wrote " + in + "vortex-tick-000088.png and " + in +
                        "vortex-tick-000088-1600x1200.png");
  const auto picture = read("vortex-tick-000088.png");
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 200);
  EXPECT_TRUE(picture.has_phys);
  // 6 pixels to a unit across and 5 down make a pixel taller than wide: 320/6 to 200/5 is 4:3.
  EXPECT_EQ(picture.phys_x, 6u);
  EXPECT_EQ(picture.phys_y, 5u);
  // The palette level 21 of 63 becomes 21 * 255 / 63 = 85.
  EXPECT_EQ(picture.at(319, 199), (std::array<std::uint8_t, 3>{255, 0, 85}));
  const auto enlarged = read("vortex-tick-000088-1600x1200.png");
  EXPECT_EQ(enlarged.width, 1600);
  EXPECT_EQ(enlarged.height, 1200);
  // Pixel (319, 199) grows to a block 5 wide and 6 high from 319 * 5 = 1595, 199 * 6 = 1194. The
  // column to its left belongs to pixel 318, which is black.
  EXPECT_EQ(enlarged.at(1595, 1194), (std::array<std::uint8_t, 3>{255, 0, 85}));
  EXPECT_EQ(enlarged.at(1594, 1194), (std::array<std::uint8_t, 3>{0, 0, 0}));

  std::string path;
  ASSERT_TRUE(write_screenshot(screen_, 88, std::nullopt, dir_.string(), &report, &path)) << report;
  EXPECT_EQ(report, "wrote " + in + "vortex-tick-000088-1.png");
  EXPECT_EQ(path, in + "vortex-tick-000088-1.png");
  EXPECT_TRUE(fs::exists(dir_ / "vortex-tick-000088.png"));
}

TEST_F(WriteScreenshotTest, RefusesAnEnlargementThatIsNoWholeMultiple) {
  std::string report;
  EXPECT_FALSE(write_screenshot(screen_, 1, ShotSize{1000, 700}, dir_.string(), &report));
  EXPECT_NE(report.find("1000x700"), std::string::npos) << report;
  EXPECT_TRUE(fs::is_empty(dir_));
}

// A link to itself under the picture's name: the one line says why, and the link stays.
TEST_F(WriteScreenshotTest, ReportsALoopOfLinksUnderItsNameInOneLine) {
  fs::create_symlink("vortex-tick-000005.png", dir_ / "vortex-tick-000005.png");
  std::string report;
  EXPECT_FALSE(write_screenshot(screen_, 5, std::nullopt, dir_.string(), &report));
  // The report names suffix 0: the looping link does not send the search on to suffix 1.
  EXPECT_EQ(report, "cannot write " + (dir_ / "vortex-tick-000005.png").string() +
                        ": is a loop of symbolic links");
  EXPECT_TRUE(fs::is_symlink(dir_ / "vortex-tick-000005.png"));
}

TEST_F(WriteScreenshotTest, ReportsAFolderThatCannotBeWritten) {
  std::string report;
  // The folder "gone" is never created, so the file cannot be opened in it.
  EXPECT_FALSE(write_screenshot(screen_, 1, std::nullopt, (dir_ / "gone").string(), &report));
  EXPECT_NE(report.find("vortex-tick-000001.png"), std::string::npos) << report;
}

}  // namespace
}  // namespace vortex::exporting
