/*
 * Turns option text into values and examines output paths before the run writes to them. The two
 * families return optionals of opposite sense: an empty result from a parse function means the
 * text was refused, while an empty result from a check function means no problem was found. Plain
 * numbers go through parse_digits, whereas scene names and moments are left to the demo and
 * services code. output_collision looks at the options as a whole and compares outputs by keys
 * that stand for the file behind each path.
 */
#include "app/option_values.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <vector>

#include "demo/sequence.h"
#include "export/output_file.h"
#include "services/moment.h"

namespace vortex::app {

namespace {

namespace fs = std::filesystem;

// A whole decimal number made of digits only (no sign, no spaces), which fits T.
template <typename T>
std::optional<T> parse_digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars alone would take a leading minus for a signed T, so the characters are tested
  // first: "-5" fails here, while "007" passes and gives 7.
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for T passes the digit loop but sets ec, so 99999999999 is refused for a
  // 32-bit int instead of being cut short.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> parse_in_range(std::string_view text, int low, int high) {
  const std::optional<int> value = parse_digits<int>(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

bool writable_directory(const fs::path& dir) {
  std::error_code ec;
  // Making an entry in a directory takes both write and search permission, hence the two flags.
  return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// The directory a new entry at path would be created in.
fs::path parent_of(const fs::path& path) {
  const fs::path parent = path.parent_path();
  // A bare name such as "a.gif" has an empty parent, which stands for the current directory.
  return parent.empty() ? fs::path(".") : parent;
}

std::string quoted(std::string_view option, const std::string& path) {
  return std::string(option) + ": '" + path + "'";
}

// The problem of path in this program's words: reason goes on from the path ("is a
// directory"), or stands apart (another path it names, "'DIR' does not exist", or a system
// error, "Permission denied").
std::string about(std::string_view option, const std::string& path, const std::string& reason) {
  // The first character decides: "--gif: 'a' is a directory" against "--gif: 'a': Permission
  // denied".
  const bool goes_on = !reason.empty() && reason[0] >= 'a' && reason[0] <= 'z';
  return quoted(option, path) + (goes_on ? " " : ": ") + reason;
}

// Why no new entry can be made in parent, the directory of path.
std::optional<std::string> check_parent(std::string_view option, const std::string& path,
                                        const fs::path& parent) {
  std::error_code ec;
  const std::string where = quoted(option, path) + ": '" + parent.string() + "'";
  // The order picks the most exact words, because the two later tests fail for a missing parent as
  // well.
  if (!fs::exists(parent, ec)) return where + " does not exist";
  if (!fs::is_directory(parent, ec)) return where + " is not a directory";
  if (!writable_directory(parent)) return where + " is not writable";
  return std::nullopt;
}

// What two names of one output have in common: the file's identity where it can be found,
// else the path made absolute and plain. Empty for a character device named by its path
// (/dev/null), which takes any number of outputs.
std::string output_key(const std::string& path) {
  exporting::OutputTarget target;
  std::string reason;
  if (exporting::find_output_target(path, &target, &reason)) {
    // output_collision skips an empty key, so such a device never counts as one file named twice.
    if (target.kind == exporting::OutputTarget::Kind::stream && S_ISCHR(target.mode)) return "";
    const auto& id = target.identity;
    return "file " + std::to_string(id.dev) + ":" + std::to_string(id.ino) + "/" + id.name;
  }
  std::error_code ec;
  // weakly_canonical resolves the part of the path that exists and tidies the rest, so a file yet
  // to be made gets a key too. The "path " and "file " prefixes keep the two forms from ever being
  // equal.
  return "path " + fs::weakly_canonical(fs::absolute(path, ec), ec).string();
}

// The same for a directory.
std::string directory_key(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a directory and a link to it get the same key.
  if (::stat(path.c_str(), &st) == 0) {
    return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/";
  }
  std::error_code ec;
  return "path " + fs::weakly_canonical(fs::absolute(path, ec), ec).string();
}

// Whether name is one the frame set writes: its list, or a picture tick-NNNNNN.png.
bool frame_set_name(const std::string& name) {
  if (name == "frames.txt") return true;
  constexpr std::string_view kStart = "tick-", kEnd = ".png";
  // Needs at least six digits: "tick-000123.png" has the 15 characters required, "tick-123.png"
  // only 12, and "tick-1234567.png" passes too. The length test comes first so that the start and
  // the end cannot overlap.
  if (name.size() < kStart.size() + 6 + kEnd.size() || name.rfind(kStart, 0) != 0 ||
      name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
    return false;
  }
  for (std::size_t i = kStart.size(); i < name.size() - kEnd.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> output_collision(const Options& o) {
  struct Output {
    std::string option;
    std::string path;
    std::string key;
  };
  std::vector<Output> outputs;
  // The trace goes in first, so in any clash it is the earlier output, outputs[j], which is where
  // the loop below looks for it to choose the wording.
  if (o.trace) outputs.push_back({"--trace", "-", output_key("-")});
  for (const PngSnapshot& shot : o.png_at) {
    outputs.push_back({"--png-at", shot.file, output_key(shot.file)});
  }
  if (!o.gif.empty()) outputs.push_back({"--gif", o.gif, output_key(o.gif)});
  if (!o.video.empty()) outputs.push_back({"--video", o.video, output_key(o.video)});
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      // Each pair is compared once, the later output against those before it, and the first clash
      // found is the one reported.
      if (outputs[i].key.empty() || outputs[i].key != outputs[j].key) continue;
      const std::string here = quoted(outputs[i].option, outputs[i].path);
      if (outputs[j].option == "--trace") {
        return here + " is the standard output, where the trace goes";
      }
      return here + " is the same file as " + outputs[j].option + " '" + outputs[j].path + "'";
    }
  }
  if (o.frames.empty()) return std::nullopt;
  const std::string frames = directory_key(o.frames);
  for (const Output& out : outputs) {
    if (out.option == "--trace") continue;
    exporting::OutputTarget target;
    std::string reason;
    const bool found = exporting::find_output_target(out.path, &target, &reason);
    // A target found to be of another kind than replace cannot clash with a picture's name and is
    // passed over. Where no target is found, the path is judged as it was typed.
    if (found && target.kind != exporting::OutputTarget::Kind::replace) continue;
    const fs::path file = found ? fs::path(target.resolved()) : fs::path(out.path);
    // Both name and directory must match: with --frames out, a picture sent to out/tick-000010.png
    // clashes, but the same name in another directory does not.
    if (frame_set_name(file.filename().string()) &&
        directory_key(parent_of(file).string()) == frames) {
      return quoted(out.option, out.path) + " is a file of the frame set --frames '" + o.frames +
             "' writes";
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parse_tick(std::string_view text) {
  return parse_digits<std::uint64_t>(text);
}

std::optional<int> parse_scale(std::string_view text) {
  return parse_in_range(text, 1, kMaxScale);
}

std::optional<platform::PixelAspect> parse_aspect(std::string_view text) {
  if (text == "square") return platform::PixelAspect::square;
  if (text == "4:3") return platform::PixelAspect::four_by_three;
  return std::nullopt;
}

std::optional<std::pair<int, int>> parse_shot_size(std::string_view text) {
  // Only the first x splits the text, so "640x480x2" leaves "480x2" as the height, which
  // parse_digits refuses.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = parse_in_range(text.substr(0, x), 1, kMaxShotSide);
  const std::optional<int> height = parse_in_range(text.substr(x + 1), 1, kMaxShotSide);
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

std::optional<int> parse_video_fps(std::string_view text) {
  return parse_in_range(text, 1, kMaxVideoFps);
}

// Differs from parse_shot_size only in its bounds: "1x1" passes there and is refused here.
std::optional<std::pair<int, int>> parse_export_size(std::string_view text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = parse_in_range(text.substr(0, x), 2, kMaxExportSide);
  const std::optional<int> height = parse_in_range(text.substr(x + 1), 2, kMaxExportSide);
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

std::optional<int> parse_scene(std::string_view text) {
  // A number outside the range is not refused at once but goes on to be looked up as a name.
  if (const std::optional<int> number = parse_in_range(text, 1, demo::kSceneCount)) return number;
  return demo::scene_number(text);
}

std::optional<demo::SeekTarget> parse_start_at(std::string_view text) {
  // The scene is tried first, so a bare "3" means scene 3, and tick 3 has to be written "tick:3".
  // A target with scene 0 is one given by its tick, which target_tick relies on.
  if (const std::optional<int> scene = parse_scene(text)) return demo::SeekTarget{0, *scene};
  const std::optional<std::uint64_t> tick = services::parse_moment(text);
  if (!tick || *tick >= demo::kRunTicks) return std::nullopt;
  return demo::SeekTarget{*tick, 0};
}

std::optional<demo::SeekTarget> parse_end_at(std::string_view text) {
  if (const std::optional<int> scene = parse_scene(text)) return demo::SeekTarget{0, *scene};
  const std::optional<std::uint64_t> tick = services::parse_moment(text);
  // This test is > where parse_start_at has >=, so "tick:1887" is refused as a start but accepted
  // as an end.
  if (!tick || *tick > demo::kRunTicks) return std::nullopt;
  return demo::SeekTarget{*tick, 0};
}

std::uint64_t target_tick(const demo::SeekTarget& target) {
  // Scenes count from 1 and the table from 0, so scene 1 reads element 0; a scene beyond the
  // table's length must not reach this line.
  if (target.scene > 0) return demo::kSceneStartTicks[static_cast<std::size_t>(target.scene - 1)];
  return target.tick;
}

std::optional<std::uint32_t> parse_window_id(std::string_view text) {
  int base = 10;
  // A bare "0x" is too short for this branch; it is read as decimal, where parsing stops at the x
  // and the text is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  // Tested after the prefix is gone, so "0x-1" is refused just as "-1" is.
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  std::uint32_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, base);
  // "0x100000000" needs 33 bits, which from_chars reports through ec instead of dropping the top
  // bit. Zero is refused because no window has that id.
  if (ec != std::errc() || end != text.data() + text.size() || id == 0) return std::nullopt;
  return id;
}

std::optional<std::string> check_output_file(std::string_view option, const std::string& path,
                                             exporting::HeldTargetPtr* held) {
  if (path.empty()) return std::string(option) + ": the file name is empty";
  std::string reason;
  exporting::HeldTargetPtr found = exporting::HeldTarget::hold(path, &reason);
  // On a problem *held keeps what it had; it is replaced only on success.
  if (!found) return about(option, path, reason);
  if (held != nullptr) *held = std::move(found);
  return std::nullopt;
}

std::optional<std::string> check_output_directory(std::string_view option,
                                                  const std::string& path) {
  std::error_code ec;
  const fs::path p(path);
  if (path.empty()) return std::string(option) + ": the directory name is empty";
  if (path == "-") {
    return quoted(option, path) +
           " names no directory: the frames cannot go to the standard "
           "output (./- is a directory of that name)";
  }
  // Comes before stat and exists, which follow symbolic links and so describe the place a link
  // leads to, not the link.
  if (const std::optional<std::string> problem = exporting::planted_link_problem(path)) {
    return about(option, path, *problem);
  }
  struct stat st {};
  // Without this test an overlong name would merely seem not to exist, and a good parent would
  // then let it pass. errno is read right after stat, before another call can change it.
  if (::stat(path.c_str(), &st) != 0 && errno == ENAMETOOLONG) {
    return quoted(option, path) + " is a name too long for its file system";
  }
  if (fs::exists(p, ec)) {
    if (!fs::is_directory(p, ec)) return quoted(option, path) + " is not a directory";
    if (!writable_directory(p)) return quoted(option, path) + " is not writable";
    return std::nullopt;
  }
  // A directory that does not exist yet is accepted as long as its parent could take it.
  if (const std::optional<std::string> problem = check_parent(option, path, parent_of(p))) {
    return problem;
  }
  return std::nullopt;
}

// Builds on check_output_directory and then refuses the one case that function lets through, a
// missing directory with a good parent. As "-" is handed on as "./-", a problem found there quotes
// that longer form.
std::optional<std::string> check_existing_directory(std::string_view option,
                                                    const std::string& path) {
  std::error_code ec;
  if (path.empty()) return std::string(option) + ": the directory name is empty";
  // "-" is a name like another here (check_output_directory takes it for the output).
  if (const std::optional<std::string> problem =
          check_output_directory(option, path == "-" ? "./-" : path)) {
    return problem;
  }
  if (!fs::is_directory(fs::path(path), ec)) return quoted(option, path) + " does not exist";
  return std::nullopt;
}

}  // namespace vortex::app
