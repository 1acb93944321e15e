// A frame set's move into a directory that holds an earlier set: whatever stops come during the
// move and whatever another user does meanwhile, DIR ends with the whole new set or exactly as
// it was, and no file DIR had is lost. Renames are made slow (wrapped_calls.h) as on a network
// disk, slower than a stop's grace, so that a stop lands in the middle of the move.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/child_process.h"
#include "app/scratch_directory.h"
#include "app/stop_signals.h"
#include "export/other_user.h"
#include "export/output_file.h"
#include "export/wrapped_calls.h"
#include "services/stop_request.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::testing::eventually;
using app::testing::exit_status;
using app::testing::ScratchDirectory;
using app::testing::slurp;

// Every entry of a directory, hidden ones too: its content, mode and owner.
using Entry = std::tuple<std::string, mode_t, uid_t, gid_t>;
std::map<std::string, Entry> snapshot(const fs::path& dir) {
  std::map<std::string, Entry> all;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    all[entry.path().filename().string()] = {slurp(entry.path()), st.st_mode, st.st_uid, st.st_gid};
  }
  return all;
}

void write_all(const fs::path& file, const std::string& text, mode_t mode = 0644) {
  std::ofstream(file, std::ios::binary) << text;
  ::chmod(file.c_str(), mode);
}

testing::Inode inode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return {st.st_dev, st.st_ino};
}

const std::vector<std::string> kMembers = {"a.png", "b.png", "c.png", "list.txt"};

// DIR as an earlier run left it, with a file of the user's beside the set.
void earlier_set(const fs::path& dir) {
  fs::create_directories(dir);
  for (const std::string& name : kMembers) write_all(dir / name, "earlier " + name, 0640);
  write_all(dir / "notes.txt", "mine");
}

// Opens a set on dir with every member written and committed to it, prepared to move.
bool new_set(OutputDirectory& set, const fs::path& dir, std::string* error) {
  if (!set.open(dir.string(), error)) return false;
  for (const std::string& name : kMembers) {
    OutputFile member;
    if (!member.open_in(set, name, error)) return false;
    std::fputs(("new " + name).c_str(), member.stream());
    if (!member.commit(error)) return false;
  }
  return set.prepare(error);
}

bool whole_new(const fs::path& dir) {
  for (const std::string& name : kMembers) {
    if (slurp(dir / name) != "new " + name) return false;
  }
  return true;
}

// Signals sent once the first member is in place, while the second's rename is under way. The
// renames take longer than the grace the watchdog gives a stop, so without further care the
// watchdog's clean-up would run in the middle of the move.
TEST(FrameSetMove, StopsDuringTheMoveLeaveTheDirectoryExactlyAsItWas) {
  const struct {
    const char* what;
    std::vector<int> signals;
    std::chrono::milliseconds apart;
  } cases[] = {
      {"one SIGTERM", {SIGTERM}, 0ms},
      {"two SIGINTs 10 ms apart", {SIGINT, SIGINT}, 10ms},
      {"five SIGINTs 10 ms apart", {SIGINT, SIGINT, SIGINT, SIGINT, SIGINT}, 10ms},
      {"a SIGINT and a SIGTERM a second later", {SIGINT, SIGTERM}, 1000ms},
  };
  for (const auto& c : cases) {
    ScratchDirectory scratch("vortex_set_move_stop");
    const fs::path dir = scratch.path() / "frames";
    earlier_set(dir);
    const auto before = snapshot(dir);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (!std::freopen(scratch.file("err").c_str(), "w", stderr)) std::_Exit(127);
      app::install_stop_signals();
      OutputDirectory set;
      std::string error;
      if (!new_set(set, dir, &error)) std::_Exit(126);
      testing::slow_renames_in(inode_of(dir), 800ms);
      set.commit("list.txt", &error);
      for (;;) ::pause();  // the watchdog ends the process
    }
    ASSERT_TRUE(eventually([&] { return slurp(dir / "a.png") == "new a.png"; }, 60s)) << c.what;
    for (const int signal : c.signals) {
      ::kill(pid, signal);
      std::this_thread::sleep_for(c.apart);
    }
    EXPECT_EQ(exit_status(pid, 60s), 128 + c.signals.front()) << c.what;
    EXPECT_EQ(snapshot(dir), before) << c.what << ": every earlier file back, nothing else";
  }
}

