// A file the writer replaces keeps what the user may keep of it: its permission bits, its group
// and, for root, its owner; a single file and a frame set's member alike.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/scratch_directory.h"
#include "export/other_user.h"
#include "export/output_file.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;
using app::testing::slurp;

// A group of no one's, which the ordinary user below belongs to besides its own.
constexpr gid_t kSharedGroup = 4242;

bool write_single(const fs::path& file) {
  OutputFile out;
  std::string error;
  if (!out.open(file.string(), &error)) return false;
  std::fputs("new", out.stream());
  return out.commit(&error);
}

bool write_member(const fs::path& file) {
  OutputDirectory set;
  OutputFile out;
  std::string error;
  if (!set.open(file.parent_path().string(), &error) ||
      !out.open_in(set, file.filename().string(), &error)) {
    return false;
  }
  std::fputs("new", out.stream());
  return out.commit(&error) && set.commit(file.filename().string(), &error);
}

TEST(ReplacedFile, KeepsItsOwnerGroupAndMode) {
  if (!testing::can_act_as_other_user()) GTEST_SKIP() << "needs root to make the owners";
  const struct {
    const char* how;
    std::function<bool(const fs::path&)> write;
  } ways[] = {{"a single file", write_single}, {"a frame set's member", write_member}};
  const struct {
    const char* who;
    uid_t owner;  // of the file replaced
    gid_t group;
    bool as_other_user;  // root writes, or the other user, a member of kSharedGroup
  } writers[] = {
      {"root over another user's file", testing::kOtherUser, testing::kOtherUser, false},
      {"a user over their file of a group they share", testing::kOtherUser, kSharedGroup, true},
  };
  for (const auto& way : ways) {
    for (const auto& writer : writers) {
      app::testing::ScratchDirectory scratch("vortex_kept_owner");
      ::chmod(scratch.path().c_str(), 0755);
      const fs::path dir = scratch.path() / "out";
      fs::create_directory(dir);
      ::chown(dir.c_str(), testing::kOtherUser, testing::kOtherUser);
      const fs::path file = dir / "picture.png";
      std::ofstream(file) << "old";
      ::chown(file.c_str(), writer.owner, writer.group);
      ::chmod(file.c_str(), 0640);
      const auto write = [&] { return way.write(file); };
      const bool written =
          writer.as_other_user ? testing::as_other_user(write, {kSharedGroup}) : write();
      ASSERT_TRUE(written) << way.how << ", " << writer.who;
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(slurp(file), "new") << way.how << ", " << writer.who;
      EXPECT_EQ(st.st_uid, writer.owner) << way.how << ", " << writer.who;
      EXPECT_EQ(st.st_gid, writer.group) << way.how << ", " << writer.who;
      EXPECT_EQ(st.st_mode & 07777, 0640u) << way.how << ", " << writer.who;
    }
  }
}

}  // namespace
}  // namespace vortex::exporting
