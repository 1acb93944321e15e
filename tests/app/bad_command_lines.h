// Every malformed command line, by kind, and what the one line refusing it must say. The
// parser's tests give each to parse_options, the program's tests the first of each kind to the
// built program; both then expect status 2, that one line, and nothing made on the disk.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vortex::app::testing {

// Pairs command lines with the text their refusal must contain, and supplies the directory tree
// and text helpers that turn such a pair into a runnable case. The table is grouped by kind, and a
// flat list is copied out of it for callers that want no grouping. A caller runs make_paths on an
// existing scratch directory first, takes a listing with entries_of, and passes each argument and
// each expected text through with_dir, so that both name the same real paths. A listing taken
// after a run must equal the first. unlock_paths comes last, once no case needs the locked
// directory any more.
struct BadCommandLine {
  // Each element reaches the program as one argument with no shell in between, so an empty string
  // is a real, empty argument: "--gif" followed by "" names a file with an empty name, while
  // "--gif" alone names none.
  std::vector<std::string> args;  // "@" stands for a scratch directory set up by make_paths
  // The program's test looks for this anywhere in stderr, so a fragment of the line is enough. It
  // holds the text as printed, with control characters already escaped: the argument made of 1, a
  // newline and 2 is expected back with a backslash and the letter n in the middle.
  std::string problem;            // what the line must say, "@" as in args
  // False when a case leaves it out of its braces. The program's test copies it into ChildSetup,
  // and spawn then drops to user 65534, but only when the effective user is root. Another user is
  // already bound by the mode bits that make_paths sets.
  bool as_nobody = false;         // refused for lack of permission, which root does not lack
};

// The cases of one kind of mistake: the parser's tests give every case, the program's tests
// the first of each kind (the program refuses them all through the one parser).
struct BadCommandLineKind {
  // Only a label: the program's test prints it in front of the expected text when the exit status
  // is wrong, and bad_command_lines leaves it out.
  std::string kind;
  // Must not be empty, since the program's test calls front() on it, which is undefined for an
  // empty vector. The order matters too: putting another case first changes which one is run
  // against the built program, and under which user if as_nobody differs.
  std::vector<BadCommandLine> lines;
};

// What --start-at says of a value that names no scene and no moment.
inline std::string not_a_start(const std::string& value) {
  // The value is inserted as given, with no escaping done here. A case whose argument holds a
  // control character must therefore pass the printed form: the argument that starts with a raw
  // escape byte passes a backslash followed by x1b instead.
  return "--start-at: '" + value +
         "' is not a scene number 1-8, a scene name (opening, spiral, torus, face, sweeps, "
         "bath, particles, finale), a moment M:SS.s or tick:N";
}

// What --start-at says of a moment at or after the end of the run (tick 1887).
// (It begins 1887 * 65536 / 1193182 = 103.6442319... s into the demo.)
inline std::string past_the_end(const std::string& value) {
  // The time in the text is rounded to the nearest microsecond, which here is upward:
  // 103.644231978... s becomes 1:43.644232. A value a little below the printed time can therefore
  // still be past the end. 1:43.644231979 is such a case, being the first whole nanosecond at or
  // after the start of tick 1887.
  return "--start-at: '" + value +
         "' is past the end of the demo (tick 1887, at 1:43.644232 to the microsecond)";
}

