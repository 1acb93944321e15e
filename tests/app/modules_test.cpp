// The video export and the window as modules of their own: a run loads FFmpeg's libraries only
// to make a video and SDL's only to open a window, and a module missing or refused is one line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_directory.h"

namespace vortex::app {
namespace {

struct Outcome {
  int status = -1;
  std::string err;
};

Outcome run_program(const std::string& binary, std::vector<std::string> args,
                    std::vector<std::string> env = {}) {
  const testing::ScratchDirectory logs("vortex_module_logs");
  testing::ChildSetup setup;
  setup.args = std::move(args);
  setup.env = std::move(env);
  setup.out = logs.file("out");
  setup.err = logs.file("err");
  setup.program = binary;
  Outcome outcome;
  outcome.status = testing::exit_status(testing::spawn(setup), std::chrono::seconds(120));
  outcome.err = testing::slurp(setup.err);
  return outcome;
}

// SDL's dummy driver, named, as the window host requires of a driver that shows nothing.
const std::vector<std::string> kDummyDisplay = {"SDL_VIDEODRIVER=dummy", "DISPLAY",
                                                "WAYLAND_DISPLAY"};

// The last ticks of the run in a window.
const std::vector<std::string> kShortWindow = {"--start-at", "tick:1880"};

TEST(Modules, ARunLoadsTheVideosLibrariesOnlyToMakeOneAndTheWindowsOnlyToOpenIt) {
  const testing::ScratchDirectory dir("vortex_module");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool video;
    bool window;
  };
  std::vector<Case> cases = {
      {{"--version"}, {}, false, false},
      {{"--help"}, {}, false, false},
      {{"--headless"}, {}, false, false},
      {{"--trace"}, {}, false, false},
      {{"--gif", dir.file("run.gif")}, {}, false, false},
      {{"--png-at", "700", dir.file("face.png")}, {}, false, false},
      {{"--video", dir.file("run.mp4"), "--video-fps", "1", "--export-size", "320x200"},
       {},
       true,
       false},
  };
  if (testing::kWindowBuild) cases.push_back({kShortWindow, kDummyDisplay, false, true});
  const std::vector<std::string> video_libraries = {"libavcodec.so", "libavformat.so",
                                                    "libavutil.so"};
  const std::vector<std::string> window_libraries = {"libSDL2-2.0.so"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    // The dynamic loader names every library it loads.
    std::vector<std::string> env = c.env;
    env.push_back("LD_DEBUG=libs");
    const Outcome o = run_program(VORTEX_BINARY, c.args, env);
    EXPECT_EQ(o.status, 0);
    for (const auto& [libraries, loads] :
         {std::pair{video_libraries, c.video}, std::pair{window_libraries, c.window}}) {
      for (const std::string& library : libraries) {
        EXPECT_EQ(o.err.find("find library=" + library) != std::string::npos, loads) << library;
      }
    }
  }
}

const std::vector<std::string> kShortVideo = {"--start-at", "tick:1880",     "--video-fps",
                                              "1",          "--export-size", "320x200"};

// A short run through one of the modules, and how it tells that the module is refused.
struct ModuleUse {
  std::string file;             // the module's name
  std::filesystem::path built;  // the module as built
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string refusal;         // the start of the one line said when the module is refused
  std::string made_nothing;    // the reason given when its entry makes nothing
  std::filesystem::path made;  // what the run writes; empty: nothing
};

// The runs through each module built, the video's writing video_name into dir (shown_name in
// what the program says).
std::vector<ModuleUse> module_uses(const std::filesystem::path& dir,
                                   const std::string& video_name = "run.mp4",
                                   const std::string& shown_name = "run.mp4") {
  const std::string video = (dir / video_name).string();
  std::vector<std::string> video_args{"--video", video};
  video_args.insert(video_args.end(), kShortVideo.begin(), kShortVideo.end());
  std::vector<ModuleUse> uses;
  uses.push_back({"vortex-video.so",
                  VORTEX_VIDEO_MODULE,
                  video_args,
                  {},
                  "vortex: cannot write " + (dir / shown_name).string() +
                      ": the video export cannot be loaded (",
                  "vortex-video.so made no video export",
                  video});
#ifdef VORTEX_WINDOW_MODULE
  uses.push_back({"vortex-window.so",
                  VORTEX_WINDOW_MODULE,
                  kShortWindow,
                  kDummyDisplay,
                  "vortex: the window cannot be loaded (",
                  "vortex-window.so opened no window",
                  {}});
#endif
  return uses;
}

TEST(Modules, WithoutItsModuleTheProgramSaysSoAndMakesNothing) {
  const testing::ScratchDirectory dir("vortex_no_module");
  // A copy of the program alone, and one with its modules beside it in its own directory: an
  // installed program never takes a module from there, nor from the working directory.
  for (const bool beside : {false, true}) {
    const std::filesystem::path binary = dir.file("vortex");
    std::filesystem::copy_file(VORTEX_BINARY, binary,
                               std::filesystem::copy_options::overwrite_existing);
    // The path quoted with its control characters escaped.
    for (const ModuleUse& use : module_uses(dir.path(), "run\x1b[2J\n.mp4", "run\\x1b[2J\\n.mp4")) {
      SCOPED_TRACE(use.file + (beside ? " beside the program" : ""));
      if (beside) {
        std::filesystem::copy_file(use.built, dir.file(use.file),
                                   std::filesystem::copy_options::overwrite_existing);
      }
      const Outcome o = run_program(binary.string(), use.args, use.env);
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err, use.refusal + use.file + " is not installed)\n");
      if (!use.made.empty()) {
        EXPECT_FALSE(std::filesystem::exists(use.made));
      }
    }
    // Everything else plays as ever.
    EXPECT_EQ(run_program(binary.string(), {"--headless"}).status, 0);
  }
}

