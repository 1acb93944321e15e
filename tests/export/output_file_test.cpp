// The writer every export goes through: what it does with each kind of target, what it leaves
// when it fails or is stopped, and what it never touches.
#include "export/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/scratch_directory.h"
#include "export/file_size_limit.h"
#include "export/other_user.h"
#include "services/stop_request.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;
using app::testing::ScratchDirectory;
using app::testing::slurp;

void write_all(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode;
}

// Opens path, writes text and commits; the error when any step failed.
std::string write_file(const std::string& path, const std::string& text,
                       OutputFile::Existing existing = OutputFile::Existing::replace) {
  OutputFile file;
  std::string error;
  if (!file.open(path, &error, existing)) return error;
  std::fputs(text.c_str(), file.stream());
  if (!file.commit(&error)) return error;
  return "";
}

class OutputFileTest : public ::testing::Test {
 protected:
  OutputFileTest() : scratch("vortex_output_file") {}
  ~OutputFileTest() override { services::clear_stop_request(); }

  std::string at(const std::string& name) const { return scratch.file(name); }

  ScratchDirectory scratch;
};

TEST_F(OutputFileTest, ANewFileAppearsOnlyWhenCompleteWithTheUsualMode) {
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.open(at("new.gif"), &error)) << error;
  std::fputs("picture", file.stream());
  std::fflush(file.stream());
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{}) << "nothing under any name yet";
  ASSERT_TRUE(file.commit(&error)) << error;
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{"new.gif"});
  EXPECT_EQ(slurp(at("new.gif")), "picture");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(mode_of(at("new.gif")) & 07777, 0666 & ~mask);
}

TEST_F(OutputFileTest, AFileIsWrittenInPlaceWhereItSeeksAndAStreamCannotSeek) {
  // A container's muxer fills in a size at the start once it knows it.
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.open(at("movie.mp4"), &error)) << error;
  ASSERT_TRUE(file.seekable());
  std::fputs("size=????;data", file.stream());
  ASSERT_EQ(std::fseek(file.stream(), 5, SEEK_SET), 0);
  std::fputs("0014", file.stream());
  ASSERT_EQ(std::fseek(file.stream(), 0, SEEK_END), 0);
  EXPECT_EQ(std::ftell(file.stream()), 14);
  std::fputs(";end", file.stream());
  ASSERT_TRUE(file.commit(&error)) << error;
  EXPECT_EQ(slurp(at("movie.mp4")), "size=0014;data;end");

  OutputFile stream;
  ASSERT_TRUE(stream.open("/dev/null", &error)) << error;
  EXPECT_FALSE(stream.seekable());
  std::fputs("x", stream.stream());
  EXPECT_NE(std::fseek(stream.stream(), 0, SEEK_SET), 0);
  EXPECT_TRUE(stream.commit(&error)) << error;
}

TEST_F(OutputFileTest, AnExistingFileStaysUntilTheCommitAndKeepsItsPermissionBits) {
  write_all(at("old.gif"), "old");
  ::chmod(at("old.gif").c_str(), 0640);
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.open(at("old.gif"), &error)) << error;
  std::fputs("new", file.stream());
  std::fflush(file.stream());
  EXPECT_EQ(slurp(at("old.gif")), "old");
  ASSERT_TRUE(file.commit(&error)) << error;
  EXPECT_EQ(slurp(at("old.gif")), "new");
  EXPECT_EQ(mode_of(at("old.gif")) & 07777, 0640u);
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{"old.gif"});
}

