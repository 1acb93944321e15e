/*
 * Walks the text once, copying what may be shown and escaping the rest; a multi-byte character is
 * decoded and checked before it is copied whole.
 */
#include "services/printable.h"

#include <cstdint>
#include <cstdio>

namespace vortex::services {
namespace {

void append_escape(std::string& out, const char* format, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

// The length of the valid UTF-8 character that starts text[at] (at least two bytes long),
// with its code point; 0 when none starts there.
std::size_t utf8_character(std::string_view text, std::size_t at, std::uint32_t* code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t value = 0;
  std::uint32_t least = 0;
  // 0xC0 and 0xC1 could only start overlong forms, and bytes from 0xF5 only values past 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // A character cut off by the end of the text is refused before its missing bytes are read.
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode's are no characters.
  if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  *code = value;
  return length;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++at;
    } else if (c == '\n' || c == '\r' || c == '\t') {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
      ++at;
    } else if (c < 0x80) {
      append_escape(out, "\\x%02x", c);
      ++at;
    } else if (std::uint32_t code = 0; const std::size_t length = utf8_character(text, at, &code)) {
      if (code <= 0x9F) {
        append_escape(out, "\\u%04x", code);
      } else {
        out.append(text.substr(at, length));
      }
      at += length;
    } else {
      // Only this byte is consumed, so what follows is judged afresh: C3 41 gives \xc3 and then A.
      append_escape(out, "\\x%02x", c);
      ++at;
    }
  }
  return out;
}

}  // namespace vortex::services
