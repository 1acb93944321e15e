/*
 * Decodes the built-in PNG into RGBA bytes and hands them to SDL as the window's icon.
 */
#include "platform/sdl/window_icon.h"

#include <SDL.h>
#include <png.h>

namespace vortex::platform {

IconImage decode_png(const unsigned char* png, std::size_t size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png, size) == 0) return {};
  image.format = PNG_FORMAT_RGBA;
  IconImage icon;
  // The size macro reads image.format, so the format has to be set first; at four bytes a pixel,
  // 64x64 takes 16384.
  icon.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return {};
  }
  icon.width = static_cast<int>(image.width);
  icon.height = static_cast<int>(image.height);
  return icon;
}

void set_window_icon(SDL_Window* window) {
  IconImage icon = decode_png(kWindowIconPng, kWindowIconPngSize);
  if (icon.width == 0) return;
  // The surface borrows icon.rgba without copying it, so icon must outlive the surface.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon.rgba.data(), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace vortex::platform
