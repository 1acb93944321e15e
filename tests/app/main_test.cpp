// The program as a user runs it: what goes to stdout and stderr, and the exit status; the
// whole run and the figures the README publishes, against the reference trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "data/reference_trace.h"
#include "scratch_directory.h"

namespace vortex::app {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The program started directly, without a shell, so no path needs quoting.
Outcome run_vortex(std::vector<std::string> args) {
  const testing::ScratchDirectory logs("vortex_main");
  testing::ChildSetup setup;
  setup.args = std::move(args);
  setup.env = {"DISPLAY", "WAYLAND_DISPLAY"};
  setup.out = logs.file("out");
  setup.err = logs.file("err");
  Outcome outcome;
  outcome.status = testing::exit_status(testing::spawn(setup));
  outcome.out = testing::slurp(setup.out);
  outcome.err = testing::slurp(setup.err);
  return outcome;
}

TEST(Program, HelpGoesToStdoutWithStatus0) {
  const Outcome o = run_vortex({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("Usage"), std::string::npos);
  EXPECT_TRUE(o.err.empty());
}

TEST(Program, VersionIsOneLine) {
  const Outcome o = run_vortex({"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "vortex 1.0.0\n");
}

// A build without the window says how to run it instead, and plays nothing.
TEST(Program, WithoutAWindowSaysHowToRunInstead) {
  if (testing::kWindowBuild) GTEST_SKIP() << "this build has the window";
  const Outcome o = run_vortex({});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "vortex: this build has no window; run it with --headless, --video FILE, --gif FILE "
            "or --frames DIR\n");
  EXPECT_TRUE(o.out.empty());
}

// --- The whole run, and the figures the README publishes, against the reference trace --

using reference::summary;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string readme() {
  return testing::slurp(std::filesystem::path(VORTEX_SOURCE_DIR) / "README.md");
}

TEST(ReferenceRun, TheSummaryOfTheReferenceIsTheOneHandWorked) {
  // 1887 ticks x 65536 / 1193182 = 103.644... s
  EXPECT_EQ(summary(), "headless run: 2079 waits, 1887 ticks, 103.64 s");
}

TEST(ReferenceRun, TheProgramPrintsTheReferenceTraceAndTheSummaryOnStderr) {
  const Outcome o = run_vortex({"--trace"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.out == reference::trace().text) << "the trace differs from tests/data/"
                                                   "reference-trace.txt";
  EXPECT_EQ(o.err, summary() + "\n");
}

TEST(ReferenceRun, AHeadlessRunPrintsTheSummaryAloneOnStdout) {
  const Outcome o = run_vortex({"--headless"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, summary() + "\n");
  EXPECT_TRUE(o.err.empty()) << o.err;
}

TEST(ReferenceRun, TheDocumentationPublishesTheReferenceSummary) {
  const std::filesystem::path source(VORTEX_SOURCE_DIR);
  std::vector<std::filesystem::path> documents = {source / "README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(source / "docs")) {
    if (entry.path().extension() == ".md") documents.push_back(entry.path());
  }
  const std::regex summary_line(R"(headless run: \d+ waits, \d+ ticks, [0-9.]+ s)");
  int published = 0;
  for (const std::filesystem::path& document : documents) {
    const std::string text = testing::slurp(document);
    for (std::sregex_iterator it(text.begin(), text.end(), summary_line), end; it != end; ++it) {
      EXPECT_EQ(it->str(), summary()) << document.filename();
      ++published;
    }
  }
  EXPECT_GT(published, 0) << "no summary line in the README";
}

TEST(ReferenceRun, TheReadmeTraceSampleStartsAndEndsAsTheReference) {
  // The sample is the indented block after the "Frame trace" heading: the header, the first
  // wait, an ellipsis and the end line.
  const std::vector<std::string> lines = lines_of(readme());
  std::vector<std::string> sample;
  bool in_section = false;
  for (const std::string& line : lines) {
    if (line.rfind("#", 0) == 0 && line.find("Frame trace") != std::string::npos) {
      in_section = true;
      continue;
    }
    if (!in_section) continue;
    if (line.rfind("    ", 0) == 0) {
      sample.push_back(line.substr(4));
    } else if (!sample.empty()) {
      break;
    }
  }
  const std::vector<std::string> reference = lines_of(reference::trace().text);
  ASSERT_EQ(sample.size(), 4u) << "the README's trace sample is not header, first, ..., end";
  EXPECT_EQ(sample[0], reference[0]);
  EXPECT_EQ(sample[1], reference[1]);
  EXPECT_EQ(sample[2], "...");
  EXPECT_EQ(sample[3], reference.back());
}

}  // namespace
}  // namespace vortex::app