TEST_F(OutputFileTest, ALinkLeadsToTheFileItNamesAndStays) {
  fs::create_directory(scratch.path() / "real");
  write_all(at("real/target.gif"), "old");
  fs::create_symlink("real/target.gif", at("link.gif"));  // relative
  fs::create_symlink(at("link.gif"), at("chain.gif"));    // absolute, to the first link
  fs::create_symlink("real/missing.gif", at("dangling.gif"));
  const struct {
    const char* path;
    const char* lands_in;
  } cases[] = {
      {"link.gif", "real/target.gif"},
      {"chain.gif", "real/target.gif"},
      {"dangling.gif", "real/missing.gif"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_file(at(c.path), c.path), "") << c.path;
    EXPECT_TRUE(S_ISLNK(mode_of(at(c.path)))) << c.path << " is still a link";
    EXPECT_EQ(slurp(at(c.lands_in)), c.path);
  }
  EXPECT_EQ(entries(scratch.path() / "real"),
            (std::vector<std::string>{"missing.gif", "target.gif"}));
}

TEST_F(OutputFileTest, DevicesAndFifosAreWrittenStraightIntoAndStayWhatTheyWere) {
  EXPECT_EQ(write_file("/dev/null", "nothing"), "");
  EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));

  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = slurp(at("pipe")); });
  EXPECT_EQ(write_file(at("pipe"), "through the pipe"), "");
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(S_ISFIFO(mode_of(at("pipe"))));

  // /dev/full fails every write, as a full disk does; it stays the device it is.
  EXPECT_EQ(write_file("/dev/full", "x"), "cannot write /dev/full: No space left on device");
  EXPECT_TRUE(S_ISCHR(mode_of("/dev/full")));
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{"pipe"});
}

TEST_F(OutputFileTest, ASocketIsWrittenToItsListener) {
  const fs::path socket_path = scratch.path() / "sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  std::string received;
  std::thread server([&] {
    const int peer = ::accept(listener, nullptr, nullptr);
    char buffer[256];
    for (ssize_t n; (n = ::read(peer, buffer, sizeof buffer)) > 0;) received.append(buffer, n);
    ::close(peer);
  });
  EXPECT_EQ(write_file(socket_path.string(), "to the socket"), "");
  server.join();
  ::close(listener);
  EXPECT_EQ(received, "to the socket");
  EXPECT_TRUE(S_ISSOCK(mode_of(socket_path)));
}

// "-", /dev/stdout and /dev/fd/1 are the standard output; a reader that has gone makes the
// write fail (the program's SIGPIPE handler then stops the run: see tests/app/signal_test).
TEST_F(OutputFileTest, TheStandardOutputIsWrittenStraightAndABrokenPipeFailsTheWrite) {
  const int saved = ::dup(1);
  for (const char* name : {"-", "/dev/stdout", "/dev/fd/1"}) {
    const int file = ::open(at("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 1);
    ::close(file);
    const std::string error = write_file(name, name);
    ::dup2(saved, 1);
    EXPECT_EQ(error, "") << name;
    EXPECT_EQ(slurp(at("stdout")), name);
  }
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  ::dup2(pipe_ends[1], 1);
  ::close(pipe_ends[1]);
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  const std::string error = write_file("-", "nobody reads this");
  std::signal(SIGPIPE, previous);
  ::dup2(saved, 1);
  ::close(saved);
  EXPECT_EQ(error, "cannot write -: Broken pipe");
}

TEST_F(OutputFileTest, WhatCannotBeAnOutputIsRefusedBeforeAnythingIsWritten) {
  fs::create_directory(scratch.path() / "dir");
  fs::create_symlink("loop_b", at("loop_a"));
  fs::create_symlink("loop_a", at("loop_b"));
  // Another process's descriptor, of this user so that its table can be looked at.
  const pid_t other = ::fork();
  if (other == 0) {
    ::pause();
    std::_Exit(0);
  }
  const std::string others_fd = "/proc/" + std::to_string(other) + "/fd/0";
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {at("dir"), "is a directory"},
      {at("dir/"), "is a directory"},
      {at("missing/x.gif"), "'" + at("missing") + "' does not exist"},
      {at("loop_a"), "is a loop of symbolic links"},
      {at(std::string(256, 'n')), "is a name too long for its file system"},
      {others_fd, "is a link into /proc that names no descriptor of this program"},
      {"/dev/fd/999", "names descriptor 999, which is not open"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_file(c.path, "x"), "cannot write " + c.path + ": " + c.reason);
  }
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  // A disk is never the target of an export (only root may make the node).
  if (::mknod(at("disk").c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0) {
    EXPECT_EQ(write_file(at("disk"), "x"), "cannot write " + at("disk") + ": is a block device");
    EXPECT_TRUE(S_ISBLK(mode_of(at("disk"))));
    fs::remove(at("disk"));
  }
  EXPECT_EQ(entries(scratch.path()), (std::vector<std::string>{"dir", "loop_a", "loop_b"}));
}

TEST_F(OutputFileTest, ANameUpToTheLimitIsWrittenWhateverTheTemporaryNeeds) {
  const std::string longest(NAME_MAX, 'n');
  EXPECT_EQ(write_file(at(longest), "x"), "");
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{longest});
}

// The names other versions used for their temporaries, and the user's own files that look
// like them, are none of the writer's business.
TEST_F(OutputFileTest, FilesBesideTheTargetAreNeverTouchedWhateverTheirNames) {
  const std::vector<std::string> others = {"run.gif.part", "run.gif.frames.part", ".run.gif.tmp",
                                           "run.gif~"};
  for (const std::string& name : others) write_all(at(name), "mine: " + name);
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(at("run.gif"), &error)) << error;
    std::fputs("unfinished", file.stream());
  }  // dropped without a commit
  EXPECT_EQ(write_file(at("run.gif"), "done"), "");
  std::vector<std::string> expected = others;
  expected.push_back("run.gif");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(scratch.path()), expected);
  for (const std::string& name : others) EXPECT_EQ(slurp(at(name)), "mine: " + name);
}

