#include "export/screenshot.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/scratch_directory.h"
#include "export/file_size_limit.h"
#include "export/other_user.h"
#include "export/png_reader.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;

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
  EXPECT_FALSE(shot_scale({1600, 1201}).has_value());
  EXPECT_FALSE(shot_scale({1000, 1200}).has_value());
  EXPECT_FALSE(shot_scale({0, 0}).has_value());
  EXPECT_FALSE(shot_scale({-320, 200}).has_value());
}

class WriteScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vortex-shot-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    screen_.palette.entries[9] = {63, 0, 21};
    screen_.pixels[199 * 320 + 319] = 9;
  }
  void TearDown() override { fs::remove_all(dir_); }

  testing_png::PngImage read(const std::string& name) const {
    testing_png::PngImage image;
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
  EXPECT_EQ(picture.phys_x, 6u);
  EXPECT_EQ(picture.phys_y, 5u);
  EXPECT_EQ(picture.at(319, 199), (std::array<std::uint8_t, 3>{255, 0, 85}));
  const auto enlarged = read("vortex-tick-000088-1600x1200.png");
  EXPECT_EQ(enlarged.width, 1600);
  EXPECT_EQ(enlarged.height, 1200);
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
      return write_screenshot(screen, 5, std::nullopt, shared.path().string(), &report);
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

// With --shot-size the two files go together: a disk that has room for the picture but not
// for its enlargement leaves neither, and the line names both.
TEST_F(WriteScreenshotTest, APairThatCannotBeWholeLeavesNeitherFileAndSaysSo) {
  for (int i = 0; i < gfx::kPixelCount; ++i) {
    screen_.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7919) >> 3);
  }
  const ShotSize size{1600, 1200};
  std::string report;
  ASSERT_TRUE(write_screenshot(screen_, 3, size, dir_.string(), &report)) << report;
  const auto small = fs::file_size(dir_ / "vortex-tick-000003.png");
  const auto large = fs::file_size(dir_ / "vortex-tick-000003-1600x1200.png");
  ASSERT_GT(large, small + 3 * 4096) << "the enlargement must be the larger by far";
  fs::remove_all(dir_);
  fs::create_directory(dir_);
  const std::string in = (dir_ / "").string();
  const std::string failed_large = "cannot write " + in + "vortex-tick-000003-1600x1200.png: ";
  const std::string small_too = "; " + in + "vortex-tick-000003.png was not written either";
  {
    testing::FileSizeLimit limit(small + 4096);
    EXPECT_FALSE(write_screenshot(screen_, 3, size, dir_.string(), &report));
  }
  EXPECT_EQ(report, failed_large + "File too large" + small_too);
  EXPECT_TRUE(fs::is_empty(dir_));

  const std::string options = "size=" + std::to_string((small / 4096 + 2) * 4096);
  if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here; the file-size limit stood for a full disk";
  }
  const bool shot = write_screenshot(screen_, 3, size, dir_.string(), &report);
  const bool left_nothing = fs::is_empty(dir_);
  ::umount(dir_.c_str());
  EXPECT_FALSE(shot);
  EXPECT_EQ(report, failed_large + "No space left on device" + small_too);
  EXPECT_TRUE(left_nothing);
}

TEST_F(WriteScreenshotTest, ReportsAFolderThatCannotBeWritten) {
  std::string report;
  EXPECT_FALSE(write_screenshot(screen_, 1, std::nullopt, (dir_ / "gone").string(), &report));
  EXPECT_NE(report.find("vortex-tick-000001.png"), std::string::npos) << report;
}

}  // namespace
}  // namespace vortex::exporting
