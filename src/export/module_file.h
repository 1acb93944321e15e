// A code module found, opened and checked before any of its code runs: the file and every
// directory above it owned by root or the user and open to no one else's writing (a sticky
// directory, like /tmp, lets others write only names of their own, and those are refused),
// then its ELF headers read through the open descriptor: the program's own class, byte order
// and machine, every part the headers describe inside the file, and a version note naming
// this program's version. Only the descriptor checked is then loaded.
#pragma once

#include <link.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vortex::exporting {

// The note a module carries, in a section of its own: name "vortex", this type, and the
// version as a text of at most kModuleVersionSize - 1 characters.
inline constexpr char kModuleNoteName[] = "vortex";
inline constexpr std::uint32_t kModuleNoteType = 0x766d6f64;  // "vmod"
inline constexpr std::size_t kModuleVersionSize = 16;

struct ModuleVersionNote {
  std::uint32_t name_size;
  std::uint32_t desc_size;
  std::uint32_t type;
  char name[8];
  char version[kModuleVersionSize];
};

// The note for version, as a module's source defines it.
constexpr ModuleVersionNote module_version_note(std::string_view version) {
  ModuleVersionNote note{sizeof kModuleNoteName, kModuleVersionSize, kModuleNoteType, {}, {}};
  for (std::size_t i = 0; i < sizeof kModuleNoteName; ++i) note.name[i] = kModuleNoteName[i];
  for (std::size_t i = 0; i < version.size() && i + 1 < kModuleVersionSize; ++i) {
    note.version[i] = version[i];
  }
  return note;
}

// Defines, in a module's source, the note of its version that the program checks.
#define VORTEX_MODULE_VERSION_NOTE(version)                                                \
  [[gnu::used, gnu::section(".note.vortex.version"),                                       \
    gnu::aligned(                                                                          \
        4)]] static constexpr ::vortex::exporting::ModuleVersionNote vortex_version_note = \
      ::vortex::exporting::module_version_note(version)

// Opens the file at path (absolute) for reading, walking down from the root without following
// a link that was not resolved first; -1 with the reason when a place on the way, or the
// file, could be changed by someone other than root and user. *missing tells the file (or a
// directory above it) does not exist.
int open_trusted_file(const std::string& path, uid_t user, std::string* reason, bool* missing);

// The running program's own ELF header, as it lies in memory.
const ElfW(Ehdr) & program_elf_header();

// Whether the file open as fd is a whole module for a program whose ELF header is own, of the
// given version; the reason when it is not.
bool check_module(int fd, const ElfW(Ehdr) & own, const std::string& version, std::string* reason);

}  // namespace vortex::exporting
