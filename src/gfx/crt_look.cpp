#include "gfx/crt_look.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "gfx/display_colour.h"

namespace vortex::gfx {
namespace {

// The beam's spot across a line: a bell whose standard deviation, in lines, goes from the
// darkest gun's to the brightest's with the gun's linear light.
constexpr double kSpotDark = 0.15;
constexpr double kSpotBright = 0.50;
// A 14-inch monitor's picture is about 240 mm wide and its mask's pitch 0.28 mm: about 857
// stripes of each colour across.
constexpr double kApertureStripes = 240.0 / 0.28;
// How far the pattern moves each channel from its mean, where it can be shown whole.
constexpr double kApertureDepth = 0.08;
// The finest pattern shown, in device pixels per triad (a red, a green and a blue stripe):
// finer ones would beat against the pixels. It fades in from there to one pixel more.
constexpr double kApertureFinest = 2.5;

// Linear light in steps of 1 / kLightSteps: the encoding table's index.
constexpr int kLightSteps = 16383;
// The aperture pattern's factors are in 1 / kMaskOne.
constexpr int kMaskBits = 7;
constexpr std::uint32_t kMaskOne = 1u << kMaskBits;

double srgb_decode(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double srgb_encode(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

const std::array<std::uint8_t, kLightSteps + 1>& encode_table() {
  static const auto table = [] {
    std::array<std::uint8_t, kLightSteps + 1> t{};
    for (int i = 0; i <= kLightSteps; ++i) {
      const double encoded = srgb_encode(static_cast<double>(i) / kLightSteps);
      t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(encoded * 255));
    }
    return t;
  }();
  return table;
}

// The share of a bell of standard deviation sigma centred at 0 that lies below x.
double below(double x, double sigma) {
  return 0.5 * std::erfc(-x / (sigma * std::numbers::sqrt2));
}

}  // namespace

std::string_view look_name(Look look) {
  switch (look) {
    case Look::crt:
      return "crt";
    case Look::sharp:
      return "sharp";
    case Look::automatic:
      break;
  }
  return "auto";
}

std::optional<Look> parse_look(std::string_view name) {
  for (const Look look : {Look::automatic, Look::crt, Look::sharp}) {
    if (name == look_name(look)) return look;
  }
  return std::nullopt;
}

Look next_look(Look look) {
  switch (look) {
    case Look::automatic:
      return Look::crt;
    case Look::crt:
      return Look::sharp;
    case Look::sharp:
      break;
  }
  return Look::automatic;
}

std::uint8_t encode_light(float linear) {
  const float clamped = std::clamp(linear, 0.0f, 1.0f);
  return encode_table()[static_cast<std::size_t>(clamped * kLightSteps + 0.5f)];
}

float decode_light(std::uint8_t encoded) {
  return static_cast<float>(srgb_decode(encoded / 255.0));
}

void CrtLook::resize(Size picture) {
  size_ = {std::max(picture.width, 1), std::max(picture.height, 1)};
  std::array<double, 64> light{};
  std::array<double, 64> spot{};
  for (int level = 0; level < 64; ++level) {
    const auto i = static_cast<std::size_t>(level);
    light[i] = srgb_decode(display_intensity(static_cast<std::uint8_t>(level)) / 255.0);
    spot[i] = kSpotDark + (kSpotBright - kSpotDark) * light[i];
  }

  // Each output row averages the spots of the lines around it over the row's height, in
  // lines: the line it lies in and those on either side.
  rows_.assign(static_cast<std::size_t>(size_.height), {});
  const double lines_per_row = static_cast<double>(kScanLines) / size_.height;
  const auto& encode = encode_table();
  for (int y = 0; y < size_.height; ++y) {
    const double top = y * lines_per_row;
    const double bottom = (y + 1) * lines_per_row;
    const int first_line = std::max(static_cast<int>(top) - 1, 0);
    const int last_line = std::min(static_cast<int>(std::ceil(bottom)), kScanLines - 1);
    RowTaps& taps = rows_[static_cast<std::size_t>(y)];
    taps.first = first_line / 2;
    taps.second = std::min(taps.first + 1, last_line / 2);
    std::array<double, 64> first{};
    std::array<double, 64> second{};
    for (int line = first_line; line <= last_line; ++line) {
      // Lines beyond the second screen row (a picture under 400 rows tall) count as that row.
      auto& table = line / 2 == taps.first ? first : second;
      const double centre = line + 0.5;
      for (std::size_t level = 0; level < 64; ++level) {
        const double share = below(bottom - centre, spot[level]) - below(top - centre, spot[level]);
        table[level] += light[level] * share / lines_per_row;
      }
    }
    const auto steps = [](double linear) {
      return static_cast<std::uint16_t>(std::lround(std::clamp(linear, 0.0, 1.0) * kLightSteps));
    };
    for (std::size_t level = 0; level < 64; ++level) {
      taps.first_light[level] = steps(first[level]);
      taps.second_light[level] = steps(second[level]);
      taps.first_encoded[level] = encode[taps.first_light[level]];
      taps.mixes = taps.mixes || taps.second_light[level] != 0;
    }
  }

  // Across, the screen's columns are enlarged as the sharp picture's are.
  repeat_ = size_.width % kScreenWidth == 0 ? size_.width / kScreenWidth : 0;
  columns_ = scaling_taps(kScreenWidth, sharp_prescale(kScreenWidth, size_.width), size_.width);

  // The aperture pattern: a cosine of the stripes' period per channel, a third apart, which
  // averages to one over each triad; it changes linear light by its depth, the encoded
  // picture by that through the display's curve.
  mask_red_blue_.clear();
  mask_alpha_green_.clear();
  const double stripe = size_.width / kApertureStripes;
  const double shown = std::clamp(stripe - kApertureFinest, 0.0, 1.0);
  if (shown > 0) {
    // The mean of a cosine of period `stripe` over one device pixel.
    const double over_pixel = std::sin(std::numbers::pi / stripe) / (std::numbers::pi / stripe);
    const double depth = kApertureDepth * shown * over_pixel;
    for (int x = 0; x < size_.width; ++x) {
      std::array<std::uint32_t, 3> factor{};
      for (std::size_t channel = 0; channel < 3; ++channel) {
        const double phase = (x + 0.5) / stripe - static_cast<double>(channel) / 3;
        const double linear = 1 + depth * std::cos(2 * std::numbers::pi * phase);
        factor[channel] =
            static_cast<std::uint32_t>(std::lround(std::pow(linear, 1 / 2.2) * kMaskOne));
      }
      mask_red_blue_.push_back(factor[0] << 16 | factor[2]);
      mask_alpha_green_.push_back(kMaskOne << 16 | factor[1]);
    }
  }
  line_.assign(static_cast<std::size_t>(kScreenWidth), 0);
  wide_.assign(mask_red_blue_.empty() ? 0 : static_cast<std::size_t>(size_.width), 0);
}

namespace {

// Four pixels at once, and the same bytes as eight 16-bit lanes.
using Pixels4 = std::uint32_t __attribute__((vector_size(16)));
using Lanes8 = std::uint16_t __attribute__((vector_size(16)));

// The aperture pattern over one output row, from row into out. Each pixel is split into its red and
// blue and its alpha and green components, one in each 16-bit half of a 32-bit lane, and multiplied
// by the factors laid out alike (`red_blue`, `alpha_green`), all in 16-bit vector arithmetic: a
// component times its factor stays under 2^16 and the result is clamped to 255.
void apply_mask(const std::uint32_t* row, std::uint32_t* out, const std::uint32_t* red_blue,
                const std::uint32_t* alpha_green, int width) {
  constexpr std::uint32_t kLow = 0x00FF00FFu;
  const auto times = [](Pixels4 components, Pixels4 factors) {
    Lanes8 v = reinterpret_cast<Lanes8>(components) * reinterpret_cast<Lanes8>(factors);
    v = (v + static_cast<std::uint16_t>(kMaskOne / 2)) >> kMaskBits;
    v = v > 255 ? 255 : v;
    return reinterpret_cast<Pixels4>(v);
  };
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    Pixels4 colour, rb, ag;
    std::memcpy(&colour, row + x, sizeof colour);
    std::memcpy(&rb, red_blue + x, sizeof rb);
    std::memcpy(&ag, alpha_green + x, sizeof ag);
    const Pixels4 result = times(colour & kLow, rb) | times(colour >> 8 & kLow, ag) << 8;
    std::memcpy(out + x, &result, sizeof result);
  }
  for (; x < width; ++x) {
    const auto times_one = [](std::uint32_t component, std::uint32_t factor) {
      return std::min((component * factor + kMaskOne / 2) >> kMaskBits, 255u);
    };
    const std::uint32_t colour = row[x];
    out[x] = times_one(colour >> 24, alpha_green[x] >> 16) << 24 |
             times_one(colour >> 16 & 0xFFu, red_blue[x] >> 16) << 16 |
             times_one(colour >> 8 & 0xFFu, alpha_green[x] & 0xFFFFu) << 8 |
             times_one(colour & 0xFFu, red_blue[x] & 0xFFFFu);
  }
}

}  // namespace

void CrtLook::widen(const std::uint32_t* line, std::uint32_t* out) {
  // With the pattern, the row is widened in a buffer that stays in the cache, and written out
  // once, through the pattern.
  std::uint32_t* wide = mask_red_blue_.empty() ? out : wide_.data();
  if (repeat_ > 0) {
    repeat_screen_columns(line, wide, repeat_);
  } else {
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      const Tap& tap = columns_[x];
      wide[x] =
          tap.weight == 0 ? line[tap.first] : blend(line[tap.first], line[tap.second], tap.weight);
    }
  }
  if (!mask_red_blue_.empty()) {
    apply_mask(wide, out, mask_red_blue_.data(), mask_alpha_green_.data(), size_.width);
  }
}

