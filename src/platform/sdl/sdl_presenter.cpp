/*
 * Draws the palette-indexed screen enlarged in an SDL window, with an optional line of text over
 * it. A new frame is compared with the one on show and its changed pixels become ARGB; then
 * redraw_areas() patches the window's surface in place, or redraw() builds the whole window again.
 * The patch depends on in_window_, which is set when redraw() has scaled straight into that
 * surface. Textures are cached behind size and currency flags, so changing the frame, look or
 * window size remakes what it affects.
 */
#include "platform/sdl/sdl_presenter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "gfx/display_colour.h"
#include "platform/osd.h"
#include "platform/sdl/x11_window.h"

namespace vortex::platform {
namespace {

using gfx::kScreenHeight;
using gfx::kScreenWidth;

// Finds the text anywhere, inside a longer word too, whatever the letter case. The casts matter
// because std::tolower is undefined for negative char values.
bool contains_word(std::string_view text, std::string_view word) {
  const auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  return std::search(text.begin(), text.end(), word.begin(), word.end(), same) != text.end();
}

// Compares palettes as well as indices, since a palette change alone can alter the picture.
bool same_frame(const gfx::Screen& a, const gfx::Screen& b) {
  return a.pixels == b.pixels && a.palette.entries == b.palette.entries;
}

// Screen rows no more than this many apart are drawn again together, as one rectangle: none,
// for over the demo's run, spans of changed rows that only touch give a sixth less picture to
// make again than those joined across two unchanged rows (each with the columns of all its
// rows), for three times the rectangles, which cost the window next to nothing.
constexpr int kRowJoinGap = 0;
// Rows, then columns, as half-open ranges: the end is one past the last.
constexpr gfx::Area kWholeScreen{{0, kScreenHeight}, {0, kScreenWidth}};

// An OpenGL renderer whose GL is a software rasterizer.
bool draws_with_software_gl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  // Comparing six characters also accepts the OpenGL ES drivers, whose names begin the same way.
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  // The renderer's context is current once it is made.
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  // Looked up through SDL at run time, so the program needs no link to a GL library of its own.
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  const unsigned char* name = get_string(kGlRenderer);
  return name != nullptr && is_software_rasterizer(reinterpret_cast<const char*>(name));
}

// Whether a graphics card's device node exists: a render node or card of the kernel's direct
// rendering manager, or the device of the vendor driver that has none.
bool has_gpu_device() {
#ifdef __linux__
  // With an error code, a missing directory yields an empty loop instead of an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return std::filesystem::exists("/dev/nvidia0", error);
#else
  // Elsewhere a card is assumed; the check on the finished renderer can still turn OpenGL down.
  return true;
#endif
}

// SDL's software renderer over the window system's own framebuffer (shared memory on X11),
// not over a window surface that SDL would itself draw with OpenGL.
SDL_Renderer* software_renderer(SDL_Window* window) {
  // Set before the renderer is made, because SDL reads it when it creates the window's
  // framebuffer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL_CreateRenderer takes a driver's index, so the name has to be looked up in the list first.
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, "software") == 0) {
      return SDL_CreateRenderer(window, i, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
  }
  return nullptr;
}

}  // namespace

// Judges the renderer string that OpenGL reports. A name such as "llvmpipe" may stand anywhere in
// it and in any case, while the last test wants its four characters exactly, at the start.
bool is_software_rasterizer(std::string_view gl_renderer) {
  for (const std::string_view name :
       {"llvmpipe", "softpipe", "software rasterizer", "swrast", "gdi generic"}) {
    if (contains_word(gl_renderer, name)) return true;
  }
  return gl_renderer.substr(0, 4) == "SWR ";  // OpenSWR, by its prefix only
}

// An unknown answer about direct rendering counts as yes: a device with no answer gives true, a
// device with a plain "no" gives false, and no device gives false whatever the other clue says.
bool opengl_may_be_hardware(const GraphicsClues& clues) {
  return clues.gpu_device && clues.x_direct_rendering.value_or(true);
}

