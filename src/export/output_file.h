// The one way this program writes a file, whatever the export.
//
// What a path names decides how it is written:
// - no file, or a regular file: the output is put together in a temporary of its own in the
//   same directory (anonymous where the file system allows, else under an unpredictable name
//   created exclusively), flushed to the disk, and renamed over the name only when complete.
//   A file that was there keeps its permission bits and, as far as the user may, its owner
//   and group; until the rename it stays as it was. The name is taken only while it is still free,
//   or still holds that file or another of this user's (another run's): the rename is an exchange,
//   undone if what it moved out is not what was looked at.
// - a symbolic link: the file it points to is the target, and the link stays. A link planted
//   in a shared sticky directory by someone else is refused, as the kernel refuses to follow
//   one there.
// - a character device, a FIFO or a socket: the output is written straight into it, without
//   temporary or rename; such a node is never replaced by a file.
// - "-", and /dev/stdout or /dev/fd/N: the standard output, or descriptor N, written straight.
// Nothing it did not create is ever opened for writing (apart from the node named), followed
// or removed. A write that fails is an error of the output; a stop requested by a signal while
// it writes or before it commits ends the output unfinished (services/stop_request.h); what
// the clean-up of a stop may then remove, in each state of an output, is told in
// output_file_leftovers.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "export/output_file_set.h"
#include "export/output_file_target.h"

namespace vortex::exporting {

// Removes what the unfinished outputs of the process made under a name (temporaries with a
// name, frame sets' private directories, the directories made for them), for an end that
// cannot unwind first: the stop watchdog's. Safe from any thread.
void remove_unfinished_outputs() noexcept;

// One file being written. Use:
//   OutputFile file;
//   if (!file.open(path, &error)) ...;
//   ... write to file.stream() ...
//   if (!file.commit(&error)) ...;      // otherwise the destructor discards it
// Errors are one line: "cannot write PATH: reason".
class OutputFile {
 public:
  // What commit does when a file exists under the name at that moment.
  enum class Existing { replace, keep };

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the output path names (see above). With Existing::keep, the output takes only a
  // free name, itself, in path's directory: anything there, a link included, fails it with
  // EEXIST (name_taken()), at the open or at the commit, and nothing appears.
  bool open(const std::string& path, std::string* error, Existing existing = Existing::replace);
  // The same into a target held since it was checked.
  bool open(const HeldTargetPtr& held, std::string* error, Existing existing = Existing::replace);
  // Starts a member of a frame set, written under its own name in the set's private
  // directory; the set's commit moves it into place.
  bool open_in(OutputDirectory& set, const std::string& name, std::string* error);

  std::FILE* stream() const { return stream_; }
  // Whether the stream can seek (std::fseek): a file put together in its temporary can, a
  // node or descriptor written straight cannot. Writing after a seek overwrites in place.
  bool seekable() const;
  const std::string& path() const { return path_; }
  // Whether complete has run and commit is still to come.
  bool completed() const { return completed_; }
  // After a failed commit with Existing::keep: whether a file had taken the name.
  bool name_taken() const { return name_taken_; }

  // Completes the output: flushes it and syncs it to the disk, so that only the rename is
  // left for commit. False, with the error, when anything failed or a stop was requested;
  // the output is then discarded.
  bool complete(std::string* error);
  // Completes the output if it is not yet, then renames it into place. False, with the
  // error, when anything failed or a stop was requested; the output is then discarded.
  bool commit(std::string* error);
  // Drops an unfinished output, removing its temporary. Written bytes of a stream stay.
  void discard();

 private:
  struct Sink;
  bool start(int fd, const std::string& path, std::string* error);
  bool fail(const std::string& reason, std::string* error);
  bool name_was_taken(std::string* error);
  bool link_into_place(std::string* reason);
  bool place_on_free_name(bool* raced, std::string* reason);
  bool replace_file(const struct stat& there, bool* raced, std::string* reason);
  bool name_temporary(std::string* reason);
  void set_temporary(std::string name);
  void clear_temporary();

  std::string path_;  // as given, for messages
  HeldTargetPtr held_;
  OutputTarget target_;
  Existing existing_ = Existing::replace;
  bool name_taken_ = false;
  bool completed_ = false;
  int dir_fd_ = -1;                 // the directory the temporary lies in
  int fd_ = -1;                     // the temporary, the node, or the descriptor written straight
  std::string temporary_;           // its name in dir_fd_; empty when anonymous or written straight
  std::uint64_t leftover_ = 0;      // the temporary's entry for remove_unfinished_outputs
  bool anonymous_ = false;          // an O_TMPFILE without a name yet
  bool straight_ = false;           // written straight into target_, no rename
  OutputDirectory* set_ = nullptr;  // the frame set this is a member of
  Sink* sink_ = nullptr;
  std::FILE* stream_ = nullptr;
};

// A read-and-write scratch file without a name, for data put together before an output is
// written: beside the target when it is a file to replace (so on the same disk), otherwise
// in the temporary directory. It goes when closed. Null with the reason on failure.
std::FILE* open_scratch(const HeldTarget& held, std::string* reason);

}  // namespace vortex::exporting
