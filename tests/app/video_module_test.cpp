// The video export as a module of its own: runs that make no video load none of FFmpeg's
// libraries, and a program without its module says so in one line.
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

// Runs the binary to its end and returns its status and stderr. The log is read only after the
// wait, and into a string, because the logs directory is removed on return. That directory needs a
// name no caller uses for its own: creating a ScratchDirectory first deletes what stands at its
// path.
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

TEST(VideoModule, OnlyARunThatMakesAVideoLoadsTheVideoLibraries) {
  const testing::ScratchDirectory dir("vortex_module");
  const struct {
    std::vector<std::string> args;
    bool loads;
  } cases[] = {
      {{"--version"}, false},
      {{"--help"}, false},
      {{"--headless"}, false},
      {{"--gif", dir.file("run.gif")}, false},
      {{"--png-at", "700", dir.file("face.png")}, false},
      {{"--video", dir.file("run.mp4"), "--video-fps", "1", "--export-size", "320x200"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    // The dynamic loader names every library it loads.
    const Outcome o = run_program(VORTEX_BINARY, c.args, {"LD_DEBUG=libs"});
    EXPECT_EQ(o.status, 0);
    for (const char* library : {"libavcodec.so", "libavformat.so", "libavutil.so"}) {
      // Compared with loads both ways: the video case shows that the searched text does appear
      // when a library is loaded, which gives the other cases their meaning. The names stop at
      // .so, so any version suffix matches.
      EXPECT_EQ(o.err.find(std::string("find library=") + library) != std::string::npos, c.loads)
          << library;
    }
  }
}

// The message of a video that cannot be made because its module is refused.
std::string refusal(const std::string& video, const std::string& reason) {
  return "vortex: cannot write " + video + ": the video export cannot be loaded (" + reason + ")\n";
}

const std::vector<std::string> kShortVideo = {"--start-at", "tick:1880",     "--video-fps",
                                              "1",          "--export-size", "320x200"};

std::vector<std::string> short_video(const std::string& video) {
  std::vector<std::string> args{"--video", video};
  args.insert(args.end(), kShortVideo.begin(), kShortVideo.end());
  return args;
}

TEST(VideoModule, WithoutItsModuleTheProgramSaysSoAndMakesNothing) {
  const testing::ScratchDirectory dir("vortex_no_module");
  // A copy of the program alone, and one with a module beside it in its own directory: an
  // installed program never takes a module from there, nor from the working directory.
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside);
    const std::filesystem::path binary = dir.file("vortex");
    std::filesystem::copy_file(VORTEX_BINARY, binary,
                               std::filesystem::copy_options::overwrite_existing);
    if (beside) std::filesystem::copy_file(VORTEX_VIDEO_MODULE, dir.file("vortex-video.so"));
    // The path quoted with its control characters escaped.
    const std::string video = dir.file("run\x1b[2J\n.mp4");
    const Outcome o = run_program(binary.string(), short_video(video));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, refusal(dir.file("run\\x1b[2J\\n.mp4"), "vortex-video.so is not installed"));
    EXPECT_FALSE(std::filesystem::exists(video));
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

TEST(VideoModule, AnInstalledProgramLoadsOnlyAWholeTrustedModuleOfItsOwnVersion) {
  const testing::ScratchDirectory dir("vortex_module_checks");
  const std::string built = read_bytes(VORTEX_VIDEO_MODULE);
  ASSERT_NE(version_note_text(built), std::string::npos);
  const struct {
    const char* what;
    // Changes the installed copy (its program's path given) before the run.
    std::function<void(const std::filesystem::path& module)> change;
    const char* reason;  // in the one line said; empty: the video is made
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
         std::filesystem::copy_file(VORTEX_NULL_VIDEO_MODULE, m,
                                    std::filesystem::copy_options::overwrite_existing);
       },
       "vortex-video.so made no video export"},
      {"writable by others", [](const auto& m) { ::chmod(m.c_str(), 0666); },
       "vortex-video.so is writable by others"},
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
    SCOPED_TRACE(c.what);
    const testing::ScratchDirectory root("vortex_installed");
    ::chmod(root.path().c_str(), 0755);
    const std::filesystem::path program = testing::install_copy(root.path());
    c.change(program.parent_path() / VORTEX_VIDEO_MODULE_DIR / "vortex-video.so");
    const std::string video = dir.file("run.mp4");
    const Outcome o = run_program(program.string(), short_video(video));
    if (*c.reason == '\0') {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_TRUE(std::filesystem::exists(video));
      std::filesystem::remove(video);
      continue;
    }
    // One line naming the refusal, status 1 and no crash, nothing made.
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(
        o.err.rfind("vortex: cannot write " + video + ": the video export cannot be loaded (", 0),
        0u)
        << o.err;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_FALSE(std::filesystem::exists(video));
  }
}

TEST(VideoModule, AModuleOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const testing::ScratchDirectory root("vortex_installed_other");
  ::chmod(root.path().c_str(), 0755);
  const std::filesystem::path program = testing::install_copy(root.path());
  const std::filesystem::path module =
      program.parent_path() / VORTEX_VIDEO_MODULE_DIR / "vortex-video.so";
  for (const std::filesystem::path& owned : {module, module.parent_path()}) {
    SCOPED_TRACE(owned);
    ASSERT_EQ(::chown(owned.c_str(), 65534, 65534), 0);
    const std::string video = root.file("run.mp4");
    const Outcome o = run_program(program.string(), short_video(video));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(owned.filename().string() + " belongs to another user"), std::string::npos)
        << o.err;
    ASSERT_EQ(::chown(owned.c_str(), 0, 0), 0);
  }
}

TEST(VideoModule, WithoutItsOwnPathTheProgramMakesNoVideoAndLoadsNothingFromHere) {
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
  // The built module: were it loaded, the run would make the video.
  std::filesystem::copy_file(VORTEX_VIDEO_MODULE, dir.file("vortex-video.so"));
  const std::string video = dir.file("run.mp4");
  std::string command = "cd '" + dir.path().string() + "' && ";
  command += ::system("unshare -m true 2>/dev/null") == 0 ? "unshare -m" : "unshare -rm";
  command += " sh -c 'mount -t tmpfs none /proc && exec \"$0\" \"$@\"' '" +
             std::string(VORTEX_BINARY) + "' --video '" + video + "'";
  for (const std::string& a : kShortVideo) command += " " + a;
  command += " 2>'" + dir.file("err") + "'";
  const int raw = ::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::string err = testing::slurp(dir.file("err"));
  EXPECT_NE(err.find("the video export cannot be loaded (the program's own file is unknown"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_FALSE(std::filesystem::exists(video));
}

}  // namespace
}  // namespace vortex::app
