/*
 * Checks how key bytes become handler calls, in two separate steps. detect_key compares a byte and
 * the normalised shift status with the enabled slots and marks a match as pending; escape_trap
 * later runs the handler of a pending slot, at most one per call. A slot has to be defined and
 * enabled before a key can mark it, and it needs a handler for anything to run. Once the program
 * is ending, keys are still matched but handlers no longer run.
 */
#include "services/key_trap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/runtime_error.h"
#include "services_fixture.h"

namespace vortex::services {
namespace {

using testing::arm_escape_trap;
using testing::ArmedRuntimeTest;
using testing::kEscapeSlotFlags;

// Either Shift bit (0x01, 0x02) sets both, bits 0x10 and 0x80 of the status are dropped, and the
// extended flag alone decides bit 7. For example, 0x71 with the flag loses 0x10 to give 0x61,
// gains the second Shift bit to give 0x63, and ends as 0xE3.
TEST(NormaliseFlagsTest, FollowsTheBitTable) {
  const struct {
    std::uint8_t flags;
    bool extended;
    std::uint8_t normal;
  } cases[] = {
      {0x00, false, 0x00}, {0x01, false, 0x03}, {0x02, false, 0x03}, {0x03, false, 0x03},
      {0x04, false, 0x04}, {0x08, false, 0x08}, {0x10, false, 0x00}, {0x20, false, 0x20},
      {0x40, false, 0x40}, {0x80, false, 0x00}, {0x80, true, 0x80},  {0x00, true, 0x80},
      {0xFF, false, 0x6F}, {0x71, true, 0xE3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalise_flags(c.flags, c.extended), c.normal)
        << std::hex << int{c.flags} << (c.extended ? " extended" : "");
  }
}

class EscapeTrapTest : public ArmedRuntimeTest {};

TEST_F(EscapeTrapTest, EscapeInAnyLockStateEndsTheRun) {
  const struct {
    std::uint8_t status;
    int slot;
  } cases[] = {
      {0x00, 15}, {0x20, 16}, {0x40, 17}, {0x60, 18},  // the four lock states
      {0x10, 15}, {0x80, 15}, {0x90, 15}, {0xB0, 16},
      {0xF0, 18},  // Scroll Lock and Insert are ignored
  };
  for (const auto& c : cases) {
    // Each case needs its own runtime, because ending is final: after the first throw the same
    // trap would run no further handler.
    services::Runtime run(host, screen);
    arm_escape_trap(run.trap, [&run] { run.end_program(); });
    EXPECT_TRUE(run.trap.detect_key(kEscapeScanCode, c.status)) << std::hex << int{c.status};
    for (int slot = 15; slot <= 18; ++slot) {
      EXPECT_EQ(run.trap.slot(slot).pending, slot == c.slot) << std::hex << int{c.status};
    }
    EXPECT_THROW(run.escape_trap(), ProgramEnd) << std::hex << int{c.status};
    EXPECT_TRUE(run.trap.ending());
  }
}

// Flags are matched as a whole, not as a subset: 0x64 contains the lock state 0x60 but also bit
// 0x04, so it fits no slot. Calling escape_trap after each press shows that nothing was left
// pending.
TEST_F(EscapeTrapTest, EscapeWithShiftCtrlOrAltDoesNothing) {
  for (std::uint8_t status : {0x01, 0x02, 0x03, 0x04, 0x08, 0x0C, 0x21, 0x64, 0x68, 0x7F}) {
    EXPECT_FALSE(press(kEscapeScanCode, status)) << std::hex << int{status};
    EXPECT_NO_THROW(runtime.escape_trap()) << std::hex << int{status};
  }
  EXPECT_FALSE(runtime.trap.ending());
}

TEST_F(EscapeTrapTest, ReleasesAndOtherKeysDoNothing) {
  for (std::uint8_t byte : {0x81, 0x1C, 0x39, 0x02, 0x3B, 0x00, 0xFF}) {
    for (std::uint8_t status : kEscapeSlotFlags) {
      EXPECT_FALSE(press(byte, status)) << std::hex << int{byte};
      EXPECT_NO_THROW(runtime.escape_trap()) << std::hex << int{byte};
    }
  }
}

// After a prefix, Escape is looked up with flags 0x80 instead of 0x00 and matches no slot. That
// one byte uses up the prefix, so the plain Escape after the loop matches again.
TEST_F(EscapeTrapTest, ExtendedPrefixSetsBit7ForTheNextByteOnly) {
  for (std::uint8_t prefix : {0xE0, 0xE1}) {
    EXPECT_FALSE(press(prefix, 0x00));
    EXPECT_FALSE(press(kEscapeScanCode, 0x00)) << std::hex << int{prefix};
    EXPECT_NO_THROW(runtime.escape_trap());
  }
  EXPECT_TRUE(press(kEscapeScanCode, 0x00));  // the prefix is forgotten after one byte
  EXPECT_THROW(runtime.escape_trap(), ProgramEnd);
}

TEST_F(EscapeTrapTest, HeldDownRepeatsChangeNothing) {
  EXPECT_TRUE(press(kEscapeScanCode, 0x00));
  EXPECT_TRUE(press(kEscapeScanCode, 0x00));
  EXPECT_THROW(runtime.escape_trap(), ProgramEnd);
  // detect_key still reports a match after the end, but the checks that follow neither throw nor
  // record a second end.
  EXPECT_TRUE(press(kEscapeScanCode, 0x00));
  EXPECT_NO_THROW(runtime.escape_trap());
  EXPECT_NO_THROW(runtime.escape_trap());
  EXPECT_EQ(observer.end_ticks.size(), 1u);
}

TEST(KeyTrapTest, PressBeforeArmingIsNotActedOnLater) {
  KeyTrap trap;
  int runs = 0;
  // An unmatched press is dropped rather than stored, whether the slot is undefined or only
  // disabled. Enabling slot 15 afterwards therefore finds nothing to run, and a fresh press is
  // needed.
  EXPECT_FALSE(trap.detect_key(kEscapeScanCode, 0x00));
  trap.define_trap_key(15, 0x00, kEscapeScanCode);
  trap.set_trap_handler(15, [&runs] { ++runs; });
  EXPECT_FALSE(trap.detect_key(kEscapeScanCode, 0x00));  // defined, not yet enabled
  trap.enable_trap_key(15);
  trap.escape_trap();
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(trap.slot(15).pending);
  EXPECT_TRUE(trap.detect_key(kEscapeScanCode, 0x00));
  trap.escape_trap();
  EXPECT_EQ(runs, 1);
}

// Pending is a flag, not a count, so three matches collapse into one handler run and the second
// check finds nothing.
TEST(KeyTrapTest, RepeatsBeforeACheckRunTheHandlerOnce) {
  KeyTrap trap;
  int runs = 0;
  arm_escape_trap(trap, [&runs] { ++runs; });
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(trap.detect_key(kEscapeScanCode, 0x20));
  trap.escape_trap();
  trap.escape_trap();
  EXPECT_EQ(runs, 1);
}

// The first press is already pending when the ending is marked, the second comes after it; neither
// may reach the handler, and slot 15 must not stay pending.
TEST(KeyTrapTest, NoHandlerRunsOnceTheProgramIsEnding) {
  KeyTrap trap;
  int runs = 0;
  arm_escape_trap(trap, [&runs] { ++runs; });
  EXPECT_TRUE(trap.detect_key(kEscapeScanCode, 0x00));
  trap.mark_ending();
  trap.escape_trap();
  EXPECT_TRUE(trap.detect_key(kEscapeScanCode, 0x40));
  trap.escape_trap();
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(trap.slot(15).pending);
}

TEST(KeyTrapTest, DueHandlersRunOnePerCheckInSlotOrder) {
  KeyTrap trap;
  std::string ran;
  // The returned handler outlives the call to record, so it holds its own copy of name, while ran
  // is shared by reference and collects the letters in the order the handlers run.
  const auto record = [&ran](char name) { return [&ran, name] { ran += name; }; };
  trap.define_trap_key(15, 0x00, kEscapeScanCode);
  trap.define_trap_key(17, 0x40, kEscapeScanCode);
  trap.define_trap_key(19, 0x00, kEscapeScanCode);  // same pattern as 15: never reached
  trap.define_trap_key(20, kRightShift, 0x1C);      // Shift+Enter, either Shift
  trap.set_trap_handler(15, record('a'));
  trap.set_trap_handler(17, record('b'));
  trap.set_trap_handler(19, record('x'));
  trap.set_trap_handler(20, record('c'));
  for (int slot : {15, 17, 19, 20}) trap.enable_trap_key(slot);
  EXPECT_EQ(trap.slot(20).flags, kRightShift | kLeftShift);

  // The keys arrive in the order c, b, a but the handlers run as a, b, c: slot number decides, not
  // arrival. Left Shift matches slot 20 although it was defined with right Shift, since its flags
  // were widened to both.
  EXPECT_TRUE(trap.detect_key(0x1C, kLeftShift));
  EXPECT_TRUE(trap.detect_key(kEscapeScanCode, 0x40));
  EXPECT_TRUE(trap.detect_key(kEscapeScanCode, 0x00));
  EXPECT_FALSE(trap.slot(19).pending);
  std::vector<std::string> after_each;
  for (int check = 0; check < 4; ++check) {
    trap.escape_trap();
    after_each.push_back(ran);
  }
  EXPECT_EQ(after_each, (std::vector<std::string>{"a", "ab", "abc", "abc"}));
}

// A match on a slot without a handler still marks it pending, so the check has to clear it; slot
// 16 then works as usual.
TEST(KeyTrapTest, PendingSlotWithoutHandlerIsClearedAndRunsNothing) {
  KeyTrap trap;
  int runs = 0;
  trap.define_trap_key(25, 0x00, kEscapeScanCode);
  trap.enable_trap_key(25);
  trap.define_trap_key(16, 0x20, kEscapeScanCode);
  trap.set_trap_handler(16, [&runs] { ++runs; });
  trap.enable_trap_key(16);
  EXPECT_TRUE(trap.detect_key(kEscapeScanCode, 0x00));
  EXPECT_TRUE(trap.slot(25).pending);
  trap.escape_trap();
  EXPECT_FALSE(trap.slot(25).pending);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(trap.detect_key(kEscapeScanCode, 0x20));
  trap.escape_trap();
  EXPECT_EQ(runs, 1);
}

// Slots 15 and 25 are both valid ends of the range. Outside it, even the plain read through slot()
// raises the error.
TEST(KeyTrapTest, SlotsOutsideFifteenToTwentyFiveAreIllegalCalls) {
  KeyTrap trap;
  const auto expect_illegal = [](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), kIllegalFunctionCall);
    }
  };
  for (int slot : {-1, 0, 1, 14, 26, 255}) {
    expect_illegal([&] { trap.define_trap_key(slot, 0x00, kEscapeScanCode); });
    expect_illegal([&] { trap.set_trap_handler(slot, [] {}); });
    expect_illegal([&] { trap.enable_trap_key(slot); });
    expect_illegal([&] { trap.slot(slot); });
  }
  EXPECT_NO_THROW(trap.define_trap_key(25, 0x00, kEscapeScanCode));
  EXPECT_NO_THROW(trap.enable_trap_key(15));
}

}  // namespace
}  // namespace vortex::services
