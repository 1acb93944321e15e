// What an output's path names, found and checked before anything is written, and held until
// the output is in place (see output_file.h for what each kind of target gets).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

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

// Whether anything has the name path, a link included (dangling or not): looked at without
// following a link at its last part.
bool name_is_taken(const std::string& path);

// Whether target is a free name in path's own directory, reached without following a link at
// path's last part.
bool is_own_free_name(const OutputTarget& target, const std::string& path);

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

}  // namespace vortex::exporting
