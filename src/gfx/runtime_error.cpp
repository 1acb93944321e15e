/*
 * Maps an error number to its French text, with a fallback for unknown numbers, and builds the
 * exception, whose what() joins both while number_ and text_ keep them apart.
 */
#include "gfx/runtime_error.h"

namespace vortex {

const char* runtime_error_text(int number) {
  switch (number) {
    case kIllegalFunctionCall:
      return "Appel de fonction interdit";
    case kOverflow:
      return "Dépassement de capacité";
    case kOutOfMemory:
      return "Mémoire insuffisante";
    default:
      return "Erreur inconnue";
  }
}

RuntimeError::RuntimeError(int number)
    : std::runtime_error("run-time error " + std::to_string(number) + ": " +
                         runtime_error_text(number)),
      number_(number),
      text_(runtime_error_text(number)) {}

}  // namespace vortex