// Bytes of a file, changed by a test and written back.
std::string read_bytes(const std::filesystem::path& file) {
  return testing::slurp(file);
}

void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Where the version note's text starts in a module's bytes.
std::size_t version_note_text(const std::string& module) {
  const std::string owner("vortex\0\0", 8);
  for (std::size_t at = module.find(owner); at != std::string::npos;
       at = module.find(owner, at + 1)) {
    if (at + 8 < module.size() && module[at + 8] >= '0' && module[at + 8] <= '9') return at + 8;
  }
  return std::string::npos;
}

TEST(Modules, AnInstalledProgramLoadsOnlyAWholeTrustedModuleOfItsOwnVersion) {
  const testing::ScratchDirectory dir("vortex_module_checks");
  for (const ModuleUse& use : module_uses(dir.path())) {
    const std::string built = read_bytes(use.built);
    ASSERT_NE(version_note_text(built), std::string::npos) << use.file;
    const struct {
      const char* what;
      // Changes the installed copy (its program's path given) before the run.
      std::function<void(const std::filesystem::path& module)> change;
      std::string reason;  // in the one line said; empty: the run goes through
    } cases[] = {
        {"the module as built", [](const auto&) {}, ""},
        {"cut off", [&](const auto& m) { write_bytes(m, built.substr(0, built.size() / 2)); },
         "is incomplete"},
        {"cut inside its header", [&](const auto& m) { write_bytes(m, built.substr(0, 40)); },
         "is incomplete"},
        {"not a module at all", [](const auto& m) { write_bytes(m, "#!/bin/sh\necho hi\n"); },
         "is not a module (no ELF header)"},
        {"for another machine",
         [&](const auto& m) {
           std::string bytes = built;
           bytes[18] = static_cast<char>(183);  // e_machine: 64-bit ARM, or x86-64 elsewhere
           bytes[19] = 0;
           if (bytes.substr(18, 2) == built.substr(18, 2)) bytes[18] = 62;
           write_bytes(m, bytes);
         },
         "is built for another kind of machine"},
        {"for another word size",
         [&](const auto& m) {
           std::string bytes = built;
           bytes[4] = bytes[4] == 2 ? 1 : 2;  // EI_CLASS
           write_bytes(m, bytes);
         },
         "is built for another kind of machine"},
        {"of another version",
         [&](const auto& m) {
           std::string bytes = built;
           bytes.replace(version_note_text(built), 6, std::string("0.0.1\0", 6));
           write_bytes(m, bytes);
         },
         "is the module of vortex 0.0.1, not of "},
        {"without a version",
         [&](const auto& m) {
           std::string bytes = built;
           bytes.replace(version_note_text(built) - 8, 6, "rtexov");
           write_bytes(m, bytes);
         },
         "is not a module of vortex "},
        {"whose entry makes nothing",
         [](const auto& m) {
           std::filesystem::copy_file(VORTEX_NULL_MODULE, m,
                                      std::filesystem::copy_options::overwrite_existing);
         },
         use.made_nothing},
        {"writable by others", [](const auto& m) { ::chmod(m.c_str(), 0666); },
         use.file + " is writable by others"},
        {"in a directory writable by others",
         [](const auto& m) { ::chmod(m.parent_path().c_str(), 0777); }, "is writable by others"},
        {"a link to a module writable by others",
         [&](const auto& m) {
           const std::filesystem::path real = m.parent_path() / "real.so";
           std::filesystem::rename(m, real);
           ::chmod(real.c_str(), 0646);
           std::filesystem::create_symlink("real.so", m);
         },
         "real.so is writable by others"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(use.file + " " + c.what);
      const testing::ScratchDirectory root("vortex_installed");
      ::chmod(root.path().c_str(), 0755);
      const std::filesystem::path program = testing::install_copy(root.path());
      c.change(program.parent_path() / VORTEX_MODULE_DIR / use.file);
      const Outcome o = run_program(program.string(), use.args, use.env);
      if (c.reason.empty()) {
        EXPECT_EQ(o.status, 0) << o.err;
        if (!use.made.empty()) {
          EXPECT_TRUE(std::filesystem::exists(use.made));
          std::filesystem::remove(use.made);
        }
        continue;
      }
      // One line naming the refusal, status 1 and no crash, nothing made.
      EXPECT_EQ(o.status, 1) << o.err;
      EXPECT_EQ(o.err.rfind(use.refusal, 0), 0u) << o.err;
      EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
      EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
      if (!use.made.empty()) {
        EXPECT_FALSE(std::filesystem::exists(use.made));
      }
    }
  }
}

TEST(Modules, AModuleOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const testing::ScratchDirectory root("vortex_installed_other");
  ::chmod(root.path().c_str(), 0755);
  const std::filesystem::path program = testing::install_copy(root.path());
  for (const ModuleUse& use : module_uses(root.path())) {
    const std::filesystem::path module = program.parent_path() / VORTEX_MODULE_DIR / use.file;
    for (const std::filesystem::path& owned : {module, module.parent_path()}) {
      SCOPED_TRACE(owned);
      ASSERT_EQ(::chown(owned.c_str(), 65534, 65534), 0);
      const Outcome o = run_program(program.string(), use.args, use.env);
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err.rfind(use.refusal, 0), 0u) << o.err;
      EXPECT_NE(o.err.find(owned.filename().string() + " belongs to another user"),
                std::string::npos)
          << o.err;
      ASSERT_EQ(::chown(owned.c_str(), 0, 0), 0);
    }
  }
}

