// SDL's keyboard values as plain numbers, for tests that run without SDL: its scan codes are
// the USB HID keyboard usage IDs (usage page 7), its modifiers the KMOD bits of SDL 2.
#pragma once

namespace vortex::sdl_codes {

// clang-format off
inline constexpr int
    kA = 4, kK = 14, kM = 16, kP = 19, kQ = 20, kZ = 29, k1 = 30, k9 = 38, k0 = 39,
    kReturn = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44, kMinus = 45, kLeftBracket = 47, kRightBracket = 48,
    kBackslash = 49, kSemicolon = 51, kComma = 54, kPeriod = 55, kGrave = 53, kSlash = 56, kCapsLock = 57,
    kF1 = 58, kF10 = 67, kF11 = 68, kF12 = 69, kPrintScreen = 70, kScrollLock = 71, kPause = 72,
    kInsert = 73, kHome = 74, kPageUp = 75, kDelete = 76, kEnd = 77, kPageDown = 78,
    kRight = 79, kLeft = 80, kDown = 81, kUp = 82,
    kNumLock = 83, kKpDivide = 84, kKpMultiply = 85, kKpMinus = 86, kKpPlus = 87, kKpEnter = 88,
    kKp1 = 89, kKp7 = 95, kKp0 = 98, kKpPeriod = 99, kNonUsBackslash = 100, kApplication = 101,
    kF13 = 104, kMute = 127,
    kLeftCtrl = 224, kLeftShift = 225, kLeftAlt = 226, kLeftGui = 227,
    kRightCtrl = 228, kRightShift = 229, kRightAlt = 230, kRightGui = 231;

inline constexpr int
    kModLeftShift = 0x0001, kModRightShift = 0x0002,
    kModLeftCtrl = 0x0040, kModRightCtrl = 0x0080,
    kModLeftAlt = 0x0100, kModRightAlt = 0x0200,
    kModLeftGui = 0x0400,
    kModNum = 0x1000, kModCaps = 0x2000, kModMode = 0x4000, kModScroll = 0x8000;
// clang-format on

}  // namespace vortex::sdl_codes
