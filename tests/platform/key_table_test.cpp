#include "platform/key_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <utility>

namespace vortex::platform {
namespace {

// Each host's name picks one row: a name given twice would make the later row unreachable.
TEST(KeyTable, EachHostNameIsGivenOnceAndLeadsBackToItsRow) {
  std::set<int> usages;
  std::set<std::string_view> codes;
  for (const KeyTableRow& row : kKeyTable) {
    const PcKey key{row.make_code, row.extended};
    EXPECT_TRUE(usages.insert(row.usb_usage).second) << "usage " << row.usb_usage;
    EXPECT_EQ(pc_key_at_usb_usage(row.usb_usage), key) << "usage " << row.usb_usage;
    if (row.dom_code.empty()) continue;
    EXPECT_TRUE(codes.insert(row.dom_code).second) << row.dom_code;
    EXPECT_EQ(pc_key_at_dom_code(row.dom_code), key) << row.dom_code;
  }
}

// Apart from the ISO key left of Enter, which sends Backslash's code, every PC key has one row
// and both hosts name it.
TEST(KeyTable, EveryPcKeyOnceWithANameOnBothHosts) {
  std::set<std::pair<std::uint8_t, bool>> keys;
  int without_dom_code = 0;
  for (const KeyTableRow& row : kKeyTable) {
    if (row.dom_code.empty()) {
      ++without_dom_code;
      EXPECT_EQ(row.usb_usage, 0x32) << "only the ISO key left of Enter has no name on the page";
      continue;
    }
    EXPECT_TRUE(keys.insert({row.make_code, row.extended}).second)
        << int(row.make_code) << (row.extended ? " extended" : "");
  }
  EXPECT_EQ(without_dom_code, 1);
  EXPECT_EQ(pc_key_at_usb_usage(0x32), pc_key_at_dom_code("Backslash"));
}

TEST(KeyTable, UnknownNamesAreNoKey) {
  EXPECT_FALSE(pc_key_at_dom_code(""));
  EXPECT_FALSE(pc_key_at_dom_code("Pause"));
  EXPECT_FALSE(pc_key_at_dom_code("escape"));
  EXPECT_FALSE(pc_key_at_usb_usage(0));
  EXPECT_FALSE(pc_key_at_usb_usage(0x48));  // Pause
}

}  // namespace
}  // namespace vortex::platform
