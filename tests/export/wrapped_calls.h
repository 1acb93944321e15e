// The calls that write, sync and name files, wrapped in the export tests' program: each
// wrapper notes what it saw (for the test that no name is given to a file not yet synced) and
// can be made slow (for the tests of what a stop does during a move).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vortex::exporting::testing {

using Inode = std::pair<dev_t, ino_t>;

// What the wrapped calls saw while recording.
struct SyncLog {
  std::mutex mutex;
  bool recording = false;
  std::set<Inode> unsynced;                 // written since their last sync
  int named = 0;                            // files given a name
  std::vector<std::string> unsynced_names;  // named while unsynced
};

SyncLog& sync_log();

// Makes every rename from or into the directory dir (an inode of it) take delay before it
// happens, as on a slow network disk; a delay of zero ends it. Signals do not cut it short.
void slow_renames_in(const Inode& dir, std::chrono::milliseconds delay);

// Makes every rename from or into dir that asks for an exchange or a rename that does not
// replace fail with EINVAL, as on a file system that knows neither (a network disk).
void only_plain_renames_in(const Inode& dir, bool only);

// Makes every rename from or into dir fail with error once `after` more have succeeded, as a
// disk that goes away; after -1 ends it.
void fail_renames_in(const Inode& dir, int after, int error);

}  // namespace vortex::exporting::testing
