#include "export/video_picture.h"

#include <algorithm>
#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "gfx/display_colour.h"

namespace vortex::exporting {
namespace {

// RGB to BT.709 Y'CbCr in the limited range, in 16-bit fixed point.
constexpr std::int32_t kOne = 1 << 16;
// The cast truncates towards zero, so the half takes the value's sign to round to nearest.
constexpr std::int32_t fixed(double v) {
  return static_cast<std::int32_t>(v * kOne + (v < 0 ? -0.5 : 0.5));
}
// The factor 219 / 255 squeezes luma into 16 to 235: the three weights of white add up to 219
// above the offset of 16.
constexpr std::int32_t kYr = fixed(0.2126 * 219 / 255), kYg = fixed(0.7152 * 219 / 255),
                       kYb = fixed(0.0722 * 219 / 255);
// The weights of each chroma sum to zero within one unit of fixed point, so greys come out at 128.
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

// A chroma from its weighted sum over four pixels' components (the sum of their four values,
// as the conversion is linear).
std::uint8_t chroma_from_sums(std::int32_t sum) {
  return static_cast<std::uint8_t>((4 * 128 * kOne + sum + 2 * kOne) >> 18);
}

// The weighted sums of the components of each column's two pixels, one in each line, for Cb
// and Cr: a chroma sample adds those of its two columns. (A loop that vectorises.)
void column_sums(const std::uint32_t* top, const std::uint32_t* bottom, std::size_t count,
                 std::int32_t* blue, std::int32_t* red) {
  for (std::size_t x = 0; x < count; ++x) {
    const std::int32_t r = red_of(top[x]) + red_of(bottom[x]);
    const std::int32_t g = green_of(top[x]) + green_of(bottom[x]);
    const std::int32_t b = blue_of(top[x]) + blue_of(bottom[x]);
    blue[x] = kBr * r + kBg * g + kBb * b;
    red[x] = kRr * r + kRg * g + kRb * b;
  }
}

// count bytes of value from out: a few stores, overlapping, for the short runs of a block.
void fill_bytes(std::uint8_t* out, std::uint8_t value, std::size_t count) {
  if (count >= 8) {
    const std::uint64_t pattern = 0x0101010101010101ull * value;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) std::memcpy(out + i, &pattern, 8);
    if (i < count) std::memcpy(out + count - 8, &pattern, 8);
  } else if (count >= 4) {
    const std::uint32_t pattern = 0x01010101u * value;
    std::memcpy(out, &pattern, 4);
    std::memcpy(out + count - 4, &pattern, 4);
  } else if (count >= 2) {
    const auto pattern = static_cast<std::uint16_t>(0x0101u * value);
    std::memcpy(out, &pattern, 2);
    std::memcpy(out + count - 2, &pattern, 2);
  } else if (count == 1) {
    *out = value;
  }
}

// The luma of a line of pixels: a pixel like the one before takes the luma just worked out.
void luma_line(const std::uint32_t* in, std::uint8_t* out, std::size_t width) {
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

// The chroma between two lines of pixels, each sample from the sums of its four pixels'
// components.
void chroma_lines(const std::uint32_t* top, const std::uint32_t* bottom, std::uint8_t* cb,
                  std::uint8_t* cr, std::size_t samples) {
  std::size_t x = 0;
#ifdef __SSE2__
  // Four samples at a time. A pixel's blue and red, and its green and unused byte, each pair
  // in the 16-bit halves of a 32-bit lane, summed over the four pixels of a sample (at most
  // 1020: nothing carries), then weighted and added by multiplies of the halves.
  static_assert(kBr >= -32768 && kBg >= -32768 && kRg >= -32768 && kRb >= -32768 && kBb < 32768 &&
                kRr < 32768);
  const __m128i bytes = _mm_set1_epi32(0x00FF00FF);
  const __m128i blue_red_to_cb = _mm_set_epi16(kBr, kBb, kBr, kBb, kBr, kBb, kBr, kBb);
  const __m128i green_to_cb = _mm_set_epi16(0, kBg, 0, kBg, 0, kBg, 0, kBg);
  const __m128i blue_red_to_cr = _mm_set_epi16(kRr, kRb, kRr, kRb, kRr, kRb, kRr, kRb);
  const __m128i green_to_cr = _mm_set_epi16(0, kRg, 0, kRg, 0, kRg, 0, kRg);
  const __m128i base = _mm_set1_epi32(4 * 128 * kOne + 2 * kOne);
  const auto load = [](const std::uint32_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  // The sums of each two pixels side by side, of the lanes of a and then b.
  const auto pairs = [](__m128i a, __m128i b) {
    const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
    return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
  };
  for (; x + 4 <= samples; x += 4) {
    const __m128i t0 = load(top + 2 * x), t1 = load(top + 2 * x + 4);
    const __m128i b0 = load(bottom + 2 * x), b1 = load(bottom + 2 * x + 4);
    const __m128i blue_red =
        pairs(_mm_add_epi16(_mm_and_si128(t0, bytes), _mm_and_si128(b0, bytes)),
              _mm_add_epi16(_mm_and_si128(t1, bytes), _mm_and_si128(b1, bytes)));
    const __m128i green = pairs(_mm_add_epi16(_mm_and_si128(_mm_srli_epi32(t0, 8), bytes),
                                              _mm_and_si128(_mm_srli_epi32(b0, 8), bytes)),
                                _mm_add_epi16(_mm_and_si128(_mm_srli_epi32(t1, 8), bytes),
                                              _mm_and_si128(_mm_srli_epi32(b1, 8), bytes)));
    const __m128i blue_chroma =
        _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(blue_red, blue_red_to_cb),
                                                   _mm_madd_epi16(green, green_to_cb)),
                                     base),
                       18);
    const __m128i red_chroma =
        _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(blue_red, blue_red_to_cr),
                                                   _mm_madd_epi16(green, green_to_cr)),
                                     base),
                       18);
    // Four Cb bytes, then four Cr bytes, in the order of their lanes.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(blue_chroma, red_chroma), blue_chroma);
    const int blue_bytes = _mm_cvtsi128_si32(packed);
    const int red_bytes = _mm_cvtsi128_si32(_mm_srli_si128(packed, 4));
    std::memcpy(cb + x, &blue_bytes, 4);
    std::memcpy(cr + x, &red_bytes, 4);
  }
