#include "platform/watching.h"

#include "demo/sequence.h"
#include "services/moment.h"

namespace vortex::platform {

namespace {

// Set-1 make codes of the keys, on the extended keys for the cursor block.
constexpr PcKey kLeft{0x4B, true};
constexpr PcKey kRight{0x4D, true};
constexpr PcKey kPageUp{0x49, true};
constexpr PcKey kPageDown{0x51, true};
constexpr PcKey kHome{0x47, true};
constexpr PcKey kPeriod{0x34, false};
constexpr PcKey kComma{0x33, false};

}  // namespace

std::optional<demo::SeekRequest> seek_key(PcKey key, bool paused, bool ctrl_or_alt) {
  using demo::Command;
  if (ctrl_or_alt) return std::nullopt;
  if (key == kLeft) return demo::SeekRequest{Command::back};
  if (key == kRight) return demo::SeekRequest{Command::forward};
  if (key == kPageUp) return demo::SeekRequest{Command::previous_scene};
  if (key == kPageDown) return demo::SeekRequest{Command::next_scene};
  if (key == kHome) return demo::SeekRequest{Command::start};
  if (paused && key == kPeriod) return demo::SeekRequest{Command::step_forward};
  if (paused && key == kComma) return demo::SeekRequest{Command::step_back};
  return std::nullopt;
}

std::string watch_status(const demo::Timeline& timeline, std::uint64_t tick, bool paused) {
  std::string status(demo::scene_name(timeline.scene_at(tick)));
  status += ' ';
  status += services::clock_text(tick);
  if (paused) status += " (paused)";
  return status;
}

std::string window_title(const demo::Timeline& timeline, std::uint64_t tick, bool paused) {
  return "vortex \u2014 " + watch_status(timeline, tick, paused);
}

}  // namespace vortex::platform
