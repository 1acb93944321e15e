// Draws the screen into an SDL window: palette lookup into a 320x200 texture, a whole-multiple
// nearest-neighbour enlargement into a second texture, then filtered scaling of the rest into
// the letterboxed picture ("sharp bilinear"). Where OpenGL would only be a software
// rasterizer, SDL's software renderer is used instead and the enlargement is made on the CPU
// in one pass (PictureScaler), straight into the window's surface where it can take it; there
// a new frame makes again and sends to the window system only the parts that show otherwise
// (changed_areas). The monitor's look (CrtLook) is made on the CPU with either
// renderer, once per frame and size. Used by the window host only.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/crt_look.h"
#include "gfx/picture_scaler.h"
#include "gfx/screen.h"
#include "gfx/screen_changes.h"
#include "platform/sdl/picture_geometry.h"
#include "platform/sdl/window_settings.h"

namespace vortex::platform {

// True for the GL_RENDERER strings of the software rasterizers of Mesa and of Windows
// ("llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "SWR ...",
// "GDI Generic"), in any letter case: OpenGL drawn by one of them (as on a display without a
// graphics card, or a virtual one) spends many times the CPU of SDL's own software renderer
// writing straight into the window system's shared memory.
bool is_software_rasterizer(std::string_view gl_renderer);

// What can be told about the graphics hardware without loading OpenGL, whose libraries (tens
// of megabytes) are only worth loading where they may draw with a graphics card.
struct GraphicsClues {
  bool gpu_device = true;  // a graphics card's device node exists (or cannot be looked for)
  std::optional<bool> x_direct_rendering;  // on X11: the server offers DRI2, DRI3 or NV-GLX
};
// False where OpenGL can only be a software rasterizer: no graphics card's device, or an X
// server (such as a virtual one) through which no client draws directly.
bool opengl_may_be_hardware(const GraphicsClues& clues);

class SdlPresenter {
 public:
  static std::unique_ptr<SdlPresenter> create(SDL_Window* window, const WindowSettings& settings,
                                              std::string* error);
  ~SdlPresenter();
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  // Shows the screen unless its pixels and palette are those of the frame already shown.
  // Returns whether it presented.
  bool present_if_changed(const gfx::Screen& screen);
  // Draws the frame shown again: after a change of window size or lost window contents.
  void redraw();
  // The renderer lost its textures: make them again from the frame shown.
  void recreate_textures();

  // The on-screen display over the picture (platform/osd.h): the UTF-8 text at the opacity
  // (0 to 1), laid over the picture's top-left corner; nothing for an empty text or opacity 0.
  // Redraws when it changes what shows.
  void show_osd(const std::string& text, double opacity);

  // The monitor's look, the sharp picture, or whichever suits the picture's size; redraws.
  void set_look(gfx::Look look);
  gfx::Look look() const { return look_; }
  // Whether the picture now shows the monitor's look.
  bool shows_crt() const;

  const gfx::Screen& shown() const { return shown_; }
  std::uint64_t presented_frames() const { return presented_frames_; }
  PictureGeometry geometry() const;

 private:
  SdlPresenter(SDL_Renderer* renderer, const WindowSettings& settings);
  bool make_source(std::string* error);
  // The areas of the frame shown in colour, in argb_ (the rest holds it already); the
  // textures made from it are brought up to date when they are drawn.
  void convert(const std::vector<gfx::Area>& areas);
  // Where the sharp enlargement goes straight into the window's surface: the surface, if it
  // can take the picture at that geometry.
  SDL_Surface* direct_surface(const PictureGeometry& geometry);
  // With the frame drawn straight into the window's surface at the same geometry since: the
  // parts of the picture that show the screen's `areas` made again, the on-screen display
  // laid over its rows again where it is or was, and only those parts sent to the window
  // system. False where the whole picture must be drawn instead (redraw).
  bool redraw_areas(const std::vector<gfx::Area>& areas);
  // The 320x200 texture of argb_.
  SDL_Texture* source();
  // The nearest-neighbour enlargement at the geometry's prescale, made when the size changes.
  SDL_Texture* prescaled(const PictureGeometry& geometry);
  // The whole picture made here into a texture of its size, which the renderer then only
  // copies: the monitor's look, or with SDL's software renderer the sharp enlargement where
  // the window's surface cannot take it (scale_into_window). Null
  // when it cannot be made.
  SDL_Texture* made_on_cpu(const PictureGeometry& geometry, bool crt);
  // With SDL's software renderer: the sharp enlargement written straight into the window's
  // surface, which the renderer presents, instead of into a texture it would copy there.
  // False where the surface cannot take it.
  bool scale_into_window(const PictureGeometry& geometry);
  // The display's layer for the picture, made again when the text or the picture's size
  // changed. Null when there is nothing to show or it cannot be made.
  SDL_Texture* osd_texture(const Rect& picture, Rect* where);

  SDL_Renderer* renderer_;
  PixelAspect aspect_;
  bool integer_scale_;
  bool render_targets_ = false;
  bool scales_on_cpu_ = false;  // the renderer is SDL's software one
  int max_texture_width_ = 0;
  int max_texture_height_ = 0;
  SDL_Texture* source_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  Size prescaled_size_;
  SDL_Texture* picture_ = nullptr;  // the CPU's picture, in the window's pixel format
  Size picture_size_;
  gfx::PictureScaler scaler_;
  gfx::CrtLook crt_;
  gfx::Look look_ = gfx::Look::automatic;
  bool picture_current_ = false;  // picture_ holds the frame shown at its size, in picture_crt_
  bool picture_crt_ = false;      // the look picture_ was made in
  bool source_current_ = false;   // source_ holds argb_
  std::vector<std::uint32_t> argb_;
  std::array<std::uint32_t, 256> colours_{};  // the frame shown's palette, as argb_ has it
  // What the window's surface holds when the last redraw wrote the picture straight into it:
  // the frame shown at that geometry, on that surface, with the display's layer over `osd`
  // (empty for none).
  struct InWindow {
    PictureGeometry geometry;
    SDL_Surface* surface = nullptr;
    void* pixels = nullptr;
    Rect osd;
  };
  std::optional<InWindow> in_window_;
  std::string osd_text_;
  double osd_opacity_ = 0;
  SDL_Texture* osd_ = nullptr;
  std::string osd_made_for_;  // the text and picture size osd_ was made for
  Size osd_size_;
  gfx::Screen shown_;
  bool has_frame_ = false;
  std::uint64_t presented_frames_ = 0;
};

}  // namespace vortex::platform