// The cases count on the tree from make_paths and on nothing else being there: "@/missing" has to
// stay absent for the texts that say it does not exist, and "@/a_file" has to stay a plain file.
// Since the program's test runs its cases one after another in the same directory, a case that
// left something behind would also disturb those after it.
inline const std::vector<BadCommandLineKind>& bad_command_line_kinds() {
  // Some of the numbers sit just past a limit: 18446744073709551616 is 2^64, one more than a
  // 64-bit count can hold, and 640x13000 is 2 times 320 by 65 times 200, one over the 64 allowed.
  // Ticks in the expected texts follow from the timer's rate: 0:10 is 10 * 1193182 / 65536 =
  // 182.06, so tick 182. One control character case is split into two literals because a hex
  // escape takes in every hex digit after it, and the 31 that follows would become part of the
  // byte.
  static const std::vector<BadCommandLineKind> kinds = {
      {"Options and arguments that do not exist.",
       {
           {{"--bogus"}, "unknown option '--bogus'"},
           {{"-q"}, "unknown option '-q'"},
           {{"stray"}, "unexpected argument 'stray'"},
           {{"--", "stray"}, "unexpected argument 'stray'"},
           {{"--scale", "2", "3"}, "unexpected argument '3'"},
           {{"--png-at", "10", "@/a.png", "@/b.png"}, "unexpected argument '@/b.png'"},
       }},
      {"Values left out: at the end, before another option, or empty.",
       {
           {{"--scale"}, "--scale needs N"},
           {{"--aspect"}, "--aspect needs square|4:3"},
           {{"--shot-size"}, "--shot-size needs WxH"},
           {{"--start-at"}, "--start-at needs SCENE"},
           {{"--png-at"}, "--png-at needs T FILE"},
           {{"--png-at", "3"}, "--png-at needs T FILE"},
           {{"--gif"}, "--gif needs FILE"},
           {{"--frames"}, "--frames needs DIR"},
           {{"--gif", "--trace"}, "--gif needs FILE"},
           {{"--frames", "--headless"}, "--frames needs DIR"},
           {{"--png-at", "3", "--headless"}, "--png-at needs T FILE"},
           {{"--gif="}, "--gif needs FILE"},
           {{"--gif", ""}, "--gif: the file name is empty"},
           {{"--png-at", "3", ""}, "--png-at: the file name is empty"},
           {{"--frames", ""}, "--frames: the directory name is empty"},
           {{"--scale", ""}, "--scale: '' is not a whole number from 1 to 64"},
           {{"--aspect", ""}, "--aspect: '' is neither square nor 4:3"},
           {{"--shot-size", ""}, "--shot-size: '' is not a size WxH"},
       }},
      {"Numbers that are no numbers or out of range.",
       {
           {{"--scale", "big"}, "--scale: 'big' is not a whole number from 1 to 64"},
           {{"--scale", "0"}, "--scale: '0' is not a whole number from 1 to 64"},
           {{"--scale", "-2"}, "--scale: '-2' is not a whole number from 1 to 64"},
           {{"--scale", "65"}, "--scale: '65' is not a whole number from 1 to 64"},
           {{"--scale", "2.5"}, "--scale: '2.5' is not a whole number from 1 to 64"},
           {{"--png-at", "-1", "@/a.png"}, "--png-at: tick '-1' is not a whole number >= 0"},
           {{"--png-at", "1.5", "@/a.png"}, "--png-at: tick '1.5' is not a whole number >= 0"},
           {{"--png-at", "soon", "@/a.png"}, "--png-at: tick 'soon' is not a whole number >= 0"},
           {{"--png-at", "18446744073709551616", "@/a.png"},
            "--png-at: tick '18446744073709551616' is not a whole number >= 0"},
           {{"--aspect", "16:9"}, "--aspect: '16:9' is neither square nor 4:3"},
           {{"--shot-size", "1600"}, "--shot-size: '1600' is not a size WxH"},
           {{"--shot-size", "0x1200"}, "--shot-size: '0x1200' is not a size WxH"},
           {{"--shot-size", "1600x"}, "--shot-size: '1600x' is not a size WxH"},
           {{"--shot-size", "x1200"}, "--shot-size: 'x1200' is not a size WxH"},
           {{"--shot-size", "axb"}, "--shot-size: 'axb' is not a size WxH"},
           {{"--shot-size", "16385x100"}, "--shot-size: '16385x100' is not a size WxH"},
           {{"--shot-size", "1600x-1"}, "--shot-size: '1600x-1' is not a size WxH"},
       }},
      {"Speeds the clock does not run at.",
       {
           {{"--speed", "8"}, "--speed: '8' is not a number from 0.25 to 4"},
           {{"--speed", "0.2"}, "--speed: '0.2' is not a number from 0.25 to 4"},
           {{"--speed", "0"}, "--speed: '0' is not a number from 0.25 to 4"},
           {{"--speed", "-1"}, "--speed: '-1' is not a number from 0.25 to 4"},
           {{"--speed", "2x"}, "--speed: '2x' is not a number from 0.25 to 4"},
           {{"--speed", "nan"}, "--speed: 'nan' is not a number from 0.25 to 4"},
           {{"--speed", "1e0"}, "--speed: '1e0' is not a number from 0.25 to 4"},
           {{"--speed", "."}, "--speed: '.' is not a number from 0.25 to 4"},
           {{"--speed", "1.5.2"}, "--speed: '1.5.2' is not a number from 0.25 to 4"},
           {{"--speed", ""}, "--speed: '' is not a number from 0.25 to 4"},
           {{"--speed"}, "--speed needs X"},
           {{"--look", "CRT"}, "--look: 'CRT' is none of auto, crt and sharp"},
           {{"--look", ""}, "--look: '' is none of auto, crt and sharp"},
           {{"--look"}, "--look needs auto|crt|sharp"},
       }},
      {"A screenshot directory F12 cannot write into.",
       {
           {{"--screenshot-dir", "@/missing"}, "--screenshot-dir: '@/missing' does not exist"},
           {{"--screenshot-dir", "@/a_file"}, "--screenshot-dir: '@/a_file' is not a directory"},
           {{"--screenshot-dir", ""}, "--screenshot-dir: the directory name is empty"},
           {{"--screenshot-dir"}, "--screenshot-dir needs DIR"},
           {{"--screenshot-dir", "@/locked"}, "--screenshot-dir: '@/locked' is not writable", true},
       }},
      {"Sizes F12 cannot write: no whole multiple of the screen, or too large a one.",
       {
           {{"--shot-size", "1000x700"},
            "--shot-size: '1000x700' is not a whole multiple of 320x200"},
           {{"--shot-size", "1x1"}, "--shot-size: '1x1' is not a whole multiple of 320x200"},
           {{"--shot-size", "640x13000"}, "--shot-size: '640x13000' is more than 64 times 320x200"},
       }},
      {"Starting points that are no scene and no moment, or lie past the end of the run.",
       {
           {{"--start-at", ""}, not_a_start("")},
           {{"--start-at", "0"}, not_a_start("0")},
           {{"--start-at", "9"}, not_a_start("9")},
           {{"--start-at", "Spiral"}, not_a_start("Spiral")},
           {{"--start-at", "1:2.5"}, not_a_start("1:2.5")},
           {{"--start-at", "1:60"}, not_a_start("1:60")},
           {{"--start-at", "62.5"}, not_a_start("62.5")},
           {{"--start-at", "tick:"}, not_a_start("tick:")},
           {{"--start-at", "tick:-1"}, not_a_start("tick:-1")},
           {{"--start-at", "-1:00"}, not_a_start("-1:00")},
           {{"--start-at", "tick:1887"}, past_the_end("tick:1887")},
           {{"--start-at", "1:43.65"}, past_the_end("1:43.65")},
           {{"--start-at", "1:43.6443"}, past_the_end("1:43.6443")},
           {{"--start-at", "1:43.644231979"}, past_the_end("1:43.644231979")},
           {{"--start-at", "5:00"}, past_the_end("5:00")},
       }},
      {"Stretches that are none: an end not after the start or past the end of the run, an end "
       "with no export to end, and the trace, which is always of the whole run.",
       {
           {{"--gif", "@/run.gif", "--start-at", "face", "--end-at", "face"},
            "--end-at: 'face' (tick 656) is not after --start-at 'face' (tick 656)"},
           {{"--gif", "@/run.gif", "--start-at", "torus", "--end-at", "0:10"},
            "--end-at: '0:10' (tick 182) is not after --start-at 'torus' (tick 486)"},
           {{"--video", "@/run.mp4", "--end-at", "tick:0"},
            "--end-at: 'tick:0' (tick 0) is not after the start of the demo"},
           {{"--frames", "@/frames", "--end-at", "1:43.70"},
            "--end-at: '1:43.70' is past the end of the demo"},
           {{"--gif", "@/run.gif", "--end-at", "tick:1888"},
            "--end-at: 'tick:1888' is past the end of the demo"},
           {{"--gif", "@/run.gif", "--end-at", "nowhere"},
            "--end-at: 'nowhere' is not a scene number 1-8"},
           {{"--end-at", "sweeps"}, "--end-at needs --gif, --video or --frames"},
           {{"--headless", "--end-at", "sweeps"}, "--end-at needs --gif, --video or --frames"},
           {{"--png-at", "5", "@/a.png", "--end-at", "sweeps"},
            "--end-at needs --gif, --video or --frames"},
           {{"--trace", "--start-at", "torus"},
            "--trace is always of the whole run: it cannot be used with --start-at"},
           {{"--trace", "--gif", "@/run.gif", "--end-at", "bath"},
            "--trace is always of the whole run: it cannot be used with --end-at"},
       }},
      {"--loop plays on without end: nothing that covers one whole run goes with it.",
       {
           {{"--loop", "--trace"}, "--loop cannot be used with --trace"},
           {{"--headless", "--loop"}, "--loop cannot be used with --headless"},
           {{"--loop", "--gif", "@/run.gif"}, "--loop cannot be used with --gif"},
           {{"--loop", "--frames", "@/frames"}, "--loop cannot be used with --frames"},
           {{"--loop", "--png-at", "5", "@/a.png"}, "--loop cannot be used with --png-at"},
           {{"--loop", "--timing"}, "--loop cannot be used with --timing"},
       }},
      {"Output paths that cannot be written.",
       {
           {{"--gif", "@/a_directory"}, "--gif: '@/a_directory' is a directory"},
           {{"--png-at", "5", "@/a_directory"}, "--png-at: '@/a_directory' is a directory"},
           {{"--frames", "@/a_file"}, "--frames: '@/a_file' is not a directory"},
           {{"--gif", "@/missing/run.gif"},
            "--gif: '@/missing/run.gif': '@/missing' does not exist"},
           {{"--png-at", "1", "@/missing/a.png"}, "'@/missing' does not exist"},
           {{"--frames", "@/missing/frames"}, "'@/missing' does not exist"},
           {{"--gif", "@/a_file/run.gif"}, "'@/a_file' is not a directory"},
           {{"--png-at", "5", "@/a_file/a.png"}, "'@/a_file' is not a directory"},
       }},
      {"Places this user may not write to, refused for lack of permission (which root does not "
       "lack: the program's tests give these as another user).",
       {
           {{"--gif", "@/locked/run.gif"}, "'@/locked' is not writable", true},
           {{"--png-at", "1", "@/locked/a.png"}, "'@/locked' is not writable", true},
           {{"--frames", "@/locked"}, "--frames: '@/locked' is not writable", true},
           {{"--frames", "@/locked/frames"}, "'@/locked' is not writable", true},
           {{"--gif", "@/open/locked_file"},
            "--gif: '@/open/locked_file' exists and is not writable",
            true},
       }},
      {"An option of one value given twice: which one was meant is unknown.",
       {
           {{"--scale", "2", "--scale=4"}, "--scale is given more than once"},
           {{"--aspect", "square", "--aspect", "4:3"}, "--aspect is given more than once"},
           {{"--gif", "@/a.gif", "--gif", "@/b.gif"}, "--gif is given more than once"},
           {{"--frames", "@/f1", "--frames", "@/f2"}, "--frames is given more than once"},
           {{"--start-at", "2", "--start-at", "3"}, "--start-at is given more than once"},
           {{"--shot-size", "640x400", "--shot-size=960x600"},
            "--shot-size is given more than once"},
       }},
      {"Outputs that are one file, whatever names them.",
       {
           {{"--png-at", "10", "@/a.png", "--png-at", "200", "@/a.png"},
            "--png-at: '@/a.png' is the same file as --png-at '@/a.png'"},
           {{"--gif", "@/x", "--png-at", "5", "@/x"},
            "--gif: '@/x' is the same file as --png-at '@/x'"},
           {{"--png-at", "5", "@/a_file", "--gif", "@/./a_directory/../a_file"},
            "--gif: '@/./a_directory/../a_file' is the same file as --png-at '@/a_file'"},
           {{"--png-at", "5", "@/link_to_a_file", "--gif", "@/a_file"},
            "--gif: '@/a_file' is the same file as --png-at '@/link_to_a_file'"},
           {{"--png-at", "1", "-", "--png-at", "2", "/dev/stdout"},
            "--png-at: '/dev/stdout' is the same file as --png-at '-'"},
           {{"--trace", "--gif", "-"}, "--gif: '-' is the standard output, where the trace goes"},
           {{"--trace", "--png-at", "3", "/dev/fd/1"},
            "is the standard output, where the trace goes"},
       }},
      {"A single file among the files of the frame set, made or yet to be made.",
       {
           {{"--frames", "@/fr", "--gif", "@/fr/frames.txt"},
            "--gif: '@/fr/frames.txt' is a file of the frame set --frames '@/fr' writes"},
           {{"--frames", "@/fr", "--png-at", "74", "@/fr/tick-000073.png"},
            "--png-at: '@/fr/tick-000073.png' is a file of the frame set --frames '@/fr' writes"},
           {{"--frames", "@/a_directory", "--gif", "@/a_directory/../a_directory/tick-0000001.png"},
            "is a file of the frame set --frames '@/a_directory' writes"},
       }},
      {"Names that cannot be made, and the standard output as a directory.",
       {
           {{"--gif", "@/" + std::string(256, 'n')}, "is a name too long for its file system"},
           {{"--frames", "@/" + std::string(256, 'n')}, "is a name too long for its file system"},
           {{"--frames", "-"}, "--frames: '-' names no directory"},
           {{"--gif", "/dev/fd/99"}, "--gif: '/dev/fd/99' names descriptor 99, which is not open"},
       }},
      {"The video and the export size.",
       {
           {{"--video"}, "--video needs FILE"},
           {{"--video", "@/run.avi"}, "--video: '@/run.avi' does not end in .mp4, .webm or .mkv"},
           {{"--video", "-"}, "--video: the standard output needs --video-format mkv, webm or mp4"},
           {{"--video", "@/run.mp4", "--video-format", "avi"}, "--video-format: 'avi' is not mp4"},
           {{"--video", "@/a_directory"}, "--video: '@/a_directory' is a directory"},
           {{"--video", "@/missing/run.mp4"}, "'@/missing' does not exist"},
           {{"--video", "@/run.mp4", "--video-fps", "0"}, "--video-fps: '0' is not a whole number"},
           {{"--video", "@/run.mp4", "--video-fps", "241"},
            "--video-fps: '241' is not a whole number"},
           {{"--video", "@/run.mp4", "--video-fps", "2.5"},
            "--video-fps: '2.5' is not a whole number"},
           {{"--video-fps", "30"}, "--video-fps needs --video"},
           {{"--video-format", "mkv"}, "--video-format needs --video"},
           {{"--video-vfr"}, "--video-vfr needs --video"},
           {{"--video", "@/run.mp4", "--video-vfr", "--video-fps", "25"},
            "--video-vfr cannot be used with --video-fps"},
           {{"--export-size", "640x480"}, "--export-size needs --video or --gif"},
           {{"--gif", "@/run.gif", "--export-size", "640"},
            "--export-size: '640' is not a size WxH"},
           {{"--gif", "@/run.gif", "--export-size", "1x480"},
            "--export-size: '1x480' is not a size"},
           {{"--gif", "@/run.gif", "--export-size", "8194x480"},
            "--export-size: '8194x480' is not"},
           {{"--video", "@/run.mkv", "--export-size", "641x480"}, "'641x480' has an odd side"},
           {{"--loop", "--video", "@/run.mp4"}, "--loop cannot be used with --video"},
       }},
      {"Control characters in a value, shown escaped: the line stays one and steers no terminal.",
       {
           {{"--gif", "@/x\x1b]0;T\a/a.gif"}, "'@/x\\x1b]0;T\\x07' does not exist"},
           {{"--start-at", "\x1b[2J"}, not_a_start("\\x1b[2J")},
           {{"--speed", "1\n2"}, "--speed: '1\\n2' is not a number"},
           {{"--png-at", "1\r", "@/a.png"}, "--png-at: tick '1\\r' is not a whole number"},
           {{"--screenshot-dir",
             "@/\xc2\x9b"
             "31m"},
            "'@/\\u009b31m'"},
           {{"--scale", "\x7f"}, "--scale: '\\x7f'"},
       }},
      {"A bad option among good ones: nothing runs.",
       {
           {{"--headless", "--gif", "@/run.gif", "--scale", "0"}, "--scale: '0'"},
       }},
  };
  // The table is a function-local static, so references to its kinds and cases stay valid after
  // the call, as the program's test needs while it loops over them.
  return kinds;
}

