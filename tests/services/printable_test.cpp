// Control characters in quoted text are escaped; everything else stays as it is.
#include "services/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace vortex::services {
namespace {

TEST(Printable, EscapesEveryControlCharacterAndKeepsTheRest) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"/home/me/demo.gif", "/home/me/demo.gif"},
      {"", ""},
      {"a\nb", "a\\nb"},
      {"a\r\tb", "a\\r\\tb"},
      {"/x\x1b]0;T\a/a.gif", "/x\\x1b]0;T\\x07/a.gif"},  // a terminal title
      {"\x1b[2J", "\\x1b[2J"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"del\x7f", "del\\x7f"},
      {"\xc2\x85next line", "\\u0085next line"},  // C1 NEL, as UTF-8
      {"\xc2\x9b"
       "31m",
       "\\u009b31m"},  // C1 CSI, as UTF-8
      {"\x9b"
       "31m",
       "\\x9b31m"},              // CSI as one byte
      {"\xc2\xa0", "\xc2\xa0"},  // no-break space, the first after C1
      {"ñ ё €", "ñ ё €"},
      {"\xf0\x9f\x8e\x9e", "\xf0\x9f\x8e\x9e"},  // four bytes
      {"\xc3", "\\xc3"},                         // cut short
      {"\xc3(", "\\xc3("},
      {"\xc0\x8a", "\\xc0\\x8a"},                    // an overlong newline
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    const std::string shown = printable(c.text);
    EXPECT_EQ(shown, c.shown) << c.shown;
    for (const char ch : shown) {
      const auto u = static_cast<unsigned char>(ch);
      EXPECT_TRUE(u >= 0x20 && u != 0x7f) << c.shown << ": a control character is left";
    }
  }
}

}  // namespace
}  // namespace vortex::services
