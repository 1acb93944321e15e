// A file of an export could not be written; ends the run with exit status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace vortex::exporting {

class ExportError : public std::runtime_error {
 public:
  explicit ExportError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace vortex::exporting