TEST_F(OutputFileTest, KeepingAnExistingFileNeverReplacesIt) {
  write_all(at("shot.png"), "first");
  EXPECT_EQ(write_file(at("shot.png"), "second", OutputFile::Existing::keep),
            "cannot write " + at("shot.png") + ": File exists");
  EXPECT_EQ(slurp(at("shot.png")), "first");
  EXPECT_EQ(write_file(at("other.png"), "new", OutputFile::Existing::keep), "");
  EXPECT_EQ(entries(scratch.path()), (std::vector<std::string>{"other.png", "shot.png"}));
}

TEST_F(OutputFileTest, AStopRequestedBeforeTheCommitLeavesTheTargetAsItWas) {
  write_all(at("run.gif"), "old");
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.open(at("run.gif"), &error)) << error;
  std::fputs("new", file.stream());
  services::request_stop(SIGTERM);
  EXPECT_FALSE(file.commit(&error));
  EXPECT_EQ(error, "cannot write " + at("run.gif") + ": stopped before it was complete");
  EXPECT_EQ(slurp(at("run.gif")), "old");
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{"run.gif"});
}

TEST_F(OutputFileTest, AFileSizeLimitIsAWriteFailureThatLeavesNothing) {
  write_all(at("run.gif"), "old");
  std::string error;
  {
    testing::FileSizeLimit limit(1000);
    error = write_file(at("run.gif"), std::string(200000, 'x'));
  }
  EXPECT_EQ(error, "cannot write " + at("run.gif") + ": File too large");
  EXPECT_EQ(slurp(at("run.gif")), "old");
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{"run.gif"});
}

// A file system of a few blocks, mounted for the test where the user may mount one.
TEST_F(OutputFileTest, AFullDiskIsAWriteFailureThatLeavesNothing) {
  const fs::path disk = scratch.path() / "disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                 << "); /dev/full covers the write failure of a device";
  }
  write_all(disk / "run.gif", "old");
  const std::string error = write_file((disk / "run.gif").string(), std::string(1 << 20, 'x'));
  const std::vector<std::string> left = entries(disk);
  const std::string kept = slurp(disk / "run.gif");
  ::umount(disk.c_str());
  EXPECT_EQ(error, "cannot write " + (disk / "run.gif").string() + ": No space left on device");
  EXPECT_EQ(kept, "old");
  EXPECT_EQ(left, std::vector<std::string>{"run.gif"});
}

