// Which SDL renderer presents the picture. OpenGL drawn by a software rasterizer (as on a
// display without a graphics card, or a virtual one) spends many times the CPU of SDL's own
// software renderer writing straight into the window system's shared memory.
#pragma once

#include <string_view>

namespace vortex::platform {

// True for the GL_RENDERER strings of the software rasterizers of Mesa and of Windows
// ("llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "SWR ...",
// "GDI Generic"), in any letter case.
bool is_software_rasterizer(std::string_view gl_renderer);

}  // namespace vortex::platform
