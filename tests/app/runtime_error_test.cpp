// Run-time errors 5, 6 and 7 raised by real drawing calls during a run: one line with the
// number and the system's text on stderr, status 1, no summary and no export left behind.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/run.h"
#include "demo/run.h"
#include "gfx/run_queue.h"
#include "gfx/shapes.h"
#include "gfx/text.h"
#include "hooked_host.h"
#include "scratch_directory.h"

namespace vortex::app {
namespace {

using testing::HookedHost;
using testing::ScratchDirectory;

// One faulty drawing call: a description for failure messages, the call itself, and the exact text
// expected on the standard error. The call takes the screen as a parameter because the run that
// owns it does not exist yet when the table is built.
struct ErrorCase {
  const char* call;
  std::function<void(gfx::Screen&)> fault;
  const char* line;
};

TEST(RunTimeErrorDuringARun, IsOneLineWithItsNumberAndTextAndStatus1) {
  const ErrorCase cases[] = {
      {"locate (26, 1)", [](gfx::Screen& s) { gfx::locate(s, 26, 1); },
       "vortex: run-time error 5: Appel de fonction interdit\n"},
      {"draw_ellipse with radius 40000",
       [](gfx::Screen& s) { gfx::draw_ellipse(s, 160, 100, 40000.0f, 1); },
       "vortex: run-time error 6: Dépassement de capacité\n"},
      {"flood_fill on a one-entry queue",
       [](gfx::Screen& s) {
         // The queue works in this storage, so the array is declared first and outlives it.
         // Clearing the screen gives the fill open space around (160, 100), where a single entry
         // is not enough.
         std::array<gfx::RunEntry, 1> storage;
         gfx::RunQueue queue(storage);
         gfx::clear_screen(s);
         gfx::flood_fill_with_queue(s, 160, 100, 1, 2, queue);
       },
       "vortex: run-time error 7: Mémoire insuffisante\n"},
  };
  for (const ErrorCase& c : cases) {
    // A new directory, host and run for each case, so neither a leftover file nor a run stopped
    // halfway can influence the next one.
    ScratchDirectory dir("vortex_runtime_error");
    HookedHost host;
    auto run = std::make_unique<demo::Run>(host);
    host.hook_at = 300;
    // Set before run_headless starts, so the fault is raised inside the run, with the GIF export
    // already asked for.
    host.hook = [&] { c.fault(run->screen); };
    Options options;
    options.gif = dir.file("run.gif");
    std::ostringstream out, err;
    EXPECT_EQ(run_headless(options, host, *run, out, err), 1) << c.call;
    EXPECT_EQ(err.str(), c.line) << c.call;
    EXPECT_TRUE(out.str().empty()) << c.call << ": no summary";
    EXPECT_TRUE(dir.empty()) << c.call << ": no export";
  }
}

}  // namespace
}  // namespace vortex::app