TEST_F(OutputFileTest, AScratchFileHasNoNameAndGoesWhenClosed) {
  std::string reason;
  const HeldTargetPtr held = HeldTarget::hold(at("run.gif"), &reason);
  ASSERT_TRUE(held) << reason;
  std::FILE* scratch_file = open_scratch(*held, &reason);
  ASSERT_NE(scratch_file, nullptr) << reason;
  std::fputs("frames", scratch_file);
  std::rewind(scratch_file);
  char back[7] = {};
  EXPECT_EQ(std::fread(back, 1, 6, scratch_file), 6u);
  EXPECT_STREQ(back, "frames");
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{});
  std::fclose(scratch_file);
}

TEST_F(OutputFileTest, TwoPathsOfOneFileHaveOneIdentity) {
  fs::create_directory(scratch.path() / "sub");
  write_all(at("sub/a.png"), "x");
  fs::create_symlink("sub/a.png", at("link.png"));
  const auto identity = [](const std::string& path) {
    OutputTarget target;
    std::string reason;
    EXPECT_TRUE(find_output_target(path, &target, &reason)) << reason;
    return target.identity;
  };
  EXPECT_EQ(identity(at("sub/a.png")), identity(at("link.png")));
  EXPECT_EQ(identity(at("sub/a.png")), identity(at("sub/../sub/a.png")));
  EXPECT_EQ(identity(at("sub/new.png")), identity(at("sub/./new.png")));
  EXPECT_FALSE(identity(at("sub/new.png")) == identity(at("sub/other.png")));
  EXPECT_EQ(identity("-"), identity("/dev/stdout"));
}

// A frame set: its members appear in DIR together, the named one last, and only then.
class OutputDirectoryTest : public OutputFileTest {
 protected:
  fs::path dir() const { return scratch.path() / "frames"; }

  // Adds a member with the given text to the set; false when it failed.
  static bool add(OutputDirectory& set, const std::string& name, const std::string& text) {
    OutputFile member;
    std::string error;
    if (!member.open_in(set, name, &error)) return false;
    std::fputs(text.c_str(), member.stream());
    return member.commit(&error);
  }
};

TEST_F(OutputDirectoryTest, MembersMoveIntoTheDirectoryOnlyAtTheCommit) {
  fs::create_directory(dir());
  write_all(dir() / "tick-000001.png", "old picture");
  ::chmod((dir() / "tick-000001.png").c_str(), 0600);
  write_all(dir() / "notes.txt", "mine");
  OutputDirectory set;
  std::string error;
  ASSERT_TRUE(set.open(dir().string(), &error)) << error;
  ASSERT_TRUE(add(set, "tick-000001.png", "new picture"));
  ASSERT_TRUE(add(set, "list.txt", "the list"));
  ASSERT_TRUE(add(set, "tick-000002.png", "second"));
  const std::vector<std::string> during = entries(dir());
  ASSERT_EQ(during.size(), 3u);
  EXPECT_EQ(slurp(dir() / "tick-000001.png"), "old picture") << "until the commit";
  ASSERT_TRUE(set.commit("list.txt", &error)) << error;
  EXPECT_EQ(entries(dir()), (std::vector<std::string>{"list.txt", "notes.txt", "tick-000001.png",
                                                      "tick-000002.png"}));
  EXPECT_EQ(slurp(dir() / "tick-000001.png"), "new picture");
  EXPECT_EQ(mode_of(dir() / "tick-000001.png") & 07777, 0600u) << "the replaced file's bits";
  EXPECT_EQ(slurp(dir() / "notes.txt"), "mine");
}