#endif
  for (; x < samples; ++x) {
    const std::uint32_t p[4] = {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]};
    std::int32_t r = 0, g = 0, b = 0;
    for (const std::uint32_t c : p) {
      r += red_of(c);
      g += green_of(c);
      b += blue_of(c);
    }
    cb[x] = chroma_from_sums(kBr * r + kBg * g + kBb * b);
    cr[x] = chroma_from_sums(kRr * r + kRg * g + kRb * b);
  }
}

std::uint8_t* plane_row(AVFrame& frame, int plane, std::size_t y) {
  return frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
}

}  // namespace

VideoPicture::VideoPicture(int width, int height, AVPixelFormat pixels, bool crt_look)
    : width_(width), height_(height), pixels_(pixels), screen_rgb_(gfx::kPixelCount, 0) {
  if (crt_look) {
    crt_.emplace();
    crt_->resize({width_, height_});
  } else {
    scaler_.resize({width_, height_}, gfx::sharp_prescale(gfx::kScreenWidth, width_),
                   gfx::sharp_prescale(gfx::kScreenHeight, height_));
  }
  if (crt_ || pixels_ != AV_PIX_FMT_YUV420P) {
    picture_.assign(static_cast<std::size_t>(width_) * height_, 0);
    return;
  }
  // Columns that mix two screen pixels are mixed once for a row, in its widened line, then
  // taken pixel by pixel; where they only repeat, each run of them is one pixel of the screen
  // row.
  const std::vector<gfx::Tap>& columns = scaler_.column_taps();
  widened_lines_ = std::any_of(columns.begin(), columns.end(),
                               [](const gfx::Tap& tap) { return tap.weight != 0; });
  for (std::size_t x = 0; x < columns.size() && !widened_lines_; ++x) {
    const auto column = static_cast<std::size_t>(columns[x].first);
    if (x == 0 || column != column_runs_.back().column) column_runs_.push_back({column});
    ++column_runs_.back().length;
  }
  for (std::size_t x = 0; x + 1 < columns.size() && !widened_lines_; x += 2) {
    const auto left = static_cast<std::size_t>(columns[x].first);
    const auto right = static_cast<std::size_t>(columns[x + 1].first);
    if (x == 0 || left != sample_runs_.back().left || right != sample_runs_.back().right) {
      sample_runs_.push_back({left, right});
    }
    ++sample_runs_.back().length;
  }
  const auto line_width = static_cast<std::size_t>(widened_lines_ ? width_ : gfx::kScreenWidth);
  for (Line& l : lines_) l.pixels.assign(line_width, 0);
  mixed_.assign(gfx::kScreenWidth, 0);
  blue_sums_.assign(gfx::kScreenWidth, 0);
  red_sums_.assign(gfx::kScreenWidth, 0);
}

void VideoPicture::convert(const Frame& shown, AVFrame& into) {
  shown_ = &shown;
  if (!crt_) colour(shown);
  if (pixels_ != AV_PIX_FMT_YUV420P) {
    enlarge();
    return to_bgr0(into);
  }
  if (!crt_) return taps_to_yuv420(into);
  enlarge();
  picture_to_yuv420(picture_.data(), width_, height_, into);
}

void VideoPicture::to_bgr0(AVFrame& into) const {
  // Blue, green, red and an unused byte, in that order in memory whatever the machine's byte
  // order.
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* out = plane_row(into, 0, static_cast<std::size_t>(y));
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
  const std::array<std::uint32_t, 256> argb = gfx::display_argb(shown.palette);
  for (std::size_t i = 0; i < gfx::kPixelCount; ++i) screen_rgb_[i] = argb[shown.pixels[i]];
}

