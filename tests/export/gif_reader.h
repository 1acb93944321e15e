// Reads an animated GIF back with giflib and replays it as a viewer does: the picture after
// each image, drawn over the one before (its transparent pixels leaving what is there, and
// each image disposed of as its control block says), and the time from which each is shown.
#pragma once

#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vortex::exporting::testing {

struct GifImage {
  int left = 0, top = 0, width = 0, height = 0;
  bool local_table = false;
  int delay = 0;  // hundredths
  int disposal = -1;
  int transparent = -1;                             // the transparent index, -1 for none
  long long start = 0;                              // hundredths from the start of the animation
  std::vector<std::array<std::uint8_t, 3>> canvas;  // the whole picture once drawn
};

struct GifMovie {
  int width = 0, height = 0;
  int aspect_byte = 0;
  std::vector<std::array<std::uint8_t, 3>> global_table;
  int loop_extensions = 0;  // NETSCAPE2.0 blocks
  int loop_count = -1;
  std::vector<GifImage> images;

  long long total_delay() const {
    return images.empty() ? 0 : images.back().start + images.back().delay;
  }
  // The image on display at time cs (hundredths), or nullptr past the end.
  const GifImage* shown_at(double cs) const {
    for (const GifImage& image : images) {
      if (cs >= static_cast<double>(image.start) &&
          cs < static_cast<double>(image.start + image.delay)) {
        return &image;
      }
    }
    return nullptr;
  }
};

inline std::vector<std::array<std::uint8_t, 3>> table_colours(const ColorMapObject* map) {
  std::vector<std::array<std::uint8_t, 3>> colours;
  for (int i = 0; map != nullptr && i < map->ColorCount; ++i) {
    colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  }
  return colours;
}

// Reads the GIF at path into movie. With each_image, each image is handed to it with its
// canvas and not kept (movie.images then holds the images without canvases), for long runs.
inline bool read_gif(const std::string& path, GifMovie& movie, std::string* error,
                     const std::function<void(const GifImage&)>& each_image = nullptr) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (gif == nullptr) {
    *error = GifErrorString(code);
    return false;
  }
  if (DGifSlurp(gif) == GIF_ERROR) {
    *error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &code);
    return false;
  }
  movie.width = gif->SWidth;
  movie.height = gif->SHeight;
  movie.aspect_byte = gif->AspectByte;
  movie.global_table = table_colours(gif->SColorMap);
  std::vector<std::array<std::uint8_t, 3>> canvas(static_cast<std::size_t>(gif->SWidth) *
                                                  gif->SHeight);
  long long clock = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& saved = gif->SavedImages[i];
    for (int b = 0; b + 1 < saved.ExtensionBlockCount; ++b) {
      const ExtensionBlock& block = saved.ExtensionBlocks[b];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0") {
        const ExtensionBlock& data = saved.ExtensionBlocks[b + 1];
        ++movie.loop_extensions;
        if (data.ByteCount == 3) movie.loop_count = data.Bytes[1] | (data.Bytes[2] << 8);
      }
    }
    GifImage image;
    const GifImageDesc& desc = saved.ImageDesc;
    image.left = desc.Left;
    image.top = desc.Top;
    image.width = desc.Width;
    image.height = desc.Height;
    image.local_table = desc.ColorMap != nullptr;
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
      image.delay = control.DelayTime;
      image.disposal = control.DisposalMode;
      image.transparent = control.TransparentColor;
    }
    const auto colours = table_colours(desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap);
    const auto before = canvas;
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const GifByteType index = saved.RasterBits[y * desc.Width + x];
        if (index == image.transparent) continue;
        canvas.at(static_cast<std::size_t>(desc.Top + y) * gif->SWidth + desc.Left + x) =
            colours.at(index);
      }
    }
    image.canvas = canvas;
    if (image.disposal == DISPOSE_PREVIOUS) canvas = before;
    if (image.disposal == DISPOSE_BACKGROUND) {
      for (int y = 0; y < desc.Height; ++y) {
        for (int x = 0; x < desc.Width; ++x) {
          canvas[static_cast<std::size_t>(desc.Top + y) * gif->SWidth + desc.Left + x] = {0, 0, 0};
        }
      }
    }
    image.start = clock;
    clock += image.delay;
    if (each_image) {
      each_image(image);
      image.canvas.clear();
    }
    movie.images.push_back(std::move(image));
  }
  DGifCloseFile(gif, &code);
  return true;
}

}  // namespace vortex::exporting::testing