TEST_F(OutputDirectoryTest, ASetNotCommittedRemovesOnlyWhatItMade) {
  const fs::path nested = scratch.path() / "a" / "b";
  {
    OutputDirectory set;
    std::string error;
    ASSERT_TRUE(set.open(nested.string(), &error)) << error;
    ASSERT_TRUE(add(set, "tick-000001.png", "x"));
  }
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{}) << "the directories it made go";

  fs::create_directory(dir());
  write_all(dir() / "tick-000001.png", "the user's");
  {
    OutputDirectory set;
    std::string error;
    ASSERT_TRUE(set.open(dir().string(), &error)) << error;
    ASSERT_TRUE(add(set, "tick-000001.png", "x"));
    services::request_stop(SIGINT);
    EXPECT_FALSE(set.commit("tick-000001.png", &error));
    EXPECT_EQ(error, "cannot write " + dir().string() + ": stopped before it was complete");
  }
  EXPECT_EQ(entries(dir()), std::vector<std::string>{"tick-000001.png"});
  EXPECT_EQ(slurp(dir() / "tick-000001.png"), "the user's");
}

TEST_F(OutputDirectoryTest, ANameTakenByAnythingButAFileFailsTheCommitBeforeAnythingMoves) {
  fs::create_directory(dir());
  write_all(at("elsewhere"), "not to be written");
  fs::create_symlink(at("elsewhere"), dir() / "tick-000002.png");
  OutputDirectory set;
  std::string error;
  ASSERT_TRUE(set.open(dir().string(), &error)) << error;
  ASSERT_TRUE(add(set, "tick-000001.png", "x"));
  ASSERT_TRUE(add(set, "tick-000002.png", "y"));
  EXPECT_FALSE(set.commit("tick-000001.png", &error));
  EXPECT_EQ(error, "cannot write " + (dir() / "tick-000002.png").string() +
                       ": a link, directory or special file has that name");
  EXPECT_EQ(entries(dir()), std::vector<std::string>{"tick-000002.png"});
  EXPECT_TRUE(S_ISLNK(mode_of(dir() / "tick-000002.png")));
  EXPECT_EQ(slurp(at("elsewhere")), "not to be written");
}

// The private directory the set writes into, inside DIR.
fs::path private_directory(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".vortex-frames-", 0) == 0) return entry.path();
  }
  return {};
}

// A set either lands whole or leaves DIR exactly as it was, its private directory gone,
// whatever fails during the move: a member gone from the private directory, a DIR made
// read-only. Run as an ordinary user (root writes anywhere), in a directory of that user's.
TEST(OutputDirectoryMove, AFailureDuringTheMoveLeavesTheDirectoryExactlyAsItWas) {
  const struct {
    const char* what;
    void (*spoil)(const fs::path& dir);
    const char* reason;  // of the error about the member named
  } cases[] = {
      {"a member gone", [](const fs::path& dir) { fs::remove(private_directory(dir) / "b.png"); },
       "b.png: No such file or directory"},
      {"DIR made read-only", [](const fs::path& dir) { ::chmod(dir.c_str(), 0555); },
       "a.png: Permission denied"},
  };
  testing::SharedDirectory shared("vortex_output_move");
  for (const auto& c : cases) {
    const fs::path dir = shared.path() / (std::string("frames ") + c.what);
    const auto run = [&] {
      // Before: an earlier run's pictures under the same names, and a file of the user's.
      fs::create_directory(dir);
      write_all(dir / "a.png", "earlier a");
      ::chmod((dir / "a.png").c_str(), 0600);
      write_all(dir / "notes.txt", "mine");
      const std::vector<std::string> before = entries(dir);
      OutputDirectory set;
      std::string error;
      if (!set.open(dir.string(), &error)) return false;
      for (const char* name : {"a.png", "b.png", "list.txt"}) {
        OutputFile member;
        if (!member.open_in(set, name, &error)) return false;
        std::fputs("new", member.stream());
        if (!member.commit(&error)) return false;
      }
      c.spoil(dir);
      const bool committed = set.commit("list.txt", &error);
      const bool as_it_was = entries(dir) == before && slurp(dir / "a.png") == "earlier a" &&
                             (mode_of(dir / "a.png") & 07777) == 0600 &&
                             slurp(dir / "notes.txt") == "mine";
      ::chmod(dir.c_str(), 0755);
      return !committed && as_it_was && error == "cannot write " + dir.string() + "/" + c.reason;
    };
    EXPECT_TRUE(testing::can_act_as_other_user() ? testing::as_other_user(run) : run()) << c.what;
  }
}

