/*
 * Decides from the GL_RENDERER string alone, with no call into GL, whether the CPU does the
 * drawing: a search for known names anywhere in it, ignoring letter case, then one exact prefix.
 */
#include "platform/sdl/renderer_choice.h"

#include <algorithm>
#include <cctype>

namespace vortex::platform {
namespace {

bool contains_word(std::string_view text, std::string_view word) {
  const auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  return std::search(text.begin(), text.end(), word.begin(), word.end(), same) != text.end();
}

}  // namespace

bool is_software_rasterizer(std::string_view gl_renderer) {
  for (const std::string_view name :
       {"llvmpipe", "softpipe", "software rasterizer", "swrast", "gdi generic"}) {
    if (contains_word(gl_renderer, name)) return true;
  }
  // An empty or shorter string simply compares unequal.
  return gl_renderer.substr(0, 4) == "SWR ";  // OpenSWR, by its prefix only
}

}  // namespace vortex::platform
