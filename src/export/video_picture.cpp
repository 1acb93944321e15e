#include "export/video_picture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gfx/display_colour.h"

namespace vortex::exporting {
namespace {

// RGB to BT.709 Y'CbCr in the limited range, in 16-bit fixed point.
constexpr std::int32_t kOne = 1 << 16;
constexpr std::int32_t fixed(double v) {
  return static_cast<std::int32_t>(v * kOne + (v < 0 ? -0.5 : 0.5));
}
constexpr std::int32_t kYr = fixed(0.2126 * 219 / 255), kYg = fixed(0.7152 * 219 / 255),
                       kYb = fixed(0.0722 * 219 / 255);
constexpr std::int32_t kBr = fixed(-0.2126 / 1.8556 * 224 / 255),
                       kBg = fixed(-0.7152 / 1.8556 * 224 / 255), kBb = fixed(0.5 * 224 / 255);
constexpr std::int32_t kRr = fixed(0.5 * 224 / 255), kRg = fixed(-0.7152 / 1.5748 * 224 / 255),
                       kRb = fixed(-0.0722 / 1.5748 * 224 / 255);

std::int32_t red_of(std::uint32_t c) {
  return static_cast<std::int32_t>(c >> 16 & 0xFF);
}
std::int32_t green_of(std::uint32_t c) {
  return static_cast<std::int32_t>(c >> 8 & 0xFF);
}
std::int32_t blue_of(std::uint32_t c) {
  return static_cast<std::int32_t>(c & 0xFF);
}

std::uint8_t luma_of(std::uint32_t c) {
  return static_cast<std::uint8_t>(
      (16 * kOne + kYr * red_of(c) + kYg * green_of(c) + kYb * blue_of(c) + kOne / 2) >> 16);
}

}  // namespace

VideoPicture::VideoPicture(int width, int height, AVPixelFormat pixels, bool crt_look)
    : width_(width),
      height_(height),
      pixels_(pixels),
      whole_blocks_(!crt_look && width % gfx::kScreenWidth == 0 &&
                    height % gfx::kScreenHeight == 0),
      screen_rgb_(gfx::kPixelCount, 0) {
  for (int x = 0; x < width_; ++x) {
    column_of_.push_back(whole_blocks_ ? x / (width_ / gfx::kScreenWidth) : x);
  }
  for (int y = 0; y < height_; ++y) {
    row_of_.push_back(whole_blocks_ ? y / (height_ / gfx::kScreenHeight) : y);
  }
  if (crt_look) {
    crt_.emplace();
    crt_->resize({width_, height_});
  } else if (!whole_blocks_) {
    scaler_.resize({width_, height_}, gfx::sharp_prescale(gfx::kScreenWidth, width_),
                   gfx::sharp_prescale(gfx::kScreenHeight, height_));
  }
  // RGB always goes through the enlargement, to be laid out byte by byte.
  if (!whole_blocks_ || pixels_ != AV_PIX_FMT_YUV420P) {
    picture_.assign(static_cast<std::size_t>(width_) * height_, 0);
  }
}

void VideoPicture::convert(const Frame& shown, AVFrame& into) {
  shown_ = &shown;
  if (!crt_) colour(shown);
  if (pixels_ == AV_PIX_FMT_YUV420P) {
    // Whole blocks convert from the screen's colours, others from the enlargement.
    if (whole_blocks_) return blocks_to_yuv420(into);
    enlarge(picture_.data(), static_cast<std::size_t>(width_));
    return picture_to_yuv420(into);
  }
  enlarge(picture_.data(), static_cast<std::size_t>(width_));
  to_bgr0(into);
}

void VideoPicture::to_bgr0(AVFrame& into) const {
  // Blue, green, red and an unused byte, in that order in memory whatever the machine's byte
  // order.
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* out = into.data[0] + static_cast<std::ptrdiff_t>(y) * into.linesize[0];
    const std::uint32_t* row = picture_.data() + static_cast<std::size_t>(y) * width_;
    for (int x = 0; x < width_; ++x, out += 4) {
      const std::uint32_t rgb = row[x];
      out[0] = static_cast<std::uint8_t>(rgb & 0xFF);
      out[1] = static_cast<std::uint8_t>(rgb >> 8 & 0xFF);
      out[2] = static_cast<std::uint8_t>(rgb >> 16 & 0xFF);
      out[3] = 0;
    }
  }
}