// Two runs on one DIR: neither disturbs the other, the last to commit wins, and each finds
// every member it committed in place.
TEST_F(OutputDirectoryTest, TwoSetsOnOneDirectoryDoNotMeet) {
  OutputDirectory first, second;
  std::string error;
  ASSERT_TRUE(first.open(dir().string(), &error)) << error;
  ASSERT_TRUE(second.open(dir().string(), &error)) << error;
  ASSERT_TRUE(add(first, "tick-000001.png", "first"));
  ASSERT_TRUE(add(second, "tick-000001.png", "second"));
  ASSERT_TRUE(add(second, "list.txt", "second's list"));
  ASSERT_TRUE(add(first, "list.txt", "first's list"));
  ASSERT_TRUE(second.commit("list.txt", &error)) << error;
  EXPECT_EQ(slurp(dir() / "list.txt"), "second's list");
  ASSERT_TRUE(first.commit("list.txt", &error)) << error;
  EXPECT_EQ(entries(dir()), (std::vector<std::string>{"list.txt", "tick-000001.png"}));
  EXPECT_EQ(slurp(dir() / "list.txt"), "first's list");
  EXPECT_EQ(slurp(dir() / "tick-000001.png"), "first");

  // One that fails while another goes on takes nothing of the other's with it.
  OutputDirectory failing, going_on;
  ASSERT_TRUE(failing.open(dir().string(), &error)) << error;
  ASSERT_TRUE(going_on.open(dir().string(), &error)) << error;
  ASSERT_TRUE(add(failing, "tick-000009.png", "never"));
  ASSERT_TRUE(add(going_on, "tick-000009.png", "kept"));
  failing.discard();
  ASSERT_TRUE(going_on.commit("tick-000009.png", &error)) << error;
  EXPECT_EQ(slurp(dir() / "tick-000009.png"), "kept");
  EXPECT_EQ(entries(dir()).size(), 3u);
}

// Someone else's link in a shared sticky directory is not followed, as the kernel would not
// follow it with protected links on: it could lead anywhere the one running can write.
TEST(OutputFileSharedDirectory, ALinkAnotherUserPlantedIsRefusedAndNothingChanges) {
  if (!testing::can_act_as_other_user()) GTEST_SKIP() << "needs root to act as another user";
  testing::SharedDirectory shared("vortex_output_shared");
  const fs::path victim = shared.outside("victim");
  write_all(victim, "precious");
  const fs::path link = shared.path() / "run.gif";
  ASSERT_TRUE(testing::as_other_user([&] { return ::symlink(victim.c_str(), link.c_str()) == 0; }));
  EXPECT_EQ(
      write_file(link.string(), "attack"),
      "cannot write " + link.string() + ": is a link another user made in a shared directory");
  EXPECT_EQ(slurp(victim), "precious");
  EXPECT_TRUE(S_ISLNK(mode_of(link)));
  // The user's own link there is followed.
  fs::remove(link);
  fs::create_symlink(victim, link);
  EXPECT_EQ(write_file(link.string(), "mine"), "");
  EXPECT_EQ(slurp(victim), "mine");

  // The same for a frame set's directory.
  const fs::path victim_dir = shared.outside("victim_dir");
  fs::create_directory(victim_dir);
  const fs::path frames = shared.path() / "frames";
  ASSERT_TRUE(
      testing::as_other_user([&] { return ::symlink(victim_dir.c_str(), frames.c_str()) == 0; }));
  OutputDirectory set;
  std::string error;
  EXPECT_FALSE(set.open(frames.string(), &error));
  EXPECT_EQ(error, "cannot write " + frames.string() +
                       ": is a link another user made in a shared directory");
  EXPECT_TRUE(fs::is_empty(victim_dir));
}