// Tries renderers from the most to the least preferred; each step runs when the earlier ones left
// no renderer. On failure *error holds SDL's message and the result is null.
std::unique_ptr<SdlPresenter> SdlPresenter::create(SDL_Window* window,
                                                   const WindowSettings& settings,
                                                   std::string* error) {
  // No SDL_RENDERER_PRESENTVSYNC: presenting must never hold the drawing back.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // A renderer asked for by name (SDL_RENDER_DRIVER) is used whatever draws it. Otherwise
  // OpenGL is tried only where it may have a graphics card, and left where it has none.
  const char* requested = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool asked_for = requested != nullptr && *requested != '\0';
  SDL_Renderer* renderer = nullptr;
  if (!asked_for &&
      !opengl_may_be_hardware({has_gpu_device(), x11_offers_direct_rendering(window)})) {
    renderer = software_renderer(window);
  }
  // Reached with a driver asked for by name, with a likely graphics card, or when the software
  // renderer could not be made.
  if (renderer == nullptr) {
    renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  }
  // Only a finished context can name its rasterizer, hence the test after creation. The old
  // renderer goes first because SDL allows one per window.
  if (renderer != nullptr && !asked_for && draws_with_software_gl(renderer)) {
    SDL_DestroyRenderer(renderer);
    renderer = software_renderer(window);
  }
  // Last resort: any driver, with no capability demanded, which is why render targets are checked
  // before use.
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) {
    *error = SDL_GetError();
    return nullptr;
  }
  // The presenter owns the renderer from here on, so the early return below also destroys it.
  std::unique_ptr<SdlPresenter> presenter(new SdlPresenter(renderer, settings));
  if (!presenter->make_source(error)) return nullptr;
  // No frame has arrived yet, so this paints the window black.
  presenter->redraw();
  return presenter;
}

SdlPresenter::SdlPresenter(SDL_Renderer* renderer, const WindowSettings& settings)
    : renderer_(renderer),
      aspect_(settings.aspect),
      integer_scale_(settings.integer_scale),
      look_(settings.look),
      argb_(gfx::kPixelCount) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    render_targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    // With this renderer SDL's own stretching is passed over in favour of the scaler and CRT code
    // here.
    scales_on_cpu_ = std::strcmp(info.name, "software") == 0;
    max_texture_width_ = info.max_texture_width;
    max_texture_height_ = info.max_texture_height;
  }
}

// Textures go before the renderer: SDL frees a renderer's remaining textures with it, and
// destroying them afterwards would touch freed memory.
SdlPresenter::~SdlPresenter() {
  if (osd_ != nullptr) SDL_DestroyTexture(osd_);
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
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
  // Nearest sampling keeps pixel edges sharp; any smoothing is left to the prescaled texture.
  SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
  return true;
}

// Worked out afresh from the output size in pixels on each call, so a resize needs no notification
// here.
PictureGeometry SdlPresenter::geometry() const {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  return picture_geometry({width, height}, aspect_, integer_scale_);
}

// Returns false, drawing nothing, when the frame equals the one on show. Otherwise it stores the
// frame, draws it and counts it.
bool SdlPresenter::present_if_changed(const gfx::Screen& screen) {
  if (has_frame_ && same_frame(screen, shown_)) return false;
  const std::array<std::uint32_t, 256> colours = gfx::display_argb(screen.palette.entries);
  // Only what shows otherwise: pixels of other indices, or of colours the palette changed.
  std::vector<gfx::Area> areas{kWholeScreen};
  if (has_frame_) {
    std::array<bool, 256> recoloured;
    // If entry 5 changes colour, recoloured[5] is true and pixels of index 5 count as changed
    // though their index stayed the same.
    for (std::size_t i = 0; i < colours.size(); ++i) recoloured[i] = colours[i] != colours_[i];
    areas = gfx::changed_areas(shown_.pixels, screen.pixels, recoloured, kRowJoinGap);
  }
  // The old frame may be overwritten only now that the areas are known, and must be before
  // convert(), which reads shown_ and colours_.
  shown_.pixels = screen.pixels;
  shown_.palette = screen.palette;
  colours_ = colours;
  has_frame_ = true;
  convert(areas);
  if (!redraw_areas(areas)) redraw();
  ++presented_frames_;
  return true;
}

// Refreshes argb_ inside the areas and leaves the rest, which must already match shown_. Row 2,
// columns 3 to 5, writes entries 2 * kScreenWidth + 3 and + 4.
void SdlPresenter::convert(const std::vector<gfx::Area>& areas) {
  for (const gfx::Area& area : areas) {
    for (int y = area.rows.first; y < area.rows.end; ++y) {
      const auto row = static_cast<std::size_t>(y) * kScreenWidth;
      for (auto i = row + static_cast<std::size_t>(area.columns.first);
           i < row + static_cast<std::size_t>(area.columns.end); ++i) {
        argb_[i] = colours_[shown_.pixels[i]];
      }
    }
  }
  // Both textures are now behind argb_; they are refilled when next needed, so a frame patched
  // straight into the window costs no upload.
  picture_current_ = false;
  source_current_ = false;
}