// The text of a command line for sh, each word quoted.
std::string shell_words(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += " " + quoted + "'";
  }
  return line;
}

TEST(Modules, WithoutItsOwnPathTheProgramLoadsNoModuleAndNoneFromHere) {
  // A private mount namespace with an empty /proc: the program cannot learn where it lies. A
  // module in the working directory is never its answer.
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "a sanitized program does not run without /proc";
#endif
  if (::system("unshare -m true 2>/dev/null") != 0 &&
      ::system("unshare -rm true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no mount namespace can be made here";
  }
  const testing::ScratchDirectory dir("vortex_no_proc");
  ::chmod(dir.path().c_str(), 0755);
  for (const ModuleUse& use : module_uses(dir.path())) {
    SCOPED_TRACE(use.file);
    // The built module: were it loaded, the run would go through.
    std::filesystem::copy_file(use.built, dir.file(use.file));
    std::string command = "cd '" + dir.path().string() + "' && ";
    for (const std::string& e : use.env) {
      command += e.find('=') == std::string::npos ? "unset " + e + "; " : "export " + e + "; ";
    }
    command += ::system("unshare -m true 2>/dev/null") == 0 ? "unshare -m" : "unshare -rm";
    command += " sh -c 'mount -t tmpfs none /proc && exec \"$0\" \"$@\"' '" +
               std::string(VORTEX_BINARY) + "'" + shell_words(use.args);
    command += " 2>'" + dir.file("err") + "'";
    const int raw = ::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string err = testing::slurp(dir.file("err"));
    EXPECT_EQ(err.rfind(use.refusal + "the program's own file is unknown", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    if (!use.made.empty()) {
      EXPECT_FALSE(std::filesystem::exists(use.made));
    }
  }
}

}  // namespace
}  // namespace vortex::app