// Every case of every kind, in order.
inline const std::vector<BadCommandLine>& bad_command_lines() {
  // The lambda is called on the spot, which lets a loop fill an object that is const from then on.
  // It runs once, on the first call, and later calls return the same vector.
  static const std::vector<BadCommandLine> lines = [] {
    std::vector<BadCommandLine> all;
    // This call builds the grouped table first if nothing has asked for it yet, so the result does
    // not depend on the order in which static objects are initialized.
    for (const BadCommandLineKind& kind : bad_command_line_kinds()) {
      // Copies the cases, so the flat list shares no storage with the grouped table. Two kinds of
      // two and three cases would give five entries in table order, with nothing to mark where one
      // kind ends and the next begins.
      all.insert(all.end(), kind.lines.begin(), kind.lines.end());
    }
    return all;
  }();
  return lines;
}

// The places the output path cases name: a directory, a plain file and a link to it, a
// directory nobody but its owner may write to, and a writable directory holding a read-only
// file.
inline void make_paths(const std::filesystem::path& dir) {
  // Makes one level only, so dir itself must already exist; a failure here throws.
  std::filesystem::create_directory(dir / "a_directory");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // file, so it is complete on the disk before any case names it.
  std::ofstream(dir / "a_file") << "x";
  // The target is relative and is resolved from the directory that holds the link, so the link
  // reaches the a_file beside it wherever dir lies. It throws if the name is already taken, so
  // make_paths can run only once on the same directory.
  std::filesystem::create_symlink("a_file", dir / "link_to_a_file");
  // The mode is set by a separate chmod because a new directory gets its mode through the umask.
  // 0555 takes the write bit from the owner as well, so a test run by an ordinary user is refused
  // without changing user. The read and search bits stay, which lets entries_of walk into the
  // directory.
  std::filesystem::create_directory(dir / "locked");
  ::chmod((dir / "locked").c_str(), 0555);
  // Open to everyone, so that a refusal of the file inside it can only come from that file's own
  // mode and not from its directory. chmod is needed for this, as the umask would usually take
  // away the write bit for others.
  std::filesystem::create_directory(dir / "open");
  ::chmod((dir / "open").c_str(), 0777);
  // The content has to be written before the mode becomes 0444, since afterwards an ordinary user
  // could not open the file for writing. The read-only mode does not hinder cleaning up: removing
  // a file needs write permission on its directory, which is 0777 here.
  std::ofstream(dir / "open" / "locked_file") << "x";
  ::chmod((dir / "open" / "locked_file").c_str(), 0444);
}

