// The player's keys as --help, the manual page and the README tell them, against what the
// hosts do with each key (platform::player_action): every key they name acts as the player's
// (Escape as the demo's), and every key of the PC key table that acts is named in all three.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/key_table.h"
#include "platform/watching.h"

namespace vortex::app {
namespace {

using platform::PcKey;
using platform::PlayerAct;
using platform::WatchKey;

// A file that cannot be opened gives an empty text. The readers below then find no heading, and
// their substr throws std::out_of_range, which fails the test.
std::string source_file(const std::string& name) {
  std::ifstream in(std::string(VORTEX_SOURCE_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string trimmed(std::string s) {
  // The parameter is unsigned char because std::isspace is undefined for negative values, which
  // the bytes of "…" can be where char is signed.
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), space));
  // base() of the reverse iterator points just past the last character that is not a space, so the
  // erase takes only the tail.
  s.erase(std::find_if_not(s.rbegin(), s.rend(), space).base(), s.end());
  return s;
}

// The key names of one entry of a keys list: "Escape, `q`", "[  ]  Backspace", "0 ... 9".
void add_names(std::string term, std::set<std::string>& names) {
  // Quoting is markup, not part of a key's name, so it goes before the names are parted.
  std::erase(term, '`');
  std::erase(term, '"');
  std::vector<std::string> pieces{""};
  for (std::size_t i = 0; i < term.size(); ++i) {
    // A comma parts names only when a space follows, so the comma key itself can be listed last:
    // "., ," gives "." and ",". A single space parts nothing, which keeps "Page Up" whole.
    const bool comma = term.compare(i, 2, ", ") == 0;
    const bool gap = term.compare(i, 2, "  ") == 0;
    if (comma || gap) {
      pieces.emplace_back();
      // Steps over the separator's second character; the loop after it takes the rest of a longer
      // run of spaces.
      ++i;
      while (i + 1 < term.size() && term[i + 1] == ' ') ++i;
    } else {
      pieces.back() += term[i];
    }
  }
  for (std::string piece : pieces) {
    piece = trimmed(piece);
    // The range stands for ten keys and is spelled with three dots or with the single ellipsis
    // character.
    if (piece == "0 ... 9" || piece == "0 … 9") {
      for (char d = '0'; d <= '9'; ++d) names.insert(std::string(1, d));
    } else if (!piece.empty() && piece != "double-click") {
      // A double-click belongs to the mouse, so it is left out of the keys to compare.
      names.insert(piece);
    }
  }
}

std::set<std::string> help_keys() {
  const char* argv[] = {"vortex", "--help"};
  // The great width leaves room for long terms beside their explanations.
  const ParseResult r = parse_options(2, argv, {.help_columns = 400});
  const std::string& text = r.message;
  const std::size_t begin = text.find("Keys in the window");
  const std::size_t end = text.find("Exit status:", begin);
  std::istringstream lines(text.substr(begin, end - begin));
  std::set<std::string> names;
  std::string line;
  std::getline(lines, line);  // the heading
  for (; std::getline(lines, line);) {
    // An entry's term starts at index 2, after the indent. A space there marks a wrapped
    // explanation, and shorter lines hold no term.
    if (line.size() < 3 || line[2] == ' ') continue;
    // The term ends at the first double space: in "  Escape, q  ..." that is index 11, so 9
    // characters are taken. Names in the help must therefore be parted by commas, not by gaps.
    add_names(line.substr(2, line.find("  ", 2) - 2), names);
  }
  return names;
}

std::set<std::string> man_page_keys() {
  const std::string page = source_file("docs/vortex.6");
  const std::size_t begin = page.find(".SH KEYS");
  // The section runs to the next .SH heading, or to the end of the page if none follows.
  std::istringstream lines(page.substr(begin, page.find("\n.SH", begin + 1) - begin));
  std::set<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    // Only the .B lines carry key names; the explanations between them are passed over.
    if (line.rfind(".B ", 0) == 0) add_names(line.substr(3), names);
  }
  return names;
}

std::set<std::string> readme_keys() {
  const std::string readme = source_file("README.md");
  const std::size_t begin = readme.find("### Keys while playing");
  // The table starts at its "| Key" heading row and ends at the first blank line after it.
  std::istringstream lines(
      readme.substr(begin, readme.find("\n\n", readme.find("| Key", begin)) - begin));
  std::set<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| ", 0) != 0 || line.rfind("| Key |", 0) == 0) continue;
    // Takes the first cell: in "| `q` | ..." the next " |" is at index 5, so 3 characters from
    // index 2 are taken.
    add_names(line.substr(2, line.find(" |", 2) - 2), names);
  }
  return names;
}

