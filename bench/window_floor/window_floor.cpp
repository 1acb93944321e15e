// The floor of the window's CPU: a program that does nothing but sleep to the ticks and show
// the pictures the window shows. It runs the demo headless first to learn at which ticks the
// picture changes, makes a pool of those pictures at the window's size beforehand, then opens
// a window of that size with the renderer the window picks on a display without a graphics
// card (SDL's software one over the X server's shared memory) and, in real time, presents a
// picture of the pool at every tick where the demo's picture changed. It prints the CPU time
// (user and system) from opening the display to the end, less the making of the pool, and
// before it that of the headless run, the drawing any window does beside presenting.
//
//   vortex_window_floor [WIDTH HEIGHT]      (default 960 720, the window's default size)
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "demo/scenes.h"
#include "gfx/display_colour.h"
#include "gfx/picture_scaler.h"
#include "platform/headless_host.h"
#include "services/runtime.h"
#include "services/ticks.h"

namespace {

using namespace vortex;

constexpr std::size_t kPoolSize = 24;

struct Schedule {
  std::vector<bool> changed;  // by tick: the picture differs from the tick's before
  std::vector<std::vector<std::uint32_t>> screens;  // a spread of changed pictures, in ARGB
};

std::vector<std::uint32_t> argb(const gfx::Screen& screen) {
  const std::array<std::uint32_t, 256> colours = gfx::display_argb(screen.palette.entries);
  std::vector<std::uint32_t> out(gfx::kPixelCount);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = colours[screen.pixels[i]];
  return out;
}

Schedule run_headless() {
  Schedule schedule;
  platform::HeadlessHost host;
  auto screen = std::make_unique<gfx::Screen>();
  auto last = std::make_unique<gfx::Screen>();
  auto runtime = std::make_unique<services::Runtime>(host, *screen);
  auto demo = std::make_unique<demo::Demo>(*runtime);
  bool first = true;
  host.set_tick_listener([&](std::uint64_t t, const gfx::Screen& s) {
    if (schedule.changed.size() <= t) schedule.changed.resize(t + 1, false);
    const bool changed =
        first || s.pixels != last->pixels || s.palette.entries != last->palette.entries;
    first = false;
    schedule.changed[t] = changed;
    if (changed) {
      *last = s;
      // Every 60th change, so that the pool spreads over the scenes.
      const auto count = static_cast<std::size_t>(
          std::count(schedule.changed.begin(), schedule.changed.end(), true));
      if (count % 60 == 1 && schedule.screens.size() < kPoolSize)
        schedule.screens.push_back(argb(s));
    }
  });
  try {
    demo::run_demo(*demo);
  } catch (const services::ProgramEnd&) {
  }
  return schedule;
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& v) { return v.tv_sec + v.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc > 2 ? std::atoi(argv[1]) : 960;
  const int height = argc > 2 ? std::atoi(argv[2]) : 720;
  const double demo_start = cpu_seconds();
  const Schedule schedule = run_headless();
  const double demo_cpu = cpu_seconds() - demo_start;

  // The CPU from here on, less the making of the pool.
  const double cpu_start = cpu_seconds();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer =
      window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (renderer == nullptr) {
    std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 1;
  }
  // The pool, already enlarged to the window, each in a texture of the window's own format.
  gfx::PictureScaler scaler;
  scaler.resize({width, height}, gfx::sharp_prescale(gfx::kScreenWidth, width),
                gfx::sharp_prescale(gfx::kScreenHeight, height));
  const double pool_start = cpu_seconds();
  std::vector<SDL_Texture*> pool;
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height);
  for (const auto& screen : schedule.screens) {
    scaler.scale(screen.data(), picture.data(), width);
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                             SDL_TEXTUREACCESS_STATIC, width, height);
    SDL_UpdateTexture(texture, nullptr, picture.data(), width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    pool.push_back(texture);
  }

  const double pool_cpu = cpu_seconds() - pool_start;
  const auto start = std::chrono::steady_clock::now();
  std::size_t next = 0;
  std::uint64_t presents = 0;
  for (std::uint64_t t = 0; t < schedule.changed.size(); ++t) {
    std::this_thread::sleep_until(start +
                                  std::chrono::nanoseconds(services::tick_time(t, 1000000000)));
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    if (!schedule.changed[t]) continue;
    SDL_RenderCopy(renderer, pool[next], nullptr, nullptr);
    SDL_RenderPresent(renderer);
    next = (next + 1) % pool.size();
    ++presents;
  }
  const double cpu = cpu_seconds() - cpu_start - pool_cpu;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("ticks %zu presents %llu wall %.2f s demo %.3f s cpu %.3f s\n",
              schedule.changed.size(), static_cast<unsigned long long>(presents), wall, demo_cpu,
              cpu);
  for (SDL_Texture* texture : pool) SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
