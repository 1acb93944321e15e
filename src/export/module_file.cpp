#include "export/module_file.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace vortex::exporting {
namespace {

// Closes the descriptor it holds unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

bool owned_by_trusted(const struct stat& st, uid_t user) {
  return st.st_uid == 0 || st.st_uid == user;
}

// Why no one but root and user could change what the place holds; empty when so.
std::string untrusted_because(const struct stat& st, uid_t user, bool directory) {
  if (!owned_by_trusted(st, user)) return "belongs to another user";
  const bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  // In a sticky directory others may add names but not replace ours; every name below it
  // that is used is checked for its owner in turn.
  if (others_write && !(directory && (st.st_mode & S_ISVTX) != 0)) {
    return "is writable by others";
  }
  return {};
}

bool read_at(int fd, void* into, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<char*>(into);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Whether [offset, offset + size) lies within a file of file_size bytes.
bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t file_size) {
  return offset <= file_size && size <= file_size - offset;
}

std::uint64_t align_up(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// The version the notes of one PT_NOTE segment give; empty when none is this program's note.
std::string version_in_notes(const std::vector<char>& notes, std::uint64_t alignment) {
  std::uint64_t at = 0;
  while (at + 12 <= notes.size()) {
    std::uint32_t header[3];
    std::memcpy(header, notes.data() + at, sizeof header);
    const std::uint64_t name_at = at + 12;
    const std::uint64_t desc_at = name_at + align_up(header[0], alignment);
    const std::uint64_t next = desc_at + align_up(header[1], alignment);
    if (next > notes.size() || next <= at) return {};
    if (header[2] == kModuleNoteType && header[0] == sizeof kModuleNoteName &&
        std::memcmp(notes.data() + name_at, kModuleNoteName, sizeof kModuleNoteName) == 0) {
      const char* version = notes.data() + desc_at;
      return std::string(version, ::strnlen(version, header[1]));
    }
    at = next;
  }
  return {};
}

}  // namespace

int open_trusted_file(const std::string& path, uid_t user, std::string* reason, bool* missing) {
  *missing = false;
  Descriptor dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::string walked = "/";
  for (std::size_t start = 1;;) {
    struct stat st {};
    if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0) {
      *reason = "cannot look into " + walked + ": " + std::strerror(errno);
      return -1;
    }
    if (const std::string why = untrusted_because(st, user, true); !why.empty()) {
      *reason = walked + " " + why;
      return -1;
    }
    const std::size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash - start);
    if (name.empty() || name == "." || name == "..") {
      *reason = path + " is not a plain path";
      return -1;
    }
    walked += (walked.size() > 1 ? "/" : "") + name;
    if (slash == std::string::npos) {
      // O_NONBLOCK: a FIFO planted under the name must not hold the open.
      Descriptor file(
          ::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (file.get() < 0) {
        *missing = errno == ENOENT;
        *reason = walked + ": " + std::strerror(errno);
        return -1;
      }
      if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = walked + " is not a regular file";
        return -1;
      }
      if (const std::string why = untrusted_because(st, user, false); !why.empty()) {
        *reason = walked + " " + why;
        return -1;
      }
      return file.release();
    }
    const int next =
        ::openat(dir.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      *missing = errno == ENOENT;
      *reason = walked + ": " + std::strerror(errno);
      return -1;
    }
    dir.reset(next);
    start = slash + 1;
  }
}

// Set by the linker: the first byte of the program's first loaded segment, its ELF header.
extern "C" const ElfW(Ehdr) __ehdr_start;  // NOLINT(bugprone-reserved-identifier)

const ElfW(Ehdr) & program_elf_header() {
  return __ehdr_start;
}

bool check_module(int fd, const ElfW(Ehdr) & own, const std::string& version, std::string* reason) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  unsigned char ident[EI_NIDENT] = {};
  if (!read_at(fd, ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
    *reason = "is not a module (no ELF header)";
    return false;
  }
  // The class and byte order decide how the rest reads: compared before anything else is.
  if (ident[EI_CLASS] != own.e_ident[EI_CLASS] || ident[EI_DATA] != own.e_ident[EI_DATA]) {
    *reason = "is built for another kind of machine (its word size or byte order)";
    return false;
  }
  ElfW(Ehdr) header{};
  if (!read_at(fd, &header, sizeof header, 0)) {
    *reason = "is incomplete (" + std::to_string(file_size) + " bytes, shorter than its header)";
    return false;
  }
  if (header.e_machine != own.e_machine) {
    *reason = "is built for another kind of machine (ELF machine " +
              std::to_string(header.e_machine) + ", not " + std::to_string(own.e_machine) + ")";
    return false;
  }
  if (header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr))) {
    *reason = "is not a shared module";
    return false;
  }
  // Every part the headers place in the file must be there: a cut-off file would fault as
  // its pages are touched.
  std::uint64_t needed =
      std::uint64_t{header.e_phoff} + std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
  if (header.e_shoff != 0) {
    needed = std::max(
        needed, std::uint64_t{header.e_shoff} + std::uint64_t{header.e_shnum} * header.e_shentsize);
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  const bool table_read =
      inside(header.e_phoff, segments.size() * sizeof(ElfW(Phdr)), file_size) &&
      read_at(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), header.e_phoff);
  for (const ElfW(Phdr) & segment : segments) {
    if (!table_read) break;
    needed = std::max(needed, std::uint64_t{segment.p_offset} + segment.p_filesz);
  }
  if (!table_read || needed > file_size) {
    *reason = "is incomplete (" + std::to_string(file_size) + " bytes of the " +
              std::to_string(needed) + " its headers describe)";
    return false;
  }
  std::string found;
  for (const ElfW(Phdr) & segment : segments) {
    if (segment.p_type != PT_NOTE || !found.empty()) continue;
    std::vector<char> notes(segment.p_filesz);
    if (!read_at(fd, notes.data(), notes.size(), segment.p_offset)) continue;
    found = version_in_notes(notes, segment.p_align == 8 ? 8 : 4);
  }
  if (found != version) {
    *reason = found.empty() ? "is not a module of vortex " + version
                            : "is the module of vortex " + found + ", not of " + version;
    return false;
  }
  return true;
}

}  // namespace vortex::exporting
