// An export of a run on the virtual clock: the trace, the PNG pictures, the GIF, the frames.
//
// Every export has the same life, and the run drives them all alike (ExportSet):
//
//   open    before the run's first step: prepares the output (creates a temporary file, a
//           directory); the run does not start when an export cannot be opened
//   on_wait each pacing wait, as it is called (with the counter and the screen then)
//   on_tick each time the counter reaches a new tick t, with the screen drawn while it stood
//           at t - 1
//   finish  once the run has returned, when the demo ended (after the finale or Escape), with
//           the counter and the screen as it left them: completes the output, everything
//           written and on the disk, all but under its final name
//   commit  once every export has finished: puts the output in place (a rename), so that a
//           failure of any export leaves none of the others in place
//
// The run feeds them through one observer (demo::Run::observe); the caller finishes and
// commits them after demo::Run::play has returned (ExportSet::finish).
//
// An export that is destroyed without having finished (after a run-time error, a stop, the
// failure of another export) removes everything it wrote. The first failure is kept: that call
// and every later one throw services::OutputError, "cannot write PATH: reason", and the run
// ends with it.
//
// Failures, the one way across the exports and their parts: a step that can fail returns false
// and says why in its last argument, `error` when it is the whole line ("cannot write PATH:
// reason", from a step that knows the path: the output writer, the PNG writer) or `reason` for
// the part after the colon (the video's muxer, the GIF's final copy); an export keeps the first
// with fail and throws it with check.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/screen.h"
#include "services/clock.h"

namespace vortex::exporting {

class Export : public services::WaitObserver {
 public:
  Export() = default;
  Export(const Export&) = delete;
  Export& operator=(const Export&) = delete;
  ~Export() override = default;

  virtual void open() {}
  void on_wait(services::WaitKind /*kind*/, std::uint64_t /*ticks*/,
               const gfx::Screen& /*screen*/) override {}
  void on_tick(std::uint64_t /*t*/, const gfx::Screen& /*screen*/) override {}
  // The run ended with the counter at end_tick and the screen as given.
  virtual void finish(std::uint64_t end_tick, const gfx::Screen& screen) = 0;
  // Every export finished: the output goes under its final name.
  virtual void commit() {}

  // False once the export has failed.
  bool ok() const { return error_.empty(); }

 protected:
  // Keeps the first failure: "cannot write <path>: <reason>".
  void fail(const std::string& path, const std::string& reason) {
    if (error_.empty()) error_ = "cannot write " + path + ": " + reason;
  }
  // Keeps the first failure, given as a whole line.
  void fail(const std::string& line) {
    if (error_.empty()) error_ = line;
  }
  // Throws the kept failure, if there is one.
  void check() const;

 private:
  std::string error_;
};

// The exports of one run, fed together in the order they were added.
class ExportSet final : public Export {
 public:
  void add(std::unique_ptr<Export> e) { exports_.push_back(std::move(e)); }
  bool empty() const { return exports_.empty(); }

  void open() override;
  void on_wait(services::WaitKind kind, std::uint64_t ticks, const gfx::Screen& screen) override;
  void on_tick(std::uint64_t t, const gfx::Screen& screen) override;
  // Finishes every export. A stop requested as the run ends leaves every export unfinished.
  void finish(std::uint64_t end_tick, const gfx::Screen& screen) override;
  // Commits each, once all have finished; a stop requested meanwhile leaves those not yet
  // committed unfinished.
  void commit() override;

 private:
  std::vector<std::unique_ptr<Export>> exports_;
};

}  // namespace vortex::exporting
