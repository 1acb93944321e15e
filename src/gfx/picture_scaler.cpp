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
void repeat_columns(const std::uint32_t* in, std::uint32_t* out, int count) {
  for (int x = 0; x < count; ++x, out += copies) {
    for (int i = 0; i < copies; ++i) out[i] = in[x];
  }
}

#ifdef __SSE2__
// Three copies of each pixel, four pixels (twelve output pixels, three stores) at a time: the
// window's default scale, which the compiler's loop stores one pixel at a time.
void repeat_columns_three(const std::uint32_t* in, std::uint32_t* out, int count) {
  int x = 0;
  for (; x + 4 <= count; x += 4, out += 12) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi32(p, 0x40));      // a a a b
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_shuffle_epi32(p, 0xA5));  // b b c c
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_shuffle_epi32(p, 0xFE));  // c d d d
  }
  repeat_columns<3>(in + x, out, count - x);
}
#endif

}  // namespace

void repeat_screen_columns(const std::uint32_t* in, std::uint32_t* out, int copies, int count) {
  switch (copies) {  // the window's usual scales, and full screen's
    case 2:
      return repeat_columns<2>(in, out, count);
    case 3:
#ifdef __SSE2__
      return repeat_columns_three(in, out, count);
#else
      return repeat_columns<3>(in, out, count);
#endif
    case 4:
      return repeat_columns<4>(in, out, count);
    case 5:
      return repeat_columns<5>(in, out, count);
    case 6:
      return repeat_columns<6>(in, out, count);
    default:
      for (int x = 0; x < count; ++x) {
        for (int i = 0; i < copies; ++i) *out++ = in[x];
      }
      return;
  }
}

void PictureScaler::widen(const std::uint32_t* in, std::uint32_t* out) const {
  if (repeats_columns_) return repeat_screen_columns(in, out, prescale_x_);
  for (const Tap& c : columns_) *out++ = sample(in, c);
}

namespace {

// The output pixels whose taps take any of the source's pixels `span`: both taps only grow
// along the line, so they lie together.
RowSpan taps_showing(const std::vector<Tap>& taps, RowSpan span) {
  const auto shows = [&](const Tap& t) { return t.second >= span.first && t.first < span.end; };
  const auto first = std::find_if(taps.begin(), taps.end(), shows);
  if (span.empty() || first == taps.end()) return {};
  const auto last = std::find_if(taps.rbegin(), taps.rend(), shows);
  return {static_cast<int>(first - taps.begin()), static_cast<int>(taps.rend() - last)};
}

}  // namespace

void PictureScaler::widen_columns(const std::uint32_t* in, std::uint32_t* out,
                                  RowSpan columns) const {
  if (repeats_columns_) {
    const int first = columns.first / prescale_x_;
    return repeat_screen_columns(in + first, out + columns.first, prescale_x_,
                                 columns.end / prescale_x_ - first);
  }
  for (int x = columns.first; x < columns.end; ++x) {
    out[x] = sample(in, columns_[static_cast<std::size_t>(x)]);
  }
}

RowSpan PictureScaler::screen_columns(RowSpan columns) const {
  if (columns.empty()) return {};
  return {columns_[static_cast<std::size_t>(columns.first)].first,
          columns_[static_cast<std::size_t>(columns.end - 1)].second + 1};
}

void PictureScaler::scale(const std::uint32_t* screen, std::uint32_t* out, int pitch) {
  scale_area(screen, out, pitch, {{0, size_.height}, {0, size_.width}});
}

// The first output row within a screen row is that row widened, straight into the picture,
// and the others within it copies of that one; the rows between two screen rows are mixed at
// the screen's width first and widened after, which blends a third as many pixels at a
// prescale of 3 (the two orders differ only in the rounding of the last bit).
void PictureScaler::scale_area(const std::uint32_t* screen, std::uint32_t* out, int pitch,
                               Area area) {
  const RowSpan columns{std::max(area.columns.first, 0),
                        std::min(area.columns.end, static_cast<int>(columns_.size()))};
  if (columns.empty()) return;
  const RowSpan from = screen_columns(columns);  // the screen's columns they take
  const std::size_t width = static_cast<std::size_t>(columns.end - columns.first);
  const std::uint32_t* widened = nullptr;  // the output row that holds screen row widened_row
  int widened_row = -1;
  const auto end =
      static_cast<std::size_t>(std::clamp(area.rows.end, 0, static_cast<int>(rows_.size())));
  for (auto y = static_cast<std::size_t>(std::max(area.rows.first, 0)); y < end; ++y) {
    const Tap& r = rows_[y];
    std::uint32_t* line = out + y * static_cast<std::size_t>(pitch);
    const std::uint32_t* first = screen + static_cast<std::size_t>(r.first) * gfx::kScreenWidth;
    if (r.weight == 0) {
      if (r.first == widened_row) {
        std::memcpy(line + columns.first, widened + columns.first, width * sizeof *line);
      } else {
        widen_columns(first, line, columns);
        widened = line;
        widened_row = r.first;
      }
      continue;
    }
    const std::uint32_t* second = screen + static_cast<std::size_t>(r.second) * gfx::kScreenWidth;
    blend_line(first + from.first, second + from.first, mixed_.data() + from.first,
               static_cast<std::size_t>(from.end - from.first), r.weight);
    widen_columns(mixed_.data(), line, columns);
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

RowSpan PictureScaler::output_columns(RowSpan columns) const {
  if (columns.empty()) return {};
  if (repeats_columns_) {
    // Whole groups of four screen columns, which repeat_screen_columns makes at once.
    const int first = columns.first / 4 * 4;
    const int end = std::min((columns.end + 3) / 4 * 4, gfx::kScreenWidth);
    return {first * prescale_x_, end * prescale_x_};
  }
  return taps_showing(columns_, columns);
}

RowSpan PictureScaler::output_rows(RowSpan rows) const {
  return taps_showing(rows_, rows);
}

}  // namespace vortex::gfx
