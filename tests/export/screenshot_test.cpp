#include "export/screenshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/scratch_directory.h"
#include "export/other_user.h"
#include "export/png_reader.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;

TEST(ShotName, NamesTheTickInSixDigitsWithASuffix) {
  EXPECT_EQ(shot_name(42, 0), "vortex-tick-000042.png");
  EXPECT_EQ(shot_name(1234567, 0), "vortex-tick-1234567.png");
  EXPECT_EQ(shot_name(42, 2), "vortex-tick-000042-2.png");
}

TEST(FreeShotName, TakesTheFirstSuffixWhoseFileDoesNotExist) {
  std::set<std::string> files;
  const auto exists = [&](const std::string& name) { return files.count(name) > 0; };
  EXPECT_EQ(free_shot_name(5, exists), "vortex-tick-000005.png");
  files = {"vortex-tick-000005.png", "vortex-tick-000005-1.png"};
  EXPECT_EQ(free_shot_name(5, exists), "vortex-tick-000005-2.png");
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

// The default picture is 4:3 in pixels, each screen pixel an exact 5x6 block; the raw screen
// is one size away and records its pixel shape; a second shot of a tick never replaces the
// first.
TEST_F(WriteScreenshotTest, WritesOnePictureAtTheShotSizeWithoutReplacingEarlierOnes) {
  const std::string in = (dir_ / "").string();
  const struct {
    ShotSize size;
    const char* name;
    bool pixel_shape;        // a pHYs chunk of 5:6 pixels
    int corner_x, corner_y;  // where the last screen pixel's block begins
  } cases[] = {
      {kDefaultShotSize, "vortex-tick-000088.png", false, 1595, 1194},
      {{320, 200}, "vortex-tick-000088-1.png", true, 319, 199},
      {{640, 400}, "vortex-tick-000088-2.png", true, 638, 398},
      {{960, 800}, "vortex-tick-000088-3.png", false, 957, 796},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string report;
    std::string path;
    ASSERT_TRUE(write_screenshot(screen_, 88, c.size, dir_.string(), &report, &path)) << report;
    // Named in the folder as it was given.
    EXPECT_EQ(report, "wrote " + in + c.name);
    EXPECT_EQ(path, in + c.name);
    const auto picture = read(c.name);
    EXPECT_EQ(picture.width, c.size.first);
    EXPECT_EQ(picture.height, c.size.second);
    EXPECT_EQ(picture.has_phys, c.pixel_shape);
    if (c.pixel_shape) {
      EXPECT_EQ(picture.phys_x, 6u);
      EXPECT_EQ(picture.phys_y, 5u);
    }
    EXPECT_EQ(picture.at(c.corner_x, c.corner_y), (std::array<std::uint8_t, 3>{255, 0, 85}));
    EXPECT_EQ(picture.at(c.size.first - 1, c.size.second - 1),
              (std::array<std::uint8_t, 3>{255, 0, 85}));
    if (c.corner_x > 0) {
      EXPECT_EQ(picture.at(c.corner_x - 1, c.corner_y), (std::array<std::uint8_t, 3>{0, 0, 0}));
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4);
}

TEST_F(WriteScreenshotTest, RefusesAnEnlargementThatIsNoWholeMultiple) {
  std::string report;
  EXPECT_FALSE(write_screenshot(screen_, 1, ShotSize{1000, 700}, dir_.string(), &report));
  EXPECT_NE(report.find("1000x700"), std::string::npos) << report;
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Whatever has the next name, a link above all (one to nowhere, to a file, to itself), is
// left as it is and F12 takes the next free name: no link is followed, nor its target made.
// In a sticky directory like /tmp with the links made by its owner, whose links the kernel
// lets anyone follow, and with F12 run by another user where the test can be one.
TEST(ScreenshotNextName, WhatHasTheNameIsLeftAsItIsAndTheNextFreeNameIsTaken) {
  const struct {
    const char* what;
    void (*plant)(const fs::path& name, const fs::path& aim);  // aim: a path in a writable dir
  } cases[] = {
      {"a link to nowhere",
       [](const fs::path& name, const fs::path& aim) { fs::create_symlink(aim, name); }},
      {"a link to a file",
       [](const fs::path& name, const fs::path& aim) {
         std::ofstream(aim) << "theirs";
         ::chmod(aim.c_str(), 0666);
         fs::create_symlink(aim, name);
       }},
      {"a link into a directory F12 cannot write",
       [](const fs::path& name, const fs::path& aim) {
         const fs::path closed = aim.parent_path().parent_path() / "closed";
         fs::create_directory(closed);
         ::chmod(closed.c_str(), 0555);
         fs::create_symlink(closed / "x.png", name);
       }},
      {"a link to itself",
       [](const fs::path& name, const fs::path&) { fs::create_symlink(name.filename(), name); }},
      {"a FIFO", [](const fs::path& name, const fs::path&) { ::mkfifo(name.c_str(), 0666); }},
  };
  gfx::Screen screen;
  for (const auto& c : cases) {
    testing::SharedDirectory shared("vortex_shot_taken");
    const fs::path open_to_all = shared.outside("open");
    fs::create_directory(open_to_all);
    ::chmod(open_to_all.c_str(), 0777);
    const fs::path aim = open_to_all / "made-through-the-link.png";
    const fs::path first = shared.path() / "vortex-tick-000005.png";
    c.plant(first, aim);
    const std::string before = app::testing::slurp(aim);
    std::string report;
    const auto shoot = [&] {
      return write_screenshot(screen, 5, kDefaultShotSize, shared.path().string(), &report);
    };
    const bool shot = testing::can_act_as_other_user() ? testing::as_other_user(shoot) : shoot();
    EXPECT_TRUE(shot) << c.what;
    EXPECT_TRUE(fs::is_regular_file(shared.path() / "vortex-tick-000005-1.png")) << c.what;
    struct stat st {};
    EXPECT_EQ(::lstat(first.c_str(), &st), 0) << c.what;
    EXPECT_FALSE(S_ISREG(st.st_mode)) << c.what << ": what had the name is left as it was";
    EXPECT_EQ(app::testing::slurp(aim), before) << c.what << ": nothing written through the link";
    EXPECT_EQ(fs::exists(aim), !before.empty()) << c.what << ": the link's target not made";
  }
}

TEST_F(WriteScreenshotTest, ReportsAFolderThatCannotBeWritten) {
  std::string report;
  EXPECT_FALSE(write_screenshot(screen_, 1, kDefaultShotSize, (dir_ / "gone").string(), &report));
  EXPECT_NE(report.find("vortex-tick-000001.png"), std::string::npos) << report;
}

}  // namespace
}  // namespace vortex::exporting
