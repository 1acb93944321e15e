// What the unfinished outputs of the process have made under a name, for an end that cannot
// unwind first (remove_unfinished_outputs, the stop watchdog's): each entry holds its directory
// by a descriptor of its own. Not for use outside src/export/output_file*.
//
// What a stop may remove, output by output:
// - a single file being written: its temporary, when it has a name (an anonymous one goes
//   with the process). While its exchange with the file it replaces is being checked, the
//   temporary's name holds the file moved out: a move in progress (below).
// - a frame set being written or prepared: its private directory with everything in it (its
//   members, all new), and the directories made for DIR when they are empty.
// - a frame set moving into DIR: nothing while the move is in progress. During the move the
//   private directory holds the files of DIR that the members replaced (on a file system that
//   renames only plainly, second links to them in its .replaced), and DIR holds part of each
//   set; the move is finished, or undone, before the clean-up runs. The clean-up waits for
//   it, however many stops come meanwhile.
// - a frame set whose undoing failed: its private directory only when empty. It still holds a
//   file of DIR that could not be put back, and keeps it.
// - a frame set moved in: its private directory with the files DIR had before, which the set
//   has replaced.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace vortex::exporting::output_parts {

class Leftovers {
 public:
  enum class Kind {
    file,               // a temporary with a name: unlinked
    private_directory,  // a frame set's: emptied, then removed
    created_directory,  // made for a frame set: removed when empty
    kept_directory,     // a private directory that holds what it must keep: removed when empty
  };

  // Adds an entry, dir_fd duplicated (or AT_FDCWD); its id, for remove.
  std::uint64_t add(int dir_fd, const std::string& name, Kind kind);
  // Forgets an entry (0: none): what it named is no longer the unfinished output's.
  void remove(std::uint64_t id);
  // Turns an entry's directory into one that is removed only when empty.
  void keep(std::uint64_t id);
  // Removes what every entry names, newest first: a private directory before the directories
  // made for it. Waits for every move in progress to end first.
  void remove_all();

  // Held while files of DIR sit where the clean-up would remove them: the clean-up waits.
  class MoveInProgress {
   public:
    MoveInProgress();
    MoveInProgress(const MoveInProgress&) = delete;
    MoveInProgress& operator=(const MoveInProgress&) = delete;

   private:
    std::shared_lock<std::shared_mutex> lock_;
  };

 private:
  struct Entry {
    int dir_fd;
    std::string name;
    Kind kind;
  };
  static void empty_directory(int dir_fd, const std::string& name);

  std::shared_mutex moving_;
  std::timed_mutex mutex_;
  std::map<std::uint64_t, Entry> entries_;
  std::uint64_t last_ = 0;
};

// The process's one list; never destroyed, as the watchdog may need it while the program ends.
Leftovers& leftovers();

}  // namespace vortex::exporting::output_parts