void CrtLook::render(const std::uint8_t* pixels, const PaletteEntries& palette, std::uint32_t* out,
                     int pitch) {
  levels_.resize(kPixelCount);
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    const auto& entry = palette[pixels[i]];
    levels_[i] = {static_cast<std::uint8_t>(entry[0] & 63),
                  static_cast<std::uint8_t>(entry[1] & 63),
                  static_cast<std::uint8_t>(entry[2] & 63)};
  }
  const auto& encode = encode_table();
  for (int y = 0; y < size_.height; ++y) {
    const RowTaps& taps = rows_[static_cast<std::size_t>(y)];
    const auto* first = &levels_[static_cast<std::size_t>(taps.first) * kScreenWidth];
    const auto* second = &levels_[static_cast<std::size_t>(taps.second) * kScreenWidth];
    std::uint32_t* line = line_.data();
    if (!taps.mixes) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const auto& e = taps.first_encoded;
        line[x] = 0xFF000000u | std::uint32_t{e[first[x][0]]} << 16 |
                  std::uint32_t{e[first[x][1]]} << 8 | e[first[x][2]];
      }
    } else {
      const auto light = [&](int x, int channel) {
        const int sum = taps.first_light[first[x][channel]] + taps.second_light[second[x][channel]];
        return std::uint32_t{encode[static_cast<std::size_t>(std::min(sum, kLightSteps))]};
      };
      for (int x = 0; x < kScreenWidth; ++x) {
        line[x] = 0xFF000000u | light(x, 0) << 16 | light(x, 1) << 8 | light(x, 2);
      }
    }
    widen(line, out + static_cast<std::ptrdiff_t>(y) * pitch);
  }
}

}  // namespace vortex::gfx
