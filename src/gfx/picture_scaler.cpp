#include "gfx/picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "gfx/screen.h"

namespace vortex::gfx {

std::vector<Tap> scaling_taps(int source, int prescale, int target) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(target, 0)));
  const int prescaled = source * prescale;
  const double step = static_cast<double>(prescaled) / target;
  for (int i = 0; i < target; ++i) {
    const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, prescaled - 1.0);
    const int left = static_cast<int>(at);
    const int right = std::min(left + 1, prescaled - 1);
    Tap& tap = taps[static_cast<std::size_t>(i)];
    tap.first = left / prescale;
    tap.second = right / prescale;
    if (tap.first != tap.second) tap.weight = static_cast<int>(std::lround((at - left) * 256));
    if (tap.weight == 0) tap.second = tap.first;
    if (tap.weight == 256) tap = {tap.second, tap.second, 0};
  }
  return taps;
}

namespace {

// blend on two pixels at once: the components of each pair sit in 16-bit lanes, where a
// weighted sum of two 8-bit values by weights adding up to 256 cannot carry into the next.
std::uint64_t blend_pair(std::uint64_t a, std::uint64_t b, std::uint64_t weight) {
  constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
  const std::uint64_t rest = 256 - weight;
  const std::uint64_t even = (((a & kLanes) * rest + (b & kLanes) * weight) >> 8) & kLanes;
  const std::uint64_t odd = ((((a >> 8) & kLanes) * rest + ((b >> 8) & kLanes) * weight)) & ~kLanes;
  return even | odd | 0xFF000000FF000000ull;
}

void blend_line(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out,
                std::size_t width, int weight) {
  std::size_t x = 0;
  for (; x + 2 <= width; x += 2) {
    std::uint64_t pa, pb;
    std::memcpy(&pa, a + x, sizeof pa);
    std::memcpy(&pb, b + x, sizeof pb);
    const std::uint64_t mixed = blend_pair(pa, pb, static_cast<std::uint64_t>(weight));
    std::memcpy(out + x, &mixed, sizeof mixed);
  }
  for (; x < width; ++x) out[x] = blend(a[x], b[x], weight);
}

}  // namespace

std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
  const auto w = static_cast<std::uint32_t>(weight);
  const std::uint32_t red_blue = ((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w) >> 8;
  const std::uint32_t green = ((a & 0x00FF00u) * (256 - w) + (b & 0x00FF00u) * w) >> 8;
  return 0xFF000000u | (red_blue & 0xFF00FFu) | (green & 0x00FF00u);
}

void PictureScaler::resize(Size picture, int prescale_x, int prescale_y) {
  size_ = picture;
  columns_ = scaling_taps(gfx::kScreenWidth, prescale_x, picture.width);
  rows_ = scaling_taps(gfx::kScreenHeight, prescale_y, picture.height);
  repeats_columns_ = picture.width == gfx::kScreenWidth * prescale_x;
  prescale_x_ = prescale_x;
  mixed_.assign(gfx::kScreenWidth, 0);
}

namespace {

// Each of the screen's columns written `copies` times: the loop the compiler can unroll.
template <int copies>
void repeat_columns(const std::uint32_t* in, std::uint32_t* out) {
  for (int x = 0; x < gfx::kScreenWidth; ++x, out += copies) {
    for (int i = 0; i < copies; ++i) out[i] = in[x];
  }
}

#ifdef __SSE2__
// Three copies of each pixel, four pixels (twelve output pixels, three stores) at a time: the
// window's default scale, which the compiler's loop stores one pixel at a time.
void repeat_columns_three(const std::uint32_t* in, std::uint32_t* out) {
  static_assert(gfx::kScreenWidth % 4 == 0);
  for (int x = 0; x < gfx::kScreenWidth; x += 4, out += 12) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi32(p, 0x40));      // a a a b
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_shuffle_epi32(p, 0xA5));  // b b c c
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_shuffle_epi32(p, 0xFE));  // c d d d
  }
}
#endif

}  // namespace

void repeat_screen_columns(const std::uint32_t* in, std::uint32_t* out, int copies) {
  switch (copies) {  // the window's usual scales, and full screen's
    case 2:
      return repeat_columns<2>(in, out);
    case 3:
#ifdef __SSE2__
      return repeat_columns_three(in, out);
#else
      return repeat_columns<3>(in, out);
#endif
    case 4:
      return repeat_columns<4>(in, out);
    case 5:
      return repeat_columns<5>(in, out);
    case 6:
      return repeat_columns<6>(in, out);
    default:
      for (int x = 0; x < gfx::kScreenWidth; ++x) {
        for (int i = 0; i < copies; ++i) *out++ = in[x];
      }
      return;
  }
}

void PictureScaler::widen(const std::uint32_t* in, std::uint32_t* out) const {
  if (repeats_columns_) return repeat_screen_columns(in, out, prescale_x_);
  for (const Tap& c : columns_) *out++ = sample(in, c);
}

void PictureScaler::scale(const std::uint32_t* screen, std::uint32_t* out, int pitch) {
  scale_rows(screen, out, pitch, {0, static_cast<int>(rows_.size())});
}

// The first output row within a screen row is that row widened, straight into the picture,
// and the others within it copies of that one; the rows between two screen rows are mixed at
// the screen's width first and widened after, which blends a third as many pixels at a
// prescale of 3 (the two orders differ only in the rounding of the last bit).
void PictureScaler::scale_rows(const std::uint32_t* screen, std::uint32_t* out, int pitch,
                               RowSpan rows) {
  const std::size_t width = columns_.size();
  const std::uint32_t* widened = nullptr;  // the output row that holds screen row widened_row
  int widened_row = -1;
  const auto end =
      static_cast<std::size_t>(std::clamp(rows.end, 0, static_cast<int>(rows_.size())));
  for (auto y = static_cast<std::size_t>(std::max(rows.first, 0)); y < end; ++y) {
    const Tap& r = rows_[y];
    std::uint32_t* line = out + y * static_cast<std::size_t>(pitch);
    if (r.weight == 0) {
      if (r.first == widened_row) {
        std::memcpy(line, widened, width * sizeof *line);
      } else {
        widen(screen + r.first * gfx::kScreenWidth, line);
        widened = line;
        widened_row = r.first;
      }
      continue;
    }
    widen(screen_row(screen, r, mixed_.data()), line);
  }
}

const std::uint32_t* PictureScaler::screen_row(const std::uint32_t* screen, const Tap& row,
                                               std::uint32_t* mixed) {
  const std::uint32_t* first = screen + static_cast<std::size_t>(row.first) * gfx::kScreenWidth;
  if (row.weight == 0) return first;
  blend_line(first, screen + static_cast<std::size_t>(row.second) * gfx::kScreenWidth, mixed,
             gfx::kScreenWidth, row.weight);
  return mixed;
}

RowSpan PictureScaler::output_rows(RowSpan rows) const {
  // Both taps of a row only grow down the picture, so the rows showing a span lie together.
  const auto shows = [&](const Tap& r) { return r.second >= rows.first && r.first < rows.end; };
  const auto first = std::find_if(rows_.begin(), rows_.end(), shows);
  if (rows.empty() || first == rows_.end()) return {};
  const auto last = std::find_if(rows_.rbegin(), rows_.rend(), shows);
  return {static_cast<int>(first - rows_.begin()), static_cast<int>(rows_.rend() - last)};
}

}  // namespace vortex::gfx