// Lets the scratch directory be removed again.
inline void unlock_paths(const std::filesystem::path& dir) {
  ::chmod((dir / "locked").c_str(), 0755);
}

// Works on its own copy of the text and replaces each "@", wherever it stands. With the directory
// /tmp/s, "@/a.png" becomes "/tmp/s/a.png", and a text that names two paths gets both replaced. A
// text without "@" comes back unchanged. No case can therefore use "@" as an ordinary character.
inline std::string with_dir(std::string text, const std::string& dir) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    text.replace(at, 1, dir);
    // Continues the search behind the inserted directory. Without this step a directory whose own
    // name holds an "@" would be found and replaced again without end.
    at += dir.size();
  }
  return text;
}

// Every entry under dir, to tell that nothing was made or removed.
inline std::vector<std::filesystem::path> entries_of(const std::filesystem::path& dir) {
  // The result holds full paths that start with dir, but not dir itself. Only names are collected,
  // so a file whose content or mode has changed leaves the listing equal.
  std::vector<std::filesystem::path> entries;
  // With the default options the walk lists a symbolic link as an entry but does not descend
  // through one that leads to a directory. It throws on a directory it may not read. After
  // make_paths it gives six entries: the five at the top and open/locked_file.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    entries.push_back(entry.path());
  }
  // The iterator gives entries in no specified order, so without sorting two listings of an
  // unchanged directory could compare unequal.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Shows where each argument begins and ends: "--scale" and "2" give '--scale' '2', an empty
// argument appears as a pair of quotes, and an empty list gives an empty string. Quotes inside an
// argument are not escaped, so the result is for reading and not for passing to a shell.
inline std::string joined(const std::vector<std::string>& args) {
  std::string text;
  // The text is empty only before the first argument, because even an empty argument adds its two
  // quotes. That makes the test for emptiness enough to put a space between arguments and none in
  // front.
  for (const std::string& a : args) text += (text.empty() ? "'" : " '") + a + "'";
  return text;
}

}  // namespace vortex::app::testing