void VideoPicture::colour(const Frame& shown) {
  const std::array<gfx::Rgb, 256> colours = gfx::display_colours(shown.palette);
  std::array<std::uint32_t, 256> argb{};
  for (std::size_t c = 0; c < argb.size(); ++c) {
    argb[c] = 0xFF000000u | static_cast<std::uint32_t>(colours[c][0]) << 16 |
              static_cast<std::uint32_t>(colours[c][1]) << 8 | colours[c][2];
  }
  for (std::size_t i = 0; i < gfx::kPixelCount; ++i) screen_rgb_[i] = argb[shown.pixels[i]];
}

void VideoPicture::enlarge(std::uint32_t* out, std::size_t stride) {
  if (crt_)
    return crt_->render(shown_->pixels.data(), shown_->palette, out, static_cast<int>(stride));
  if (!whole_blocks_) return scaler_.scale(screen_rgb_.data(), out, static_cast<int>(stride));
  const auto width = static_cast<std::size_t>(width_);
  const std::size_t block_x = width / gfx::kScreenWidth;
  const std::size_t block_y = static_cast<std::size_t>(height_) / gfx::kScreenHeight;
  for (std::size_t y = 0; y < gfx::kScreenHeight; ++y) {
    std::uint32_t* row = out + y * block_y * stride;
    const std::uint32_t* source = screen_rgb_.data() + y * gfx::kScreenWidth;
    for (std::size_t x = 0; x < gfx::kScreenWidth; ++x) {
      std::fill_n(row + x * block_x, block_x, source[x]);
    }
    for (std::size_t r = 1; r < block_y; ++r) std::copy_n(row, width, row + r * stride);
  }
}

void VideoPicture::blocks_to_yuv420(AVFrame& into) {
  const std::size_t count = screen_rgb_.size();
  luma_.resize(count);
  blue_.resize(count);
  red_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t c = screen_rgb_[i];
    luma_[i] = luma_of(c);
    blue_[i] = 128 * kOne + kBr * red_of(c) + kBg * green_of(c) + kBb * blue_of(c);
    red_[i] = 128 * kOne + kRr * red_of(c) + kRg * green_of(c) + kRb * blue_of(c);
  }
  const auto block_x = static_cast<std::size_t>(width_ / gfx::kScreenWidth);
  // Each screen row's luma once, a block's width at a time; the block's other rows copy it.
  for (int y = 0; y < height_; ++y) {
    const auto at = static_cast<std::size_t>(y);
    std::uint8_t* out = into.data[0] + static_cast<std::ptrdiff_t>(y) * into.linesize[0];
    if (y > 0 && row_of_[at] == row_of_[at - 1]) {
      std::memcpy(out, out - into.linesize[0], static_cast<std::size_t>(width_));
      continue;
    }
    const std::uint8_t* row =
        luma_.data() + static_cast<std::size_t>(row_of_[at]) * gfx::kScreenWidth;
    for (std::size_t x = 0; x < gfx::kScreenWidth; ++x) {
      std::memset(out + x * block_x, row[x], block_x);
    }
  }
  for (int y = 0; y < height_ / 2; ++y) {
    const std::size_t at = 2 * static_cast<std::size_t>(y);
    const std::size_t top = static_cast<std::size_t>(row_of_[at]) * gfx::kScreenWidth;
    const std::size_t bottom = static_cast<std::size_t>(row_of_[at + 1]) * gfx::kScreenWidth;
    std::uint8_t* cb = into.data[1] + static_cast<std::ptrdiff_t>(y) * into.linesize[1];
    std::uint8_t* cr = into.data[2] + static_cast<std::ptrdiff_t>(y) * into.linesize[2];
    if (y > 0 && row_of_[at] == row_of_[at - 2] && row_of_[at + 1] == row_of_[at - 1]) {
      std::memcpy(cb, cb - into.linesize[1], static_cast<std::size_t>(width_ / 2));
      std::memcpy(cr, cr - into.linesize[2], static_cast<std::size_t>(width_ / 2));
      continue;
    }
    for (int x = 0; x < width_ / 2; ++x) {
      const auto left = static_cast<std::size_t>(column_of_[2 * static_cast<std::size_t>(x)]);
      const auto right = static_cast<std::size_t>(column_of_[2 * static_cast<std::size_t>(x) + 1]);
      const std::int64_t b = static_cast<std::int64_t>(blue_[top + left]) + blue_[top + right] +
                             blue_[bottom + left] + blue_[bottom + right];
      const std::int64_t r = static_cast<std::int64_t>(red_[top + left]) + red_[top + right] +
                             red_[bottom + left] + red_[bottom + right];
      cb[x] = static_cast<std::uint8_t>((b + 2 * kOne) >> 18);
      cr[x] = static_cast<std::uint8_t>((r + 2 * kOne) >> 18);
    }
  }
}