// Uploads the whole of argb_ on first use after a change; the pitch is four bytes per pixel.
SDL_Texture* SdlPresenter::source() {
  if (!source_current_) SDL_UpdateTexture(source_, nullptr, argb_.data(), kScreenWidth * 4);
  source_current_ = true;
  return source_;
}

// Gives a texture of exactly the picture's size, filled by the CRT renderer or the scaler. Null
// when it cannot be created or locked, and redraw() then falls back on a stretched copy.
SDL_Texture* SdlPresenter::made_on_cpu(const PictureGeometry& geometry, bool crt) {
  const Size size{geometry.picture.width, geometry.picture.height};
  if (picture_ == nullptr || !(picture_size_ == size)) {
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    // The window's own format, so that the copy to it is a plain copy of rows.
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 size.width, size.height);
    if (picture_ == nullptr) return nullptr;
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
    picture_size_ = size;
    picture_current_ = false;
  }
  // Same frame, size and look: the finished picture serves again, for instance when only the text
  // over it changed.
  if (picture_current_ && picture_crt_ == crt) return picture_;
  if (crt && !(crt_.size() == size)) crt_.resize(size);
  if (!crt && !(scaler_.size() == size))
    scaler_.resize(size, geometry.prescale_x, geometry.prescale_y);
  void* pixels = nullptr;
  int pitch = 0;
  // A locked streaming texture does not promise its old contents, so the whole picture is written.
  // The pitch is in bytes and may include padding; dividing by 4 turns it into pixels.
  if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return nullptr;
  if (crt) {
    crt_.render(shown_, static_cast<std::uint32_t*>(pixels), pitch / 4);
  } else {
    scaler_.scale(argb_.data(), static_cast<std::uint32_t*>(pixels), pitch / 4);
  }
  SDL_UnlockTexture(picture_);
  picture_current_ = true;
  picture_crt_ = crt;
  return picture_;
}

// The window's surface if pixels can be written straight into it, else null. It must need no
// locking, hold 32-bit pixels in the order argb_ uses, and contain the whole picture, since the
// scaler writes without checking against the surface.
SDL_Surface* SdlPresenter::direct_surface(const PictureGeometry& geometry) {
  SDL_Window* window = SDL_RenderGetWindow(renderer_);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  const Rect& picture = geometry.picture;
  if (surface == nullptr || SDL_MUSTLOCK(surface) || surface->pixels == nullptr ||
      (surface->format->format != SDL_PIXELFORMAT_RGB888 &&
       surface->format->format != SDL_PIXELFORMAT_ARGB8888) ||
      picture.x < 0 || picture.y < 0 || picture.x + picture.width > surface->w ||
      picture.y + picture.height > surface->h) {
    return nullptr;
  }
  return surface;
}

namespace {

// The picture's first pixel in the window's surface.
std::uint32_t* picture_origin(SDL_Surface* surface, const Rect& picture) {
  // The pitch counts bytes, so the sum is made on a byte pointer: x 10, y 2 and a pitch of 2560
  // give 2 * 2560 + 10 * 4 = 5160 bytes.
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels) +
                 static_cast<std::size_t>(picture.y) * surface->pitch +
                 static_cast<std::size_t>(picture.x) * 4;
  return reinterpret_cast<std::uint32_t*>(pixels);
}

// The picture's rows that a layer over `box` covers.
gfx::RowSpan rows_under(const Rect& box, const Rect& picture) {
  // From window to picture coordinates, cut to the picture: a box at y 26, 20 high, over a picture
  // at y 10 covers rows 16 to 36.
  return {std::max(box.y - picture.y, 0), std::min(box.y + box.height - picture.y, picture.height)};
}

}  // namespace

// Scales the whole frame into the surface, to be shown by the present that ends redraw(). False
// means nothing was drawn and another way is needed.
bool SdlPresenter::scale_into_window(const PictureGeometry& geometry) {
  SDL_Surface* surface = direct_surface(geometry);
  if (surface == nullptr) return false;
  // The bars' clear, queued, must reach the surface before the picture does.
  SDL_RenderFlush(renderer_);
  const Rect& picture = geometry.picture;
  const Size size{picture.width, picture.height};
  if (!(scaler_.size() == size)) scaler_.resize(size, geometry.prescale_x, geometry.prescale_y);
  scaler_.scale(argb_.data(), picture_origin(surface, picture), surface->pitch / 4);
  // Geometry, surface and pixel pointer are kept so that redraw_areas() can tell whether the
  // picture is still there; no text lies over it yet.
  in_window_ = InWindow{geometry, surface, surface->pixels, {}};
  return true;
}

