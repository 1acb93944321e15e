// An export of a whole run on the virtual clock, fed from the headless host's tick listener.
//
// Use (GifExporter and FramesExporter alike):
//
//   exporting::GifExporter gif;
//   std::string error;
//   if (!gif.open("demo.gif", &error)) { report error; exit status 1; }   // before the run
//   host.set_tick_listener([&](std::uint64_t t, const gfx::Screen& s) { gif.on_tick(t, s); });
//   ... play the run ...
//   if (!gif.finish(host.tick_count(), screen, &error)) { report error; exit status 1; }
//
// finish is for a run that ended normally or by Escape. After a run-time error, let the
// export go without finish: its destructor removes everything it wrote. Nothing appears under
// the final name until finish has written it completely. The first failure while the run goes
// on (a disk error) stops the export and is kept; ok() turns false at once, so the caller may
// end the run early, and finish reports it. Every error is one line: "cannot write PATH: why".
// An export serves one run: open it once and finish it once.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/screen.h"

namespace vortex::exporting {

class RunExport {
 public:
  RunExport() = default;
  RunExport(const RunExport&) = delete;
  RunExport& operator=(const RunExport&) = delete;
  virtual ~RunExport() = default;

  // Prepares the output at path; false, with the error, when it cannot be written.
  virtual bool open(const std::string& path, std::string* error) = 0;
  // The tick listener: the counter has reached t and the screen is as it stands then.
  virtual void on_tick(std::uint64_t t, const gfx::Screen& screen) = 0;
  // The run ended with the counter at end_tick and the screen as given (used only when no
  // tick passed). Closes the last frame at end_tick and completes the output.
  virtual bool finish(std::uint64_t end_tick, const gfx::Screen& screen, std::string* error) = 0;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 protected:
  // Keeps the first failure: "cannot write <path>: <reason>".
  void fail(const std::string& path, const std::string& reason) {
    if (error_.empty()) error_ = "cannot write " + path + ": " + reason;
  }
  // Keeps the first failure, given as a whole line.
  void fail(const std::string& line) {
    if (error_.empty()) error_ = line;
  }
  bool report(std::string* error) const {
    if (error != nullptr && !ok()) *error = error_;
    return ok();
  }

 private:
  std::string error_;
};

}  // namespace vortex::exporting
