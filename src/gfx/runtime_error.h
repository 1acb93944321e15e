// The numbered run-time errors that end the program.
#pragma once

#include <stdexcept>
#include <string>

namespace vortex {

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int number);
  int number() const { return number_; }
  const std::string& text() const { return text_; }

 private:
  int number_;
  std::string text_;
};

inline constexpr int kIllegalFunctionCall = 5;  // "Appel de fonction interdit"
inline constexpr int kOverflow = 6;             // "Dépassement de capacité"
inline constexpr int kOutOfMemory = 7;          // "Mémoire insuffisante"

// The system's own text for a run-time error number.
const char* runtime_error_text(int number);

}  // namespace vortex