// As the kernel's protected_regular rule has it, for root too: in a sticky directory others
// may write to, a file of neither the user nor the directory's owner is not replaced.
TEST(OutputFileSharedDirectory, AnotherUsersFileInAStickyDirectoryCannotBeReplaced) {
  if (!testing::can_act_as_other_user()) GTEST_SKIP() << "needs root to act as another user";
  constexpr const char* kRefused =
      "belongs to another user in a sticky directory, so it cannot be replaced";
  const auto problem_of = [](const fs::path& file) -> std::string {
    OutputTarget target;
    std::string reason;
    if (!find_output_target(file.string(), &target, &reason)) return reason;
    return output_target_problem(target).value_or("none");
  };
  testing::SharedDirectory shared("vortex_output_sticky");
  // Root's file, writable by all, that the other user would replace.
  const fs::path roots = shared.path() / "run.gif";
  write_all(roots, "root's");
  ::chmod(roots.c_str(), 0666);
  EXPECT_TRUE(testing::as_other_user([&] { return problem_of(roots) == kRefused; }));
  // The other user's file, which root would replace and so hand its export to them.
  const fs::path theirs = shared.path() / "theirs.gif";
  ASSERT_TRUE(testing::as_other_user([&] {
    write_all(theirs, "theirs");
    return ::chmod(theirs.c_str(), 0666) == 0;
  }));
  EXPECT_EQ(problem_of(theirs), kRefused);
  EXPECT_EQ(write_file(theirs.string(), "root's export"),
            "cannot write " + theirs.string() + ": " + kRefused);
  EXPECT_EQ(slurp(roots), "root's");
  EXPECT_EQ(slurp(theirs), "theirs");
}

// What can take a free name while an output is being written there, and how the error names
// it (after "a " or "another user's ").
struct Planting {
  const char* what;
  bool (*plant)(const fs::path& at, const fs::path& elsewhere);
  bool (*still_there)(const fs::path& at);
};

bool bind_socket(const fs::path& at) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

const Planting kPlantings[] = {
    {"FIFO", [](const fs::path& at, const fs::path&) { return ::mkfifo(at.c_str(), 0666) == 0; },
     [](const fs::path& at) { return S_ISFIFO(mode_of(at)); }},
    {"socket", [](const fs::path& at, const fs::path&) { return bind_socket(at); },
     [](const fs::path& at) { return S_ISSOCK(mode_of(at)); }},
    {"symbolic link",
     [](const fs::path& at, const fs::path& elsewhere) {
       return ::symlink(elsewhere.c_str(), at.c_str()) == 0;
     },
     [](const fs::path& at) { return S_ISLNK(mode_of(at)); }},
    {"directory",
     [](const fs::path& at, const fs::path&) { return ::mkdir(at.c_str(), 0777) == 0; },
     [](const fs::path& at) { return S_ISDIR(mode_of(at)); }},
};

// Opens an output at a free name, writes it, lets plant take the name, and commits: the error.
std::string commit_after(const fs::path& at, const std::function<bool()>& plant) {
  OutputFile file;
  std::string error;
  if (!file.open(at.string(), &error)) return "open: " + error;
  std::fputs("the export", file.stream());
  if (!file.complete(&error)) return "complete: " + error;
  if (!plant()) return "the name could not be taken";
  if (file.commit(&error)) return "";
  return error;
}

