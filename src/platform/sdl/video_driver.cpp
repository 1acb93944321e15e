/*
 * Compares driver names whole, in any letter case, and searches the requested list only for a
 * driver that draws off screen; with an empty list such a driver is refused.
 */
#include "platform/sdl/video_driver.h"

#include <cctype>

namespace vortex::platform {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool draws_off_screen(std::string_view driver) {
  return same_name(driver, "offscreen") || same_name(driver, "dummy");
}

bool driver_acceptable(std::string_view driver, std::string_view requested) {
  if (!draws_off_screen(driver)) return true;
  while (!requested.empty()) {
    const std::size_t comma = requested.find(',');
    // Without a comma the length is npos, which takes the rest, so the last name is compared
    // before the loop ends.
    if (same_name(requested.substr(0, comma), driver)) return true;
    if (comma == std::string_view::npos) break;
    requested.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace vortex::platform
