// The one way this program writes a file, whatever the export.
//
// What a path names decides how it is written:
// - no file, or a regular file: the output is put together in a temporary of its own in the
//   same directory (anonymous where the file system allows, else under an unpredictable name
//   created exclusively), flushed to the disk, and renamed over the name only when complete.
//   A file that was there keeps its permission bits (and, where the user may, its owner);
//   until the rename it stays as it was. The name is taken only while it is still free, or
//   still holds that file or another of this user's (another run's): the rename is an
//   exchange, undone if what it moved out is not what was looked at.
// - a symbolic link: the file it points to is the target, and the link stays. A link planted
//   in a shared sticky directory by someone else is refused, as the kernel refuses to follow
//   one there.
// - a character device, a FIFO or a socket: the output is written straight into it, without
//   temporary or rename; such a node is never replaced by a file.
// - "-", and /dev/stdout or /dev/fd/N: the standard output, or descriptor N, written straight.
// Nothing it did not create is ever opened for writing (apart from the node named), followed
// or removed. A write that fails is an error of the output; a stop requested by a signal while
// it writes or before it commits ends the output unfinished (services/stop_request.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vortex::exporting {

// Where an output goes, found by looking, before anything is written.
struct OutputTarget {
  enum class Kind {
    replace,     // a regular file or none: temporary, then rename
    stream,      // a character device, FIFO or socket: written straight into
    descriptor,  // the standard output ("-") or another open descriptor of the program
  };
  Kind kind = Kind::replace;
  std::string dir;      // replace: the directory of the file, links followed
  std::string name;     // replace: its name in dir; stream: the path of the node
  int fd = -1;          // descriptor: its number
  bool exists = false;  // a file or node is there now
  mode_t mode = 0;      // and its type and permission bits
  uid_t uid = 0;
  gid_t gid = 0;

  // What two outputs that are one file have in common: the device and inode of the file,
  // or of its directory with the name for a file still to be made.
  struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;  // empty for an existing file
    bool operator==(const Identity&) const = default;
  };
  Identity identity;
  Identity dir_identity;  // replace: the directory's (name empty)

  // The path as it will be written to (dir/name, the node, or "-").
  std::string resolved() const;
};

// Finds what path names, following links as described above. False with the reason (an
// errno text, or a plain phrase) when it cannot be an output: a directory, a block device, a
// loop of links, a missing directory, a name too long.
bool find_output_target(const std::string& path, OutputTarget* target, std::string* reason);

// Why this user cannot write the target, or replace the file there, or nullopt: an existing
// file that is not writable, a directory that is not, another user's file in a sticky
// directory.
std::optional<std::string> output_target_problem(const OutputTarget& target);

// Whether path is a link someone else planted in a shared sticky directory, which is never
// followed: the reason, or nullopt.
std::optional<std::string> planted_link_problem(const std::string& path);

// An output's target found once, before the run, and held by descriptor until the output is in
// place: the directory of a file to replace (and the file there, if there was one), or the
// node written straight. What the path comes to name in the meantime changes nothing about
// where the output goes: a name that something else took during the run (another user's FIFO,
// socket, file or link) is found when the output is put in place, and the output fails,
// neither written into it nor handed over.
class HeldTarget {
 public:
  // Finds and checks path (find_output_target, output_target_problem) and holds what it
  // found: null, with the reason, when it cannot be an output.
  static std::shared_ptr<const HeldTarget> hold(const std::string& path, std::string* reason);
  ~HeldTarget();
  HeldTarget(const HeldTarget&) = delete;
  HeldTarget& operator=(const HeldTarget&) = delete;

  const std::string& path() const { return path_; }  // as given
  const OutputTarget& target() const { return target_; }
  int dir_fd() const { return dir_fd_; }    // replace: the directory
  int node_fd() const { return node_fd_; }  // replace: the file that was there; stream: the node

 private:
  HeldTarget() = default;
  std::string path_;
  OutputTarget target_;
  int dir_fd_ = -1;
  int node_fd_ = -1;  // O_PATH: it names the inode and grants nothing
};

using HeldTargetPtr = std::shared_ptr<const HeldTarget>;

// Removes what the unfinished outputs of the process made under a name (temporaries with a
// name, frame sets' private directories, the directories made for them), for an end that
// cannot unwind first: the stop watchdog's. Safe from any thread.
void remove_unfinished_outputs() noexcept;

class OutputDirectory;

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

  // Starts the output path names (see above). With Existing::keep, commit never replaces a
  // file: it fails with EEXIST instead, and nothing appears.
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
  // (whose permission bits the member takes), and every member goes to the disk. Fails, the
  // set discarded, when a name is taken by anything else or a stop was requested.
  bool prepare(std::string* error);
  // Prepares the set if it is not yet, then moves every committed member into DIR,
  // replacing same-named regular files, `last` after all the others.
  bool commit(const std::string& last, std::string* error);
  void discard();

 private:
  friend class OutputFile;
  bool fail(const std::string& path, const std::string& reason, std::string* error);
  bool move_members(const std::string& last, std::string* error);
  void remove_private_directory();

  std::string path_;
  std::vector<std::string> created_dirs_;  // innermost first
  std::vector<std::uint64_t> leftovers_;   // entries for remove_unfinished_outputs
  int dir_fd_ = -1;
  int private_fd_ = -1;
  std::string private_name_;
  std::vector<std::string> members_;  // committed, in order
  std::vector<std::string> made_;     // every member file created in the private directory
  std::map<std::string, OutputTarget::Identity> replaced_;  // the files in DIR prepare found
  bool prepared_ = false;
};

}  // namespace vortex::exporting