// The keys by the names the documents give them, as a host reports them.
std::map<std::string, WatchKey> named_keys() {
  // The extended flag is part of a key's identity and takes part in the comparison with the key
  // table, so it must be right for the arrows and their neighbours.
  const auto pc = [](std::uint8_t code, bool extended, char character = 0) {
    WatchKey key;
    key.key = PcKey{code, extended};
    key.character = character;
    return key;
  };
  std::map<std::string, WatchKey> keys{
      {"Escape", pc(0x01, false)},    {"Space", pc(0x39, false, ' ')}, {"Left", pc(0x4B, true)},
      {"Right", pc(0x4D, true)},      {"Up", pc(0x48, true)},          {"Down", pc(0x50, true)},
      {"Page Up", pc(0x49, true)},    {"Page Down", pc(0x51, true)},   {"Home", pc(0x47, true)},
      {"Backspace", pc(0x0E, false)}, {"F11", pc(0x57, false)},        {"F12", pc(0x58, false)},
      {".", pc(0x34, false, '.')},    {",", pc(0x33, false, ',')},     {"[", pc(0x1A, false, '[')},
      {"]", pc(0x1B, false, ']')},    {"q", pc(0x10, false, 'q')},     {"k", pc(0x25, false, 'k')},
      {"p", pc(0x19, false, 'p')},    {"f", pc(0x21, false, 'f')},     {"F1", pc(0x3B, false)},
      {"c", pc(0x2E, false, 'c')},
  };
  // "?" is entered as the slash key with Shift held.
  WatchKey question = pc(0x35, false, '/');
  question.shift = true;
  keys["?"] = question;
  for (int d = 0; d <= 9; ++d) {
    // The digit row runs from 1 to 9 and then 0: 1 is 0x02, 9 is 0x0A and 0 is 0x0B.
    keys[std::to_string(d)] =
        pc(static_cast<std::uint8_t>(d == 0 ? 0x0B : 0x01 + d), false, static_cast<char>('0' + d));
  }
  // Pause is told by its own flag rather than by a key code.
  WatchKey pause;
  pause.pause_key = true;
  keys["Pause"] = pause;
  keys["Play/Pause"] = pause;  // the media key, which the hosts report as Pause
  // The plain arrows must already be in the map, since operator[] would quietly add an empty key
  // for a missing name.
  for (const char* arrow : {"Left", "Right"}) {
    WatchKey shifted = keys[arrow];
    shifted.shift = true;
    keys[std::string("Shift+") + arrow] = shifted;
  }
  WatchKey alt_enter = pc(0x1C, false);
  alt_enter.alt = true;
  keys["Alt+Enter"] = alt_enter;
  return keys;
}

// Whether the player acts on the key, playing or paused.
bool players(const WatchKey& key) {
  // One state is enough, so a key that acts only while paused still counts.
  for (const bool paused : {false, true}) {
    const PlayerAct act = platform::player_action(key, paused).act;
    if (act != PlayerAct::demo && act != PlayerAct::ignore) return true;
  }
  return false;
}

TEST(KeysDocs, HelpTheManualPageAndTheReadmeNameTheSameKeys) {
  const std::set<std::string> help = help_keys();
  // Three empty sets would agree with each other, so an empty list has to fail by itself.
  EXPECT_FALSE(help.empty());
  EXPECT_EQ(man_page_keys(), help) << "the manual page against --help";
  EXPECT_EQ(readme_keys(), help) << "the README against --help";
}

TEST(KeysDocs, EveryKeyNamedActsAsTheDocumentsSay) {
  const std::map<std::string, WatchKey> keys = named_keys();
  // The test above holds the other two documents to the same set, so reading --help is enough
  // here.
  for (const std::string& name : help_keys()) {
    const auto found = keys.find(name);
    // A newly documented key must also be added to named_keys. The ASSERT stops the test before
    // the missing entry is used.
    ASSERT_NE(found, keys.end()) << "'" << name << "' is a key this test does not know";
    if (name == "Escape") {
      EXPECT_EQ(platform::player_action(found->second, false).act, PlayerAct::demo)
          << "Escape is the demo's";
    } else {
      EXPECT_TRUE(players(found->second)) << "'" << name << "' does nothing of the player's";
    }
  }
}

// The converse, from the key table the hosts use: a key that acts, plain or with Shift, is one
// the documents name (with Shift, unless it does just what it does without).
TEST(KeysDocs, EveryKeyThatActsIsNamed) {
  const std::set<std::string> documented = help_keys();
  std::vector<WatchKey> named;
  for (const auto& [name, key] : named_keys()) {
    // A key that named_keys knows but the help omits stays out, so it is reported below if it
    // acts.
    if (documented.count(name) != 0) named.push_back(key);
  }
  const auto is_named = [&](const WatchKey& key) {
    return std::any_of(named.begin(), named.end(), [&](const WatchKey& n) {
      return n.key == key.key && n.shift == key.shift && n.alt == key.alt;
    });
  };
  // Expects a key with Shift set. Shift is put back after each comparison so that the paused round
  // starts from the shifted key again.
  const auto same_as_without_shift = [](WatchKey key) {
    for (const bool paused : {false, true}) {
      const platform::PlayerAction shifted = platform::player_action(key, paused);
      key.shift = false;
      if (shifted != platform::player_action(key, paused)) return false;
      key.shift = true;
    }
    return true;
  };
  for (const platform::KeyTableRow& row : platform::kKeyTable) {
    for (const bool shift : {false, true}) {
      WatchKey key;
      key.key = PcKey{row.make_code, row.extended};
      key.shift = shift;
      // Spares the documents a separate "Shift+" name where Shift changes nothing, whether playing
      // or paused.
      if (shift && same_as_without_shift(key)) continue;
      if (players(key)) {
        EXPECT_TRUE(is_named(key))
            << (shift ? "Shift+" : "") << row.dom_code << " acts, but no document names it";
      }
    }
  }
}

}  // namespace
}  // namespace vortex::app
