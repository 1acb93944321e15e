// The wiring of one run: the host, the exports and reports the options ask for, and the exit
// status. Tests call these in-process with a host of their own.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "app/options.h"
#include "demo/run.h"
#include "demo/seek.h"
#include "platform/headless_host.h"

namespace vortex::app {

// "headless run: 2079 waits, 1887 ticks, 103.64 s": the demo seconds are
// services::tick_seconds(ticks), to two decimals.
std::string headless_summary(std::uint64_t waits, std::uint64_t ticks);

// The standard output is the trace's file when it is redirected: a write that failed there (a
// full disk, a closed pipe) must not pass for a complete run. Flushes out; if it failed and
// the run had succeeded, says so in one line on err and returns 1, or 141 when its reader had
// gone (SIGPIPE); otherwise returns status as it is.
int checked_output_status(int status, std::ostream& out, std::ostream& err);

// Prints the outcome's line, if it has one, on err; returns its exit status.
int report(const demo::RunOutcome& outcome, std::ostream& err);

// Plays the demo on host (the window, or the headless host in tests), honouring --start-at,
// --timing and --loop, and the watcher's seeks. Returns the exit status: 0 at the end or
// after Escape, 1 after a run-time error, 128 + n after signal n stopped the run.
int run(const Options& options, demo::PlayerHost& host, std::ostream& out, std::ostream& err);

#ifdef VORTEX_HAVE_WINDOW
// Opens the window, plays the demo in it and closes it. With no display: the host's one-line
// error on err and status 1.
int run_in_window(const Options& options, std::ostream& out, std::ostream& err);
#endif

// Runs the whole sequence on the virtual clock of a headless host with the trace (to out),
// the PNG pictures and frames the options ask for, then prints the summary line: on out, or
// on err when out carries the trace. Returns the exit status as run does.
int run_headless(const Options& options, platform::HeadlessHost& host, std::ostream& out,
                 std::ostream& err);
// The same in a run built on host, which the caller keeps to look at afterwards.
int run_headless(const Options& options, platform::HeadlessHost& host, demo::Run& run,
                 std::ostream& out, std::ostream& err);

}  // namespace vortex::app
