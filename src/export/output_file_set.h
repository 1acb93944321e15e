// A frame set: many files that appear in one directory together, or not at all.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/output_file_target.h"

namespace vortex::exporting {

class OutputFile;

// A set of files written into a directory together (the frames): its members are written
// into a private directory made inside DIR, and moved into DIR only once the whole set is
// complete, the one named last. Until then DIR keeps what it had; a set that is not
// committed removes only what it made (its members, its private directory, and the
// directories it created for DIR). Several sets on one DIR do not meet: the last to commit
// wins, and each committed set has every member in place.
class OutputDirectory {
 public:
  OutputDirectory() = default;
  ~OutputDirectory();
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;

  // Creates DIR (and its missing parents) when missing, and the private directory in it.
  bool open(const std::string& dir, std::string* error);
  const std::string& path() const { return path_; }

  // Makes ready to move: every name the members take in DIR must be free or a regular file
  // (whose owner, group and permission bits the member takes), and every member goes to the disk.
  // Fails, the set discarded, when a name is taken by anything else or a stop was requested.
  bool prepare(std::string* error);
  // Prepares the set if it is not yet, then moves every committed member into DIR,
  // replacing same-named regular files, `last` after all the others.
  bool commit(const std::string& last, std::string* error);
  void discard();

 private:
  friend class OutputFile;
  bool fail(const std::string& path, const std::string& reason, std::string* error);
  bool move_members(const std::string& last, std::string* error);
  bool replaceable(const std::string& name, const struct stat& there) const;
  bool moved_out_replaceable(const std::string& name) const;
  bool link_replaced(const std::string& name);
  void keep(const std::string& path);
  std::string kept_text() const;
  void remove_private_directory();

  std::string path_;
  std::vector<std::string> created_dirs_;  // innermost first
  std::vector<std::uint64_t> leftovers_;   // entries for remove_unfinished_outputs
  int dir_fd_ = -1;
  int private_fd_ = -1;
  std::string private_name_;
  std::uint64_t private_entry_ = 0;  // its entry for remove_unfinished_outputs
  std::set<std::string> kept_;       // files of DIR in it that could not be put back
  // Where a plain rename's replaced files are linked first, in the private directory. No member
  // of a set has this name.
  static constexpr const char* kReplaced = ".replaced";
  int replaced_fd_ = -1;
  std::vector<std::string> linked_;   // the files of DIR linked there
  std::vector<std::string> members_;  // committed, in order
  std::vector<std::string> made_;     // every member file created in the private directory
  std::map<std::string, OutputTarget::Identity> replaced_;  // the files in DIR prepare found
  bool prepared_ = false;
};

}  // namespace vortex::exporting
