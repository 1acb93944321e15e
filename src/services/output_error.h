// An output of the run (a picture, a recording, a list of frames) cannot be written. The run
// ends with it as with any other failure: one line "vortex: cannot write PATH: reason", exit
// status 1, and what the unfinished outputs wrote is removed.
#pragma once

#include <stdexcept>
#include <string>

namespace vortex::services {

class OutputError : public std::runtime_error {
 public:
  // "cannot write PATH: reason"
  OutputError(const std::string& path, const std::string& reason)
      : std::runtime_error("cannot write " + path + ": " + reason) {}
  // A line already in that form, as a writer below reports it.
  explicit OutputError(const std::string& line) : std::runtime_error(line) {}
};

}  // namespace vortex::services
