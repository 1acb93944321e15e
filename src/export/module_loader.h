// The program's modules: parts built apart because of the libraries they alone link (the video
// export and FFmpeg's, the window and SDL's), loaded only when a run uses them. Each is found
// in one place, checked (module_file.h), loaded once and never unloaded; its references to the
// program's own functions resolve against the program's dynamic symbol table.
#pragma once

#include <string>
#include <string_view>

namespace vortex::exporting {

// The one place a module is loaded from: in the build tree (build_dir, canonical, set when
// the program is built), beside the program there; elsewhere, where an install puts it,
// module_dir_from_bin from the program's directory. Never the working directory, never beside
// an installed program. Empty when there is none.
std::string module_path(std::string_view file, const std::string& program_dir,
                        const std::string& build_dir, const std::string& module_dir_from_bin);

// The function named entry of the module file (a name such as "vortex-video.so"), the module
// found by module_path for the running program, checked and loaded the first time it is asked
// for; every later call gives the first one's outcome. Null with the reason, in one line, when
// it cannot be loaded or has no such function.
void* load_module_entry(const char* file, const char* entry, std::string* reason);

}  // namespace vortex::exporting