void VideoPicture::enlarge() {
  if (crt_) return crt_->render(shown_->pixels.data(), shown_->palette, picture_.data(), width_);
  scaler_.scale(screen_rgb_.data(), picture_.data(), width_);
}

const std::uint32_t* VideoPicture::line(const gfx::Tap& row) {
  if (!widened_lines_ && row.weight == 0) {
    return screen_rgb_.data() + static_cast<std::size_t>(row.first) * gfx::kScreenWidth;
  }
  for (int i = 0; i < 2; ++i) {
    if (lines_[i].made && lines_[i].row == row) {
      recent_ = i;
      return lines_[i].pixels.data();
    }
  }
  recent_ = 1 - recent_;
  Line& made = lines_[recent_];
  made.row = row;
  made.made = true;
  std::uint32_t* out = made.pixels.data();
  if (!widened_lines_) {
    gfx::PictureScaler::screen_row(screen_rgb_.data(), row, out);
  } else {
    scaler_.widen(gfx::PictureScaler::screen_row(screen_rgb_.data(), row, mixed_.data()), out);
  }
  return out;
}

void VideoPicture::luma_row(AVFrame& into, std::size_t y, const gfx::Tap& row, bool as_above) {
  std::uint8_t* out = plane_row(into, 0, y);
  if (as_above) {
    std::memcpy(out, out - into.linesize[0], static_cast<std::size_t>(width_));
    return;
  }
  const std::uint32_t* in = line(row);
  if (widened_lines_) return luma_line(in, out, static_cast<std::size_t>(width_));
  for (const ColumnRun& run : column_runs_) {
    fill_bytes(out, luma_of(in[run.column]), run.length);
    out += run.length;
  }
}

void VideoPicture::taps_to_yuv420(AVFrame& into) {
  const std::vector<gfx::Tap>& rows = scaler_.row_taps();
  for (Line& l : lines_) l.made = false;
  const std::size_t samples = static_cast<std::size_t>(width_) / 2;
  // A pair of rows at a time: their luma, then the chroma between them.
  for (std::size_t y = 0; y + 1 < rows.size(); y += 2) {
    const gfx::Tap& upper = rows[y];
    const gfx::Tap& lower = rows[y + 1];
    luma_row(into, y, upper, y > 0 && upper == rows[y - 1]);
    luma_row(into, y + 1, lower, lower == upper);
    std::uint8_t* cb = plane_row(into, 1, y / 2);
    std::uint8_t* cr = plane_row(into, 2, y / 2);
    if (y > 0 && upper == rows[y - 2] && lower == rows[y - 1]) {
      std::memcpy(cb, cb - into.linesize[1], samples);
      std::memcpy(cr, cr - into.linesize[2], samples);
      continue;
    }
    const std::uint32_t* top = line(upper);
    const std::uint32_t* bottom = line(lower);
    if (widened_lines_) {
      chroma_lines(top, bottom, cb, cr, samples);
      continue;
    }
    chroma_runs(top, bottom, cb, cr);
  }
}

void VideoPicture::chroma_runs(const std::uint32_t* top, const std::uint32_t* bottom,
                               std::uint8_t* cb, std::uint8_t* cr) {
  column_sums(top, bottom, gfx::kScreenWidth, blue_sums_.data(), red_sums_.data());
  for (const SampleRun& run : sample_runs_) {
    fill_bytes(cb, chroma_from_sums(blue_sums_[run.left] + blue_sums_[run.right]), run.length);
    fill_bytes(cr, chroma_from_sums(red_sums_[run.left] + red_sums_[run.right]), run.length);
    cb += run.length;
    cr += run.length;
  }
}

void picture_to_yuv420(const std::uint32_t* picture, int width, int height, AVFrame& into) {
  const auto w = static_cast<std::size_t>(width);
  const std::size_t row_bytes = w * sizeof(std::uint32_t);
  // A row like the one above is a copy.
  std::vector<bool> same_row(static_cast<std::size_t>(height), false);
  for (std::size_t y = 0; y < same_row.size(); ++y) {
    const std::uint32_t* in = picture + y * w;
    std::uint8_t* out = plane_row(into, 0, y);
    if (y > 0 && std::memcmp(in, in - w, row_bytes) == 0) {
      same_row[y] = true;
      std::memcpy(out, out - into.linesize[0], w);
      continue;
    }
    luma_line(in, out, w);
  }
  for (std::size_t y = 0; 2 * y + 1 < same_row.size(); ++y) {
    const std::size_t at = 2 * y;
    std::uint8_t* cb = plane_row(into, 1, y);
    std::uint8_t* cr = plane_row(into, 2, y);
    if (y > 0 && same_row[at] && same_row[at + 1] && same_row[at - 1]) {
      std::memcpy(cb, cb - into.linesize[1], w / 2);
      std::memcpy(cr, cr - into.linesize[2], w / 2);
      continue;
    }
    const std::uint32_t* top = picture + at * w;
    chroma_lines(top, top + w, cb, cr, w / 2);
  }
}

}  // namespace vortex::exporting