// Remakes just the given parts, plus the rows under the old and new text. An empty list is valid
// and refreshes the text alone. False tells the caller to run redraw().
bool SdlPresenter::redraw_areas(const std::vector<gfx::Area>& areas) {
  if (!in_window_ || !has_frame_) return false;
  const PictureGeometry geometry = this->geometry();
  SDL_Surface* surface = direct_surface(geometry);
  // A surface made again (after a resize) holds nothing of the picture.
  if (surface == nullptr || !(geometry == in_window_->geometry) || surface != in_window_->surface ||
      surface->pixels != in_window_->pixels) {
    return false;
  }
  const Rect& picture = geometry.picture;
  std::vector<gfx::Area> parts;  // the picture's to make again
  for (const gfx::Area& area : areas) {
    // Areas arrive in screen pixels and are turned into the enlarged pixels they affect.
    gfx::add_area(parts, {scaler_.output_rows(area.rows), scaler_.output_columns(area.columns)});
  }
  // The layer is laid over rows made afresh only, and the rows it covered show the picture
  // again.
  Rect where;
  SDL_Texture* osd = osd_texture(picture, &where);
  if (osd == nullptr) where = {};
  const gfx::RowSpan across{0, picture.width};
  if (where.height > 0) gfx::add_area(parts, {rows_under(where, picture), across});
  // Without the old box's rows, text that vanished or grew shorter would stay in the window.
  if (in_window_->osd.height > 0) {
    gfx::add_area(parts, {rows_under(in_window_->osd, picture), across});
  }
  in_window_->osd = where;
  if (parts.empty()) return true;

  // Queued drawing must land before the direct writes, or it could later cover them.
  SDL_RenderFlush(renderer_);
  std::uint32_t* origin = picture_origin(surface, picture);
  for (const gfx::Area& part : parts) {
    scaler_.scale_area(argb_.data(), origin, surface->pitch / 4, part);
  }
  if (osd != nullptr) {
    const SDL_Rect box{where.x, where.y, where.width, where.height};
    // Rounds to the nearest step: opacity 0.5 gives 128, and 1 gives 255.
    SDL_SetTextureAlphaMod(osd, static_cast<Uint8>(osd_opacity_ * 255 + 0.5));
    SDL_RenderCopy(renderer_, osd, nullptr, &box);
    // The text is only queued until this flush, and the update below shows what the surface holds
    // by then.
    SDL_RenderFlush(renderer_);
  }
  std::vector<SDL_Rect> rects;
  for (const gfx::Area& part : parts) {
    // Back to window coordinates: with the picture at x 40, columns 10 to 30 become x 50, width
    // 20.
    rects.push_back({picture.x + part.columns.first, picture.y + part.rows.first,
                     part.columns.end - part.columns.first, part.rows.end - part.rows.first});
  }
  return SDL_UpdateWindowSurfaceRects(SDL_RenderGetWindow(renderer_), rects.data(),
                                      static_cast<int>(rects.size())) == 0;
}

