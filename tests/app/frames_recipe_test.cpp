// The video recipe the README and the manual give for the frames export, run as a reader would
// run it: ffmpeg makes of the frames a 4:3 video in 4:2:0, as ffprobe shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "child_process.h"
#include "scratch_directory.h"

namespace vortex::app {
namespace {

std::string source_file(const std::string& name) {
  return testing::slurp(std::filesystem::path(VORTEX_SOURCE_DIR) / name);
}

// The README's command, its continued lines joined: "ffmpeg -f concat -i DIR/frames.txt ...".
std::string readme_recipe() {
  const std::string readme = source_file("README.md");
  const std::size_t begin = readme.find("ffmpeg -f concat -i DIR/frames.txt");
  EXPECT_NE(begin, std::string::npos);
  std::string command;
  for (std::size_t at = begin;;) {
    const std::size_t end = readme.find('\n', at);
    std::string line = readme.substr(at, end - at);
    const bool continued = !line.empty() && line.back() == '\\';
    if (continued) line.pop_back();
    command += line;
    if (!continued || end == std::string::npos) break;
    at = readme.find_first_not_of(' ', end + 1);
  }
  return std::regex_replace(command, std::regex(" +"), " ");
}

// The manual's example, as a shell reads it: "ffmpeg -f concat -i frames/frames.txt ...".
std::string manual_recipe() {
  const std::string page = source_file("docs/vortex.6");
  const std::size_t begin = page.find("ffmpeg \\-f concat");
  EXPECT_NE(begin, std::string::npos);
  const std::string line = page.substr(begin, page.find('\n', begin) - begin);
  return std::regex_replace(line, std::regex(R"(\\-)"), "-");
}

std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

TEST(FramesRecipe, TheDocumentedCommandMakesA4By3Yuv420pVideo) {
  const std::string readme = readme_recipe();
  const std::string manual = manual_recipe();
  // One recipe in both, the directory and the output's name aside.
  EXPECT_EQ(std::regex_replace(readme, std::regex(R"( \S+\.mp4$)"), ""),
            std::regex_replace(std::regex_replace(manual, std::regex("frames/"), "DIR/"),
                               std::regex(R"( \S+\.mp4$)"), ""));

  const testing::ScratchDirectory dir("vortex_frames_recipe");
  testing::ChildSetup setup;
  setup.args = {"--frames", dir.file("frames"), "--start-at", "finale"};
  setup.out = dir.file("out");
  setup.err = dir.file("err");
  ASSERT_EQ(testing::exit_status(testing::spawn(setup), std::chrono::seconds(60)), 0)
      << testing::slurp(setup.err);

  std::string command = std::regex_replace(readme, std::regex("DIR/"), dir.file("frames") + "/");
  command = std::regex_replace(command, std::regex(R"( \S+\.mp4$)"), " " + dir.file("out.mp4"));
  command = std::regex_replace(command, std::regex("^ffmpeg "), "ffmpeg -nostdin -loglevel error ");
  ASSERT_EQ(std::system((command + " 2>" + dir.file("ffmpeg.err")).c_str()), 0)
      << command << "\n"
      << testing::slurp(dir.file("ffmpeg.err"));
  EXPECT_EQ(run_output("ffprobe -v error -select_streams v:0 -show_entries "
                       "stream=codec_name,width,height,pix_fmt,display_aspect_ratio "
                       "-of default=noprint_wrappers=1 " +
                       dir.file("out.mp4")),
            "codec_name=h264\nwidth=1600\nheight=1200\ndisplay_aspect_ratio=4:3\n"
            "pix_fmt=yuv420p\n");
}

}  // namespace
}  // namespace vortex::app
