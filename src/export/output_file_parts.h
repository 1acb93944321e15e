// What the parts of the file writer share: the words of its messages, its unguessable names,
// and the rules it applies to what holds a name. Not for use outside src/export/output_file*.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "export/output_file_target.h"

namespace vortex::exporting::output_parts {

inline constexpr const char* kStopped = "stopped before it was complete";

std::string errno_text(int code);

// Closes fd, keeping errno as it was, and sets it to -1.
void close_quietly(int& fd);

// Letters and digits from the kernel's random source: the part of a temporary name nobody
// can guess.
std::string random_letters(std::size_t count);

// ".NAME.XXXXXXXXXXXX.tmp", NAME cut so that the whole fits any file-name limit.
std::string temporary_name(const std::string& name);

// Whether a file of owner in dir is not this user's to replace: in a sticky directory, one
// of another user's, unless this user owns the directory and nobody else may write there. The
// sticky bit's rule, and for root too the kernel's for files in shared directories
// (protected_regular), which no capability lifts.
bool foreign_in_sticky(uid_t owner, const struct stat& dir);

// Gives the file at dir_fd/name (dir_fd itself when name is empty) the owner and group of the
// file it replaces, or the group alone where this user may not give the owner: as much as the
// user may.
void take_owner_of(int dir_fd, const std::string& name, const struct stat& replaced);

// Whether the descriptor is open on the inode identity names.
bool same_inode(int fd, const OutputTarget::Identity& identity);

// What took a name during the run, in a few words: "another user's FIFO took its name ...".
std::string taken_reason(const struct stat& st);

}  // namespace vortex::exporting::output_parts