// A texture holding the screen enlarged by whole factors, which redraw() then fits to the picture
// with linear filtering, so blending stays near the pixel edges. Null if it cannot be made.
SDL_Texture* SdlPresenter::prescaled(const PictureGeometry& geometry) {
  int scale_x = geometry.prescale_x;
  int scale_y = geometry.prescale_y;
  // A limit of zero means none is known. If the widest texture holds four screen widths, a factor
  // of 6 drops to 4; the height is limited separately, and neither factor falls below 1.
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

// Rebuilds the whole window from the stored frame and text, so it can run at any time, with or
// without a new frame.
void SdlPresenter::redraw() {
  // Patching stays off unless scale_into_window() succeeds again below.
  in_window_.reset();
  // Comes before geometry(), since SDL reports the size of the current target, which must be the
  // window.
  SDL_SetRenderTarget(renderer_, nullptr);
  const PictureGeometry geometry = this->geometry();
  const Rect& picture = geometry.picture;
  // Black bars, unless a software renderer would only clear what the picture then covers.
  Size output;
  SDL_GetRendererOutputSize(renderer_, &output.width, &output.height);
  const bool covered = has_frame_ && picture == Rect{0, 0, output.width, output.height};
  if (!(scales_on_cpu_ && covered)) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  // A window too small for a picture shows the cleared background alone.
  if (has_frame_ && picture.width > 0 && picture.height > 0) {
    const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
    SDL_Texture* enlarged = nullptr;
    const bool crt = gfx::shows_crt(look_, picture.height);
    const bool direct = scales_on_cpu_ && !crt && scale_into_window(geometry);
    // Either the CPU makes the finished picture, or this stays null and the renderer stretches the
    // source, by way of the prescaled texture when the scale is not in whole multiples.
    SDL_Texture* finished =
        !direct && (scales_on_cpu_ || crt) ? made_on_cpu(geometry, crt) : nullptr;
    if (finished == nullptr && !geometry.whole_multiples && render_targets_) {
      enlarged = prescaled(geometry);
    }
    if (direct) {
      // Drawn already.
    } else if (finished != nullptr) {
      SDL_RenderCopy(renderer_, finished, nullptr, &target);
    } else if (enlarged != nullptr && SDL_SetRenderTarget(renderer_, enlarged) == 0) {
      // Fills the intermediate texture; the target must return to the window before that texture
      // can be copied from.
      SDL_RenderCopy(renderer_, source(), nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, enlarged, nullptr, &target);
    } else {
      SDL_RenderCopy(renderer_, source(), nullptr, &target);
    }
    Rect where;
    if (SDL_Texture* osd = osd_texture(picture, &where)) {
      const SDL_Rect box{where.x, where.y, where.width, where.height};
      SDL_SetTextureAlphaMod(osd, static_cast<Uint8>(osd_opacity_ * 255 + 0.5));
      SDL_RenderCopy(renderer_, osd, nullptr, &box);
      // Remembered so that the next patch can restore the rows under this text.
      if (in_window_) in_window_->osd = where;
    }
  }
  SDL_RenderPresent(renderer_);
}

// Redraws at once, without waiting for a changed frame.
void SdlPresenter::set_look(gfx::Look look) {
  look_ = look;
  redraw();
}

// Applies the test redraw() uses to the present picture height, so the answer can change with the
// window's size.
bool SdlPresenter::shows_crt() const {
  return gfx::shows_crt(look_, geometry().picture.height);
}

void SdlPresenter::show_osd(const std::string& text, double opacity) {
  const bool was_shown = !osd_text_.empty() && osd_opacity_ > 0;
  const bool shown = !text.empty() && opacity > 0;
  // Nothing was visible and nothing will be, so the window is left alone.
  if (!was_shown && !shown) return;
  if (text == osd_text_ && opacity == osd_opacity_) return;
  osd_text_ = text;
  osd_opacity_ = opacity;
  // Text changes redraw the window without adding to presented_frames_.
  if (!redraw_areas({})) redraw();
}

// Returns the text's texture and writes its window box to *where; on null, *where is left
// untouched.
SDL_Texture* SdlPresenter::osd_texture(const Rect& picture, Rect* where) {
  if (osd_text_.empty() || osd_opacity_ <= 0) return nullptr;
  const std::string characters = osd_characters(osd_text_);
  const int scale = osd_scale(picture.width, picture.height, characters);
  const std::string line = osd_fit(characters, picture.width, scale);
  // Names all that shapes the texture, for example "paused", a newline and "2x640". Opacity is
  // left out because it is applied when copying, so a fade reuses one texture.
  const std::string made_for =
      line + '\n' + std::to_string(scale) + 'x' + std::to_string(picture.width);
  if (osd_ == nullptr || made_for != osd_made_for_) {
    if (osd_ != nullptr) SDL_DestroyTexture(osd_);
    const OsdLayer layer = draw_osd(line, scale);
    osd_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                             layer.width, layer.height);
    if (osd_ == nullptr) return nullptr;
    SDL_UpdateTexture(osd_, nullptr, layer.argb.data(), layer.width * 4);
    SDL_SetTextureBlendMode(osd_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(osd_, SDL_ScaleModeNearest);
    osd_made_for_ = made_for;
    osd_size_ = {layer.width, layer.height};
  }
  const int margin = osd_margin(scale);
  *where = {picture.x + margin, picture.y + margin, osd_size_.width, osd_size_.height};
  return osd_;
}

// Drops every texture and makes the source again; the others return on demand, since each is
// tested for null before use. It draws nothing itself, so the window needs a redraw() afterwards.
void SdlPresenter::recreate_textures() {
  in_window_.reset();
  if (osd_ != nullptr) SDL_DestroyTexture(osd_);
  osd_ = nullptr;
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  picture_ = nullptr;
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  if (source_ != nullptr) SDL_DestroyTexture(source_);
  source_ = nullptr;
  std::string ignored;
  if (!make_source(&ignored)) return;
  // The colours come out as before; what counts is that convert() marks the textures stale, so the
  // new source is filled before it is used.
  if (has_frame_) convert({kWholeScreen});
}

}  // namespace vortex::platform
