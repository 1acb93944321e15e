#include "platform/sdl/sdl_presenter.h"

#include <algorithm>
#include <cstring>

#include "export/display_colour.h"

namespace vortex::platform {
namespace {

using gfx::kScreenHeight;
using gfx::kScreenWidth;

bool same_frame(const gfx::Screen& a, const gfx::Screen& b) {
  return a.pixels == b.pixels && a.palette.entries == b.palette.entries;
}

}  // namespace

std::unique_ptr<SdlPresenter> SdlPresenter::create(SDL_Window* window,
                                                   const app::WindowOptions& options,
                                                   std::string* error) {
  // No SDL_RENDERER_PRESENTVSYNC: presenting must never hold the drawing back.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) {
    *error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlPresenter> presenter(new SdlPresenter(renderer, options));
  if (!presenter->make_source(error)) return nullptr;
  presenter->redraw();
  return presenter;
}

SdlPresenter::SdlPresenter(SDL_Renderer* renderer, const app::WindowOptions& options)
    : renderer_(renderer),
      aspect_(options.aspect),
      integer_scale_(options.integer_scale),
      argb_(gfx::kPixelCount) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    render_targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    max_texture_width_ = info.max_texture_width;
    max_texture_height_ = info.max_texture_height;
  }
}

SdlPresenter::~SdlPresenter() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (source_ != nullptr) SDL_DestroyTexture(source_);
  SDL_DestroyRenderer(renderer_);
}

bool SdlPresenter::make_source(std::string* error) {
  source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              kScreenWidth, kScreenHeight);
  if (source_ == nullptr) {
    *error = SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
  return true;
}

PictureGeometry SdlPresenter::geometry() const {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  return picture_geometry({width, height}, aspect_, integer_scale_);
}

bool SdlPresenter::present_if_changed(const gfx::Screen& screen) {
  if (has_frame_ && same_frame(screen, shown_)) return false;
  shown_.pixels = screen.pixels;
  shown_.palette = screen.palette;
  has_frame_ = true;
  upload();
  redraw();
  ++presented_frames_;
  return true;
}

void SdlPresenter::upload() {
  std::uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const auto& entry = shown_.palette.entries[static_cast<std::size_t>(i)];
    colours[i] = 0xFF000000u | std::uint32_t{exporting::display_intensity(entry[0])} << 16 |
                 std::uint32_t{exporting::display_intensity(entry[1])} << 8 |
                 exporting::display_intensity(entry[2]);
  }
  for (int i = 0; i < gfx::kPixelCount; ++i)
    argb_[static_cast<std::size_t>(i)] = colours[shown_.pixels[static_cast<std::size_t>(i)]];
  SDL_UpdateTexture(source_, nullptr, argb_.data(), kScreenWidth * 4);
}

SDL_Texture* SdlPresenter::prescaled(const PictureGeometry& geometry) {
  int scale_x = geometry.prescale_x;
  int scale_y = geometry.prescale_y;
  if (max_texture_width_ > 0) scale_x = std::min(scale_x, max_texture_width_ / kScreenWidth);
  if (max_texture_height_ > 0) scale_y = std::min(scale_y, max_texture_height_ / kScreenHeight);
  const Size size{kScreenWidth * std::max(1, scale_x), kScreenHeight * std::max(1, scale_y)};
  if (prescaled_ != nullptr && size == prescaled_size_) return prescaled_;
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 size.width, size.height);
  prescaled_size_ = size;
  if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  return prescaled_;
}

void SdlPresenter::redraw() {
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const PictureGeometry geometry = this->geometry();
  const Rect& picture = geometry.picture;
  if (has_frame_ && picture.width > 0 && picture.height > 0) {
    const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
    SDL_Texture* enlarged = nullptr;
    if (!geometry.whole_multiples && render_targets_) enlarged = prescaled(geometry);
    if (enlarged != nullptr && SDL_SetRenderTarget(renderer_, enlarged) == 0) {
      SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, enlarged, nullptr, &target);
    } else {
      SDL_RenderCopy(renderer_, source_, nullptr, &target);
    }
  }
  SDL_RenderPresent(renderer_);
}

void SdlPresenter::recreate_textures() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  if (source_ != nullptr) SDL_DestroyTexture(source_);
  source_ = nullptr;
  std::string ignored;
  if (!make_source(&ignored)) return;
  if (has_frame_) upload();
}

}  // namespace vortex::platform
