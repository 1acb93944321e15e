// The extended-precision type the drawing and the scenes evaluate their expressions in: the
// 80-bit type where the machine has one. The browser's module, whose only wider type is done in
// software (about ten times the whole run's time), builds with VORTEX_EXTENDED_IS_DOUBLE; a test
// runs that module over the whole run and holds its trace to the reference, which double keeps
// to the last bit.
#pragma once

namespace vortex::gfx {

#ifdef VORTEX_EXTENDED_IS_DOUBLE
using Extended = double;
#else
using Extended = long double;
#endif

// A constant of the expressions, in the extended type: 8.0_ext.
constexpr Extended operator""_ext(long double value) {
  return static_cast<Extended>(value);
}

}  // namespace vortex::gfx