// The name was free at the check: whatever takes it before the commit (but a file of the
// user's own, another run's) is left as it is, nothing is written into it, and the output
// fails with one line naming it.
TEST_F(OutputFileTest, WhatTakesAFreeNameBeforeTheCommitIsLeftAsItIsAndTheOutputFails) {
  const fs::path elsewhere = at("elsewhere");
  for (const Planting& p : kPlantings) {
    const fs::path target = at(std::string("v-") + p.what + ".gif");
    write_all(elsewhere, "not to be written");
    EXPECT_EQ(
        commit_after(target, [&] { return p.plant(target, elsewhere); }),
        "cannot write " + target.string() + ": a " + p.what + " took its name during the run");
    EXPECT_TRUE(p.still_there(target)) << p.what;
    EXPECT_EQ(slurp(elsewhere), "not to be written") << p.what;
  }
  // Another run of the user's own that put its file there first is replaced, as it would be
  // by a later run.
  const fs::path shared = at("shared.gif");
  EXPECT_EQ(commit_after(shared,
                         [&] {
                           write_all(shared, "the other run's");
                           return true;
                         }),
            "");
  EXPECT_EQ(slurp(shared), "the export");
  EXPECT_EQ(entries(scratch.path()).size(), std::size(kPlantings) + 2) << "no temporary is left";
}

// The same when another user takes the name in a shared directory: root's export is neither
// written into their node nor handed over as their file.
TEST(OutputFileSharedDirectory, WhatAnotherUserPutsAtAFreeNameDuringTheRunGetsNothing) {
  if (!testing::can_act_as_other_user()) GTEST_SKIP() << "needs root to act as another user";
  testing::SharedDirectory shared("vortex_output_taken");
  const fs::path elsewhere = shared.outside("elsewhere");
  write_all(elsewhere, "not to be written");
  ::chmod(elsewhere.c_str(), 0666);
  for (const Planting& p : kPlantings) {
    const fs::path target = shared.path() / (std::string("v-") + p.what + ".gif");
    EXPECT_EQ(
        commit_after(
            target,
            [&] { return testing::as_other_user([&] { return p.plant(target, elsewhere); }); }),
        "cannot write " + target.string() + ": another user's " + p.what +
            " took its name during the run");
    EXPECT_TRUE(p.still_there(target)) << p.what;
  }
  // A file of theirs, writable by all: it stays theirs, as it was.
  const fs::path file = shared.path() / "v.gif";
  EXPECT_EQ(commit_after(file,
                         [&] {
                           return testing::as_other_user([&] {
                             write_all(file, "theirs");
                             return ::chmod(file.c_str(), 0666) == 0;
                           });
                         }),
            "cannot write " + file.string() + ": another user's file took its name during the run");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, testing::kOtherUser);
  EXPECT_EQ(slurp(file), "theirs");
  EXPECT_EQ(slurp(elsewhere), "not to be written");
  EXPECT_EQ(entries(shared.path()).size(), std::size(kPlantings) + 1) << "no temporary is left";
}

// The target is what the check found, held by descriptor: a directory moved away and another
// put at its path still gets the file, and a FIFO swapped for another is still the one written.
TEST_F(OutputFileTest, TheTargetTheCheckFoundIsTheOneWritten) {
  fs::create_directory(at("out"));
  std::string reason;
  const HeldTargetPtr file = HeldTarget::hold(at("out/v.gif"), &reason);
  ASSERT_TRUE(file) << reason;
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  const HeldTargetPtr fifo = HeldTarget::hold(at("fifo"), &reason);
  ASSERT_TRUE(fifo) << reason;
  fs::rename(at("out"), at("moved"));
  fs::create_directory(at("out"));
  fs::rename(at("fifo"), at("fifo.found"));
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);

  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.open(file, &error)) << error;
  std::fputs("held", out.stream());
  ASSERT_TRUE(out.commit(&error)) << error;
  EXPECT_EQ(slurp(at("moved/v.gif")), "held");
  EXPECT_TRUE(fs::is_empty(at("out")));

  std::string received;
  std::thread reader([&] { received = slurp(at("fifo.found")); });
  OutputFile straight;
  const bool opened = straight.open(fifo, &error);
  if (opened) std::fputs("to the FIFO found", straight.stream());
  const bool committed = opened && straight.commit(&error);
  reader.join();
  EXPECT_TRUE(committed) << error;
  EXPECT_EQ(received, "to the FIFO found");
}

}  // namespace
}  // namespace vortex::exporting