// The file systems a set may move on: one that exchanges two names, and one that renames only
// plainly (a network disk), where the set links each file it replaces in its private
// directory first, to put it back from there.
const struct FileSystem {
  const char* what;
  bool plain;
  const char* replaced_in;  // where a replaced file lies in the private directory
} kFileSystems[] = {
    {"exchanging names", false, ""},
    {"renaming only plainly", true, ".replaced/"},
};

// The same stops come in the process itself, with the watchdog's clean-up run as it would be:
// it waits for the move, and what it then removes holds nothing of DIR. A stop that comes while
// the last member moves leaves the set whole.
TEST(FrameSetMove, TheCleanUpOfAStopWaitsForTheMoveToEnd) {
  for (const FileSystem& kind : kFileSystems) {
    ScratchDirectory scratch("vortex_set_move_clean_up");
    const fs::path dir = scratch.path() / "frames";
    earlier_set(dir);
    const auto before = snapshot(dir);
    OutputDirectory set;
    std::string error;
    ASSERT_TRUE(new_set(set, dir, &error)) << error;
    testing::only_plain_renames_in(inode_of(dir), kind.plain);
    testing::slow_renames_in(inode_of(dir), 200ms);
    std::thread stopper([&] {
      eventually([&] { return slurp(dir / "a.png") == "new a.png"; }, 60s);
      services::request_stop(SIGTERM);
      remove_unfinished_outputs();
      // Once the clean-up is done, DIR is as it was: the move was undone before it.
      EXPECT_EQ(snapshot(dir), before) << kind.what;
    });
    EXPECT_FALSE(set.commit("list.txt", &error)) << kind.what;
    stopper.join();
    testing::slow_renames_in({}, 0ms);
    services::clear_stop_request();
    EXPECT_EQ(error, "cannot write " + dir.string() + ": stopped before it was complete");
    EXPECT_EQ(snapshot(dir), before) << kind.what;

    OutputDirectory last;
    ASSERT_TRUE(new_set(last, dir, &error)) << error;
    testing::slow_renames_in(inode_of(dir), 200ms);
    std::thread late_stopper([&] {
      eventually([&] { return slurp(dir / "c.png") == "new c.png"; }, 60s);
      services::request_stop(SIGTERM);
    });
    EXPECT_TRUE(last.commit("list.txt", &error)) << kind.what << ": " << error;
    late_stopper.join();
    testing::slow_renames_in({}, 0ms);
    testing::only_plain_renames_in({}, false);
    services::clear_stop_request();
    EXPECT_TRUE(whole_new(dir)) << kind.what;
    auto after = snapshot(dir);
    EXPECT_EQ(after.size(), before.size()) << kind.what << ": no private directory left";
    EXPECT_EQ(std::get<0>(after["notes.txt"]), "mine");
  }
}

// Two runs of one user move their sets into DIR at once, each looking at a name before the
// other's exchange: what an exchange moves out is then the other run's file, not the one it
// looked at, and is replaced all the same. Both sets land; no file is left but members.
TEST(FrameSetMove, TwoSetsMovingAtOnceBothLand) {
  ScratchDirectory scratch("vortex_set_move_two");
  const fs::path dir = scratch.path() / "frames";
  earlier_set(dir);
  OutputDirectory first, second;
  std::string error;
  ASSERT_TRUE(new_set(first, dir, &error)) << error;
  ASSERT_TRUE(new_set(second, dir, &error)) << error;
  testing::slow_renames_in(inode_of(dir), 300ms);
  bool first_landed = false;
  std::string first_error;
  std::thread other([&] { first_landed = first.commit("list.txt", &first_error); });
  std::this_thread::sleep_for(100ms);
  const bool second_landed = second.commit("list.txt", &error);
  other.join();
  testing::slow_renames_in({}, 0ms);
  EXPECT_TRUE(first_landed) << first_error;
  EXPECT_TRUE(second_landed) << error;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.png", "c.png", "list.txt", "notes.txt"}));
  EXPECT_TRUE(whole_new(dir));
}

