// The checks behind each option value: pure functions from text to value or to a problem.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/options.h"

namespace vortex::app {

inline constexpr int kMaxScale = 64;
inline constexpr int kMaxShotSide = 16384;
inline constexpr int kMaxVideoFps = 240;
inline constexpr int kMaxExportSide = 8192;

// A tick of the virtual clock: a whole decimal number >= 0.
std::optional<std::uint64_t> parse_tick(std::string_view text);
// A window scale: a whole number from 1 to kMaxScale.
std::optional<int> parse_scale(std::string_view text);
std::optional<platform::PixelAspect> parse_aspect(std::string_view text);
// WxH (or WXH), each side a whole number from 1 to kMaxShotSide.
std::optional<std::pair<int, int>> parse_shot_size(std::string_view text);
// --video-fps: a whole number from 1 to kMaxVideoFps.
std::optional<int> parse_video_fps(std::string_view text);
// --export-size: WxH (or WXH), each side a whole number from 2 to kMaxExportSide.
std::optional<std::pair<int, int>> parse_export_size(std::string_view text);
// A scene 1 to 8, by number or by name.
std::optional<int> parse_scene(std::string_view text);
// Where --start-at starts: a scene (its start), or a moment "M:SS.s" or "tick:N" before the
// end of the run (the tick in progress then).
std::optional<demo::SeekTarget> parse_start_at(std::string_view text);
// --end-at: the same forms, a moment up to the end of the run (tick 1887) included.
std::optional<demo::SeekTarget> parse_end_at(std::string_view text);
// The tick a target names: a scene's start, or the tick itself.
std::uint64_t target_tick(const demo::SeekTarget& target);

// An X window id: a whole number from 1 to 0xffffffff, decimal or hexadecimal after 0x, as
// the X screensaver and xwininfo write them.
std::optional<std::uint32_t> parse_window_id(std::string_view text);

// Why a file cannot be written by the run (a directory, a missing or unwritable parent);
// empty when it can, and then what was found is held in *held (when not null) for the export.
// Nothing is created.
std::optional<std::string> check_output_file(std::string_view option, const std::string& path,
                                             exporting::HeldTargetPtr* held = nullptr);
// Why DIR cannot receive the run's files: it exists and is no writable directory, or it does
// not exist and its parent is no writable directory. Nothing is created.
std::optional<std::string> check_output_directory(std::string_view option, const std::string& path);

// Why DIR cannot receive F12's screenshots: it is no existing writable directory.
std::optional<std::string> check_existing_directory(std::string_view option,
                                                    const std::string& path);

// Why the outputs of o would meet: two of them one file (whatever the paths that name it; the
// trace's is the standard output), or a single file under a name the frame set in --frames
// uses (its list or a picture). A character device named by its path (/dev/null) takes any
// number; the standard output takes one, whatever it is.
std::optional<std::string> output_collision(const Options& o);

}  // namespace vortex::app
