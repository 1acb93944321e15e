// What the person watching does with the keys, in the window and in the page alike: the keys
// that seek and step, and the status the host shows ("torus 0:31 (paused)"). These are the
// host's keys: they never reach the demo, which reads only Escape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "demo/checkpoint.h"
#include "demo/seek.h"
#include "platform/pc_keyboard.h"

namespace vortex::platform {

// The seek a key asks for: Left and Right 5 s back and forward, Page Up and Page Down the
// previous and next scene, Home the start; while paused, '.' and ',' one tick forward and
// back. None for every other key, and for these with Ctrl or Alt held (the page's browser
// keeps Alt+Left for itself).
std::optional<demo::SeekRequest> seek_key(PcKey key, bool paused, bool ctrl_or_alt);

// "torus 0:31", with " (paused)" while paused: the scene in progress at tick and the time.
std::string watch_status(const demo::Timeline& timeline, std::uint64_t tick, bool paused);

// The window's title: "vortex — torus 0:31 (paused)".
std::string window_title(const demo::Timeline& timeline, std::uint64_t tick, bool paused);

}  // namespace vortex::platform