void VideoPicture::picture_to_yuv420(AVFrame& into) {
  const auto width = static_cast<std::size_t>(width_);
  const std::size_t row_bytes = width * sizeof(std::uint32_t);
  // Most rows of an enlargement repeat the one above, and most pixels the one beside them:
  // a repeated row is a copy, a repeated pixel takes the luma just worked out.
  same_row_.assign(static_cast<std::size_t>(height_), false);
  for (int y = 0; y < height_; ++y) {
    const std::uint32_t* in = picture_.data() + static_cast<std::size_t>(y) * width;
    std::uint8_t* out = into.data[0] + static_cast<std::ptrdiff_t>(y) * into.linesize[0];
    if (y > 0 && std::memcmp(in, in - width, row_bytes) == 0) {
      same_row_[static_cast<std::size_t>(y)] = true;
      std::memcpy(out, out - into.linesize[0], width);
      continue;
    }
    std::uint32_t last = ~in[0];
    std::uint8_t luma = 0;
    for (std::size_t x = 0; x < width; ++x) {
      if (in[x] != last) {
        last = in[x];
        luma = luma_of(last);
      }
      out[x] = luma;
    }
  }
  // Each chroma sample from the sums of its four pixels' components (the sum of their four
  // values, as the conversion is linear).
  for (int y = 0; y < height_ / 2; ++y) {
    const std::size_t at = 2 * static_cast<std::size_t>(y);
    std::uint8_t* cb = into.data[1] + static_cast<std::ptrdiff_t>(y) * into.linesize[1];
    std::uint8_t* cr = into.data[2] + static_cast<std::ptrdiff_t>(y) * into.linesize[2];
    if (y > 0 && same_row_[at] && same_row_[at + 1] && same_row_[at - 1]) {
      std::memcpy(cb, cb - into.linesize[1], width / 2);
      std::memcpy(cr, cr - into.linesize[2], width / 2);
      continue;
    }
    const std::uint32_t* top = picture_.data() + at * width;
    const std::uint32_t* bottom = top + width;
    for (std::size_t x = 0; x < width / 2; ++x) {
      const std::uint32_t p[4] = {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]};
      std::int64_t r = 0, g = 0, b = 0;
      for (const std::uint32_t c : p) {
        r += red_of(c);
        g += green_of(c);
        b += blue_of(c);
      }
      cb[x] = static_cast<std::uint8_t>((4 * 128 * kOne + kBr * r + kBg * g + kBb * b + 2 * kOne) >>
                                        18);
      cr[x] = static_cast<std::uint8_t>((4 * 128 * kOne + kRr * r + kRg * g + kRb * b + 2 * kOne) >>
                                        18);
    }
  }
}

}  // namespace vortex::exporting
