// Where a module is looked for and how a place is judged fit to load code from.
#include "export/module_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "export/module_loader.h"
#include "export/other_user.h"

namespace vortex::exporting {
namespace {

// The expected paths are joined text, not normalised: /usr/bin with ../lib/vortex keeps its ".."
// in the result. Only a program directory equal to the build directory gets the file beside the
// program. An empty build directory matches no program here, and with an empty from_bin an
// installed copy has no path at all.
TEST(ModulePath, TheBuildTreeLooksBesideItsProgramAndAnyOtherCopyWhereAnInstallPutsIt) {
  const struct {
    const char* file;
    const char* program_dir;
    const char* build_dir;
    const char* from_bin;
    const char* path;
  } cases[] = {
      {"vortex-video.so", "/src/build", "/src/build", "../lib/vortex",
       "/src/build/vortex-video.so"},
      {"vortex-window.so", "/src/build", "/src/build", "../lib/vortex",
       "/src/build/vortex-window.so"},
      {"vortex-video.so", "/usr/bin", "/src/build", "../lib/vortex",
       "/usr/bin/../lib/vortex/vortex-video.so"},
      {"vortex-window.so", "/usr/bin", "/src/build", "../lib/vortex",
       "/usr/bin/../lib/vortex/vortex-window.so"},
      // A directory whose name starts as the build tree's is not the build tree.
      {"vortex-video.so", "/src/build2", "/src/build", "../lib/vortex",
       "/src/build2/../lib/vortex/vortex-video.so"},
      {"vortex-video.so", "/usr/bin", "", "../lib/vortex",
       "/usr/bin/../lib/vortex/vortex-video.so"},
      {"vortex-video.so", "/usr/bin", "/src/build", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " from " + c.program_dir);
    EXPECT_EQ(module_path(c.file, c.program_dir, c.build_dir, c.from_bin), c.path);
  }
}

// Opens path as open_trusted_file does for the running user; the reason when refused.
std::string refusal(const std::filesystem::path& path) {
  // An empty result means the file opened, so a refusal that gave no reason would look the same.
  // The missing flag is dropped here; a test that needs it calls open_trusted_file itself.
  std::string reason;
  bool missing = false;
  const int fd = open_trusted_file(path.string(), ::geteuid(), &reason, &missing);
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? std::string() : reason;
}

// The steps build on each other: each refusal spoils one thing about a file that opened before, so
// the modes must be set in this order.
TEST(TrustedFile, OnlyAFileNoOneElseCouldChangeOpens) {
  const testing::SharedDirectory shared("vortex_trusted");
  const std::filesystem::path own = shared.outside("own");
  std::filesystem::create_directory(own);
  ::chmod(own.c_str(), 0755);
  std::ofstream(own / "module.so") << "x";
  ::chmod((own / "module.so").c_str(), 0644);
  // A file of one's own in a sticky directory open to all: no one else can replace it.
  std::ofstream(shared.path() / "mine.so") << "x";
  ::chmod((shared.path() / "mine.so").c_str(), 0644);
  std::filesystem::create_directory_symlink(own, shared.outside("link"));
  ::mkfifo((own / "fifo.so").c_str(), 0644);
  EXPECT_EQ(refusal(own / "module.so"), "");
  EXPECT_EQ(refusal(shared.path() / "mine.so"), "");
  // The same module.so opened through its real directory above, so the link is the only
  // difference.
  EXPECT_NE(refusal(shared.outside("link") / "module.so").find("link: "), std::string::npos)
      << "a link on the way is not followed";
  // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test instead
  // of failing it.
  EXPECT_EQ(refusal(own / "fifo.so"), (own / "fifo.so").string() + " is not a regular file");
  std::string reason;
  bool missing = false;
  EXPECT_LT(open_trusted_file((own / "absent.so").string(), ::geteuid(), &reason, &missing), 0);
  EXPECT_TRUE(missing);
  ::chmod((own / "module.so").c_str(), 0664);
  // 0664 adds only the group's write bit, which is enough to be refused.
  EXPECT_EQ(refusal(own / "module.so"), (own / "module.so").string() + " is writable by others");
  ::chmod(own.c_str(), 0775);
  ::chmod((own / "module.so").c_str(), 0644);
  // The file is back at 0644, so the reason must name the directory, whose group could swap the
  // file.
  EXPECT_EQ(refusal(own / "module.so"), own.string() + " is writable by others");
}

TEST(TrustedFile, AFileAnotherUserPutInAStickyDirectoryIsRefused) {
  if (!testing::can_act_as_other_user()) GTEST_SKIP() << "needs root to act as another user";
  const testing::SharedDirectory shared("vortex_trusted_other");
  const std::filesystem::path planted = shared.path() / "module.so";
  // The stream is a temporary, closed before the child exits, so the file is complete and owned by
  // kOtherUser when root looks at it.
  ASSERT_TRUE(
      testing::as_other_user([&] { return static_cast<bool>(std::ofstream(planted) << "x"); }));
  EXPECT_EQ(refusal(planted), planted.string() + " belongs to another user");
}

}  // namespace
}  // namespace vortex::exporting
