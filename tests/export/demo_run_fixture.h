// The real demo played on the headless host into exports, for the tests that check an export
// against the run: the run's ticks and scene starts, a watcher that sees each tick the
// exports see, and the exports finished and committed where the run stopped. Also a cache in
// the build tree for outputs that take long to make (the whole run's video), made once for
// every test process of one test binary.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/run.h"
#include "export/export.h"
#include "gfx/screen.h"
#include "platform/headless_host.h"
#include "scripted_run.h"

namespace vortex::exporting::testing {

// Thrown by a watcher to stop the run where it stands; the exports then finish there.
struct StopRun {};

struct PlayedRun {
  std::vector<std::uint64_t> scene_starts;  // the counter as each scene began
  std::uint64_t end_tick = 0;               // where the run ended or was stopped
  std::string error;  // the exports' failure (opening, finishing, committing); empty if none
};

using TickWatcher = std::function<void(std::uint64_t t, const gfx::Screen& screen)>;

// Opens each export, plays the demo feeding the exports as the program does (the run's
// observer) and then watch told of every tick they see, to the end or until watch throws
// StopRun, and finishes and commits the exports where the run stopped. played fills as the run
// goes (watch may read it).
inline void play_demo_into(PlayedRun& played, const std::vector<Export*>& exports,
                           const TickWatcher& watch) {
  struct Feed final : services::WaitObserver {
    void on_wait(services::WaitKind kind, std::uint64_t ticks, const gfx::Screen& s) override {
      for (Export* e : *exports) e->on_wait(kind, ticks, s);
    }
    void on_tick(std::uint64_t t, const gfx::Screen& s) override {
      for (Export* e : *exports) e->on_tick(t, s);
      if (*watch) (*watch)(t, s);
    }
    const std::vector<Export*>* exports = nullptr;
    const TickWatcher* watch = nullptr;
  } feed;
  feed.exports = &exports;
  feed.watch = &watch;
  played = {};
  platform::HeadlessHost host;
  auto run = std::make_unique<demo::Run>(host);
  run->observe(&feed);
  const auto finish = [&] {
    for (Export* e : exports) e->finish(played.end_tick, run->screen);
    for (Export* e : exports) e->commit();
  };
  demo::RunOutcome outcome;
  try {
    outcome =
        run->play({.before =
                       [&] {
                         for (Export* e : exports) e->open();
                       },
                   .on_scene = [&](int) { played.scene_starts.push_back(host.tick_count()); }});
    played.end_tick = host.tick_count();
    outcome = run->then(outcome, finish);
  } catch (const StopRun&) {
    played.end_tick = host.tick_count();
    played.error = failure_of(finish);
    return;
  }
  played.error = outcome.problem;
}

// A directory in the build tree that make(dir) fills once for this test binary: the first
// test process to ask makes it (the others wait), each later one, and every later run of the
// same binary, finds it made. A rebuilt binary makes it anew. False when make fails.
inline bool cached_outputs(const std::string& name,
                           const std::function<bool(const std::filesystem::path&)>& make,
                           std::filesystem::path* dir) {
  namespace fs = std::filesystem;
  struct stat binary {};
  if (::stat("/proc/self/exe", &binary) != 0) return false;
  const fs::path cache = fs::path(VORTEX_TEST_CACHE_DIR);
  fs::create_directories(cache);
  const std::string key = name + "-" + std::to_string(binary.st_size) + "-" +
                          std::to_string(binary.st_mtim.tv_sec) + "." +
                          std::to_string(binary.st_mtim.tv_nsec);
  *dir = cache / key;
  const int lock = ::open((cache / (name + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return false;
  bool ready = fs::exists(*dir);
  if (!ready) {
    // Outputs of an earlier build go; the new ones appear under their key only when whole.
    for (const auto& entry : fs::directory_iterator(cache)) {
      const std::string entry_name = entry.path().filename().string();
      if (entry_name.rfind(name + "-", 0) == 0) fs::remove_all(entry.path());
    }
    const fs::path making = cache / (key + ".making");
    fs::create_directories(making);
    ready = make(making);
    if (ready) {
      fs::rename(making, *dir);
    } else {
      fs::remove_all(making);
    }
  }
  ::close(lock);
  return ready;
}

}  // namespace vortex::exporting::testing
