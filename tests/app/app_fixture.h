// A whole run on the headless host with the streams the program would print on.
#pragma once

#include <sstream>

#include "demo/run_fixture.h"

namespace vortex::app::testing {

using demo::testing::kOpeningTicks;

class HeadlessRunTest : public demo::testing::RunTest {
 protected:
  std::ostringstream out;
  std::ostringstream err;
};

}  // namespace vortex::app::testing
