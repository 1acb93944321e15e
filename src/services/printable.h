// Text from outside (a path, an option's value, a library's reason) as a message may quote it:
// every control character written as an escape, so that a message stays one line and nothing
// it quotes can steer the terminal that shows it.
#pragma once

#include <string>
#include <string_view>

namespace vortex::services {

// text with each control character escaped: \n, \r and \t by name, the others of C0 and DEL
// as \xHH, the C1 controls (U+0080 to U+009F) as \u00HH, and a byte that begins no valid UTF-8
// character as \xHH (an 8-bit terminal would take 0x9B for a control). Everything else,
// letters of any alphabet included, is kept as it is.
std::string printable(std::string_view text);

}  // namespace vortex::services
