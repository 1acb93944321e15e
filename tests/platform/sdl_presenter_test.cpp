#ifdef VORTEX_HAVE_WINDOW
#include "platform/sdl/sdl_presenter.h"

#include <gtest/gtest.h>

namespace vortex::platform {
namespace {

TEST(RendererChoice, KnowsTheSoftwareRasterizersByTheirGlRendererString) {
  // Case does not matter, and a name such as swrast counts inside a longer string. "LLVM" alone
  // must not: the AMD row contains it and is still expected to be hardware.
  const struct {
    const char* gl_renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"LLVMPIPE", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI Intel(R) swrast", true},
      {"GDI Generic", true},
      {"SWR (LLVM 12.0.0, 256 bits)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6800 (navi21, LLVM 15.0.7, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (Mesa 22.3)", false},
      {"Apple M1", false},
      {"ANSWRING", false},  // SWR only as the prefix
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_software_rasterizer(c.gl_renderer), c.software) << c.gl_renderer;
  }
}

TEST(RendererChoice, LeavesOpenGlUnloadedWhereOnlySoftwareCanDrawIt) {
  const struct {
    GraphicsClues clues;
    bool may_be_hardware;
  } cases[] = {
      {{true, true}, true},            // a graphics card and an X server it draws for
      {{true, std::nullopt}, true},    // a graphics card, not on X11 (Wayland, another system)
      {{true, false}, false},          // a virtual X server on a machine with a card
      {{false, true}, false},          // no card's device: Mesa could only rasterize
      {{false, std::nullopt}, false},  // neither
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opengl_may_be_hardware(c.clues), c.may_be_hardware)
        << c.clues.gpu_device << ' ' << c.clues.x_direct_rendering.value_or(-1);
  }
}

}  // namespace
}  // namespace vortex::platform
#endif