// The disk goes away in the middle of the move, so that even the undoing fails: the files of
// DIR already replaced stay in the private directory, which keeps them whatever removes
// unfinished outputs later, and the line says where they are.
TEST(FrameSetMove, AnUndoingThatFailsKeepsTheEarlierFilesAndSaysWhere) {
  for (const FileSystem& kind : kFileSystems) {
    ScratchDirectory scratch("vortex_set_move_undo_fails");
    const fs::path dir = scratch.path() / "frames";
    earlier_set(dir);
    OutputDirectory set;
    std::string error;
    ASSERT_TRUE(new_set(set, dir, &error)) << error;
    fs::path private_dir;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().filename().string().starts_with(".vortex-")) private_dir = entry.path();
    }
    testing::only_plain_renames_in(inode_of(dir), kind.plain);
    testing::fail_renames_in(inode_of(dir), 2, EIO);  // a.png and b.png move, then nothing
    EXPECT_FALSE(set.commit("list.txt", &error));
    testing::fail_renames_in({}, -1, 0);
    testing::only_plain_renames_in({}, false);
    const fs::path kept = private_dir / kind.replaced_in;
    EXPECT_EQ(error, "cannot write " + (dir / "c.png").string() +
                         ": Input/output error; what it replaced is kept as " +
                         (kept / "a.png").string() + ", " + (kept / "b.png").string())
        << kind.what;
    remove_unfinished_outputs();
    for (const std::string name : {"a.png", "b.png"}) {
      EXPECT_EQ(slurp(kept / name), "earlier " + name) << kind.what;
    }
    for (const std::string name : {"c.png", "list.txt"}) {
      EXPECT_EQ(slurp(dir / name), "earlier " + name) << kind.what;
    }
    EXPECT_EQ(slurp(dir / "notes.txt"), "mine");
  }
}

// Another user takes a member's name between the set's preparation and its move: the move
// stops there, the members moved before go back, and what the other user put there is theirs
// and left alone. DIR is one everyone may write in (not sticky), where this can happen.
TEST(FrameSetMove, ANameAnotherUserTakesAfterThePreparationLeavesTheDirectoryAsItWas) {
  if (!testing::can_act_as_other_user()) GTEST_SKIP() << "needs root to act as another user";
  const struct {
    const char* what;
    std::function<bool(const fs::path& dir, const fs::path& victim)> take;
  } cases[] = {
      {"their file at a name the earlier set replaced",
       [](const fs::path& dir, const fs::path&) {
         write_all(dir / "theirs", "their file");
         return ::rename((dir / "theirs").c_str(), (dir / "c.png").c_str()) == 0;
       }},
      {"their link at a name the earlier set replaced",
       [](const fs::path& dir, const fs::path& victim) {
         return ::unlink((dir / "c.png").c_str()) == 0 &&
                ::symlink(victim.c_str(), (dir / "c.png").c_str()) == 0;
       }},
      {"their file at a free name",
       [](const fs::path& dir, const fs::path&) {
         write_all(dir / "d.png", "their file");
         return true;
       }},
  };
  for (const auto& c : cases) {
    testing::SharedDirectory shared("vortex_set_move_taken");
    const fs::path dir = shared.path() / "frames";
    earlier_set(dir);
    ::chmod(dir.c_str(), 0777);
    const fs::path victim = shared.outside("victim");
    write_all(victim, "precious");
    OutputDirectory set;
    std::string error;
    ASSERT_TRUE(set.open(dir.string(), &error)) << error;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "list.txt"}) {
      OutputFile member;
      ASSERT_TRUE(member.open_in(set, name, &error)) << error;
      std::fputs("new", member.stream());
      ASSERT_TRUE(member.commit(&error)) << error;
    }
    ASSERT_TRUE(set.prepare(&error)) << error;
    ASSERT_TRUE(testing::as_other_user([&] { return c.take(dir, victim); })) << c.what;
    auto taken = snapshot(dir);
    std::erase_if(taken, [](const auto& entry) { return entry.first.starts_with(".vortex-"); });
    EXPECT_FALSE(set.commit("list.txt", &error)) << c.what;
    EXPECT_NE(error.find("another user's"), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(snapshot(dir), taken) << c.what << ": DIR as it was, their change included";
    EXPECT_EQ(slurp(victim), "precious") << c.what;
  }
}

}  // namespace
}  // namespace vortex::exporting
