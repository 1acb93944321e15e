// What the unfinished outputs of the process have made under a name, for an end that cannot
// unwind first (remove_unfinished_outputs, the stop watchdog's): each entry holds its directory
// by a descriptor of its own. Not for use outside src/export/output_file*.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace vortex::exporting::output_parts {

class Leftovers {
 public:
  enum class Kind {
    file,               // a temporary with a name: unlinked
    private_directory,  // a frame set's: emptied, then removed
    created_directory,  // made for a frame set: removed when empty
  };

  // Adds an entry, dir_fd duplicated (or AT_FDCWD); its id, for remove.
  std::uint64_t add(int dir_fd, const std::string& name, Kind kind);
  // Forgets an entry (0: none): what it named is no longer the unfinished output's.
  void remove(std::uint64_t id);
  // Removes what every entry names, newest first: a private directory before the directories
  // made for it.
  void remove_all();

 private:
  struct Entry {
    int dir_fd;
    std::string name;
    Kind kind;
  };
  static void empty_directory(int dir_fd, const std::string& name);

  std::timed_mutex mutex_;
  std::map<std::uint64_t, Entry> entries_;
  std::uint64_t last_ = 0;
};

// The process's one list; never destroyed, as the watchdog may need it while the program ends.
Leftovers& leftovers();

}  // namespace vortex::exporting::output_parts
