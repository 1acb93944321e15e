#include "gfx/crt_look.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/display_colour.h"
#include "gfx/screen.h"

namespace vortex::gfx {
namespace {

// A picture of the look, and readers of its linear light.
struct LookPicture {
  Size size;
  std::vector<std::uint32_t> argb;

  LookPicture(const Screen& screen, Size at)
      : size(at), argb(static_cast<std::size_t>(at.width) * at.height) {
    CrtLook look;
    look.resize(at);
    look.render(screen, argb.data(), at.width);
  }

  std::uint32_t at(int x, int y) const {
    return argb[static_cast<std::size_t>(y) * size.width + x];
  }
  // The light of one channel (0 red, 1 green, 2 blue).
  float light(int x, int y, int channel) const {
    return decode_light(static_cast<std::uint8_t>(at(x, y) >> (16 - 8 * channel)));
  }
  // The light of all three channels, summed, across a band of columns of one row: a row's
  // brightness with the aperture pattern averaged out.
  double row_light(int y, int left, int right) const {
    double sum = 0;
    for (int x = left; x < right; ++x) {
      for (int c = 0; c < 3; ++c) sum += light(x, y, c);
    }
    return sum / (right - left);
  }
  double mean_light(int channel) const {
    double sum = 0;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) sum += light(x, y, channel);
    }
    return sum / (static_cast<double>(size.width) * size.height);
  }
};

// The sharp picture's mean light: that of the screen's pixels shown as their colours.
double sharp_mean_light(const Screen& screen, int channel) {
  const std::array<Rgb, 256> colours = display_colours(screen.palette.entries);
  double sum = 0;
  for (const std::uint8_t pixel : screen.pixels) {
    sum += decode_light(colours[pixel][static_cast<std::size_t>(channel)]);
  }
  return sum / kPixelCount;
}

// A screen of one colour (6-bit components) everywhere.
Screen flat(std::array<std::uint8_t, 3> colour) {
  Screen screen;
  screen.palette.entries[0] = colour;
  return screen;
}

// Every colour of a ramp like the demo's, scattered over the screen.
Screen busy() {
  Screen screen;
  for (int i = 0; i < 256; ++i) {
    screen.palette.entries[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i / 8),
                                                           static_cast<std::uint8_t>(i / 4),
                                                           static_cast<std::uint8_t>(i / 4)};
  }
  for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
    screen.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  }
  return screen;
}

// The rows where the brightness of a column band, going down, passes from below its mean to
// above it: one per scan line where the lines show.
std::vector<int> line_starts(const LookPicture& look, int top, int bottom) {
  std::vector<double> profile;
  double mean = 0;
  for (int y = top; y < bottom; ++y) {
    profile.push_back(look.row_light(y, look.size.width / 4, look.size.width / 2));
    mean += profile.back();
  }
  mean /= static_cast<double>(profile.size());
  std::vector<int> starts;
  for (std::size_t i = 1; i < profile.size(); ++i) {
    if (profile[i - 1] < mean && profile[i] >= mean) starts.push_back(top + static_cast<int>(i));
  }
  return starts;
}

TEST(CrtLookChoice, NamesAndTheKeysCycle) {
  for (const Look look : {Look::automatic, Look::crt, Look::sharp}) {
    EXPECT_EQ(parse_look(look_name(look)), look);
  }
  EXPECT_EQ(look_name(Look::automatic), "auto");
  EXPECT_EQ(parse_look("CRT"), std::nullopt);
  EXPECT_EQ(parse_look(""), std::nullopt);
  EXPECT_EQ(next_look(Look::automatic), Look::crt);
  EXPECT_EQ(next_look(Look::crt), Look::sharp);
  EXPECT_EQ(next_look(Look::sharp), Look::automatic);
}

TEST(CrtLookChoice, AutoShowsTheLinesFromThreeDevicePixelsEach) {
  struct Case {
    Look look;
    int height;
    bool crt;
  };
  for (const Case& c : {Case{Look::automatic, 1199, false}, Case{Look::automatic, 1200, true},
                        Case{Look::automatic, 2160, true}, Case{Look::automatic, 720, false},
                        Case{Look::crt, 200, true}, Case{Look::sharp, 2160, false}}) {
    EXPECT_EQ(shows_crt(c.look, c.height), c.crt) << look_name(c.look) << ' ' << c.height;
  }
}

TEST(CrtLookEncoding, EveryDisplayIntensityComesBack) {
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(encode_light(decode_light(static_cast<std::uint8_t>(v))), v);
  }
  EXPECT_EQ(encode_light(-1.0f), 0);
  EXPECT_EQ(encode_light(2.0f), 255);
  EXPECT_NEAR(decode_light(188), 0.5, 0.005);  // half the light is far above half the code
}

// 200 rows scanned twice: 400 bright lines with dark gaps from the top of the picture to its
// bottom, evenly spaced, at the sizes the look is shown at.
TEST(CrtLookLines, FourHundredLineCyclesOverThePicturesHeight) {
  const Screen grey = flat({30, 30, 30});
  for (const Size size : {Size{1600, 1200}, Size{1920, 1440}, Size{2880, 2160}}) {
    const LookPicture look(grey, size);
    const std::vector<int> starts = line_starts(look, 0, size.height);
    // The picture starts in the gap above the first line.
    ASSERT_EQ(starts.size(), 400u) << size.width << 'x' << size.height;
    const double period = size.height / 400.0;
    EXPECT_LE(starts.front(), period);
    for (std::size_t i = 1; i < starts.size(); ++i) {
      EXPECT_NEAR(starts[i] - starts[i - 1], period, 1.0) << size.height << " at " << starts[i];
    }
  }
}

// The spot grows with the beam's brightness: under bright rows the gaps between lines are
// narrower and lighter (relative to the line) than under dim rows.
TEST(CrtLookLines, BrightRowsBloomIntoTheGaps) {
  Screen screen;
  screen.palette.entries[1] = {12, 12, 12};
  screen.palette.entries[2] = {63, 63, 63};
  for (int i = 0; i < kPixelCount; ++i) screen.pixels[i] = i < kPixelCount / 2 ? 1 : 2;
  const LookPicture look(screen, {1920, 1440});
  const auto gap_share = [&](int top, int bottom, double* darkest_share) {
    double peak = 0;
    double trough = 1e9;
    std::vector<double> profile;
    for (int y = top; y < bottom; ++y) {
      profile.push_back(look.row_light(y, 100, 1800));
      peak = std::max(peak, profile.back());
      trough = std::min(trough, profile.back());
    }
    *darkest_share = trough / peak;
    int dark = 0;
    for (const double v : profile) dark += v < peak / 2;
    return static_cast<double>(dark) / static_cast<double>(profile.size());
  };
  // Well inside each half: rows 20 to 80 and 120 to 180 of the screen.
  double dim_trough = 0;
  double bright_trough = 0;
  const double dim_gaps = gap_share(144, 576, &dim_trough);
  const double bright_gaps = gap_share(864, 1296, &bright_trough);
  EXPECT_GT(dim_gaps, 0.25);  // the gaps show under dim rows
  EXPECT_LT(bright_gaps, dim_gaps / 2);
  EXPECT_LT(dim_trough, 0.2);
  EXPECT_GT(bright_trough, dim_trough * 2);
}

// The look spreads each row's light into lines; it does not dim the picture. A flat area also
// keeps its palette colour, its channels in the same proportions as in the sharp picture.
TEST(CrtLookLight, AverageLightStaysThatOfTheSharpPicture) {
  struct Case {
    const char* name;
    Screen screen;
    Size size;
  };
  const std::vector<Case> cases = {
      {"white", flat({63, 63, 63}), {1600, 1200}},
      {"dim grey", flat({12, 12, 12}), {1920, 1440}},
      {"orange", flat({63, 32, 8}), {2880, 2160}},
      {"ramp", busy(), {1920, 1440}},
      {"ramp, width no whole multiple", busy(), {1440, 1080}},
      {"ramp, under 400 rows", busy(), {640, 300}},
  };
  for (const Case& c : cases) {
    const LookPicture look(c.screen, c.size);
    for (int channel = 0; channel < 3; ++channel) {
      const double sharp = sharp_mean_light(c.screen, channel);
      EXPECT_NEAR(look.mean_light(channel), sharp, 0.03 * sharp + 0.001)
          << c.name << " channel " << channel;
    }
  }
}

// Each part of the screen shows where it belongs: the screen's left half black and its
// right half white, or its top half and bottom half, at sizes with and without mixed columns.
TEST(CrtLookPlacement, EdgesOfTheScreenStayInPlace) {
  Screen screen;
  screen.palette.entries[1] = {63, 63, 63};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = kScreenWidth / 2; x < kScreenWidth; ++x) screen.pixels[y * kScreenWidth + x] = 1;
  }
  for (const Size size : {Size{1920, 1440}, Size{1440, 1080}, Size{200, 150}}) {
    const LookPicture look(screen, size);
    const int middle = size.width / 2;
    const int y = size.height / 2;
    EXPECT_EQ(look.at(middle - 2, y) & 0xFFFFFFu, 0u) << size.width;
    EXPECT_GT(look.row_light(y, middle + 2, size.width), 0.2) << size.width;
  }
  Screen halves;
  halves.palette.entries[1] = {63, 63, 63};
  for (int i = kPixelCount / 2; i < kPixelCount; ++i) halves.pixels[i] = 1;
  const LookPicture look(halves, {1600, 1200});
  EXPECT_LT(look.row_light(590, 0, 1600), 0.05);  // the dim edge of the last dark line
  EXPECT_GT(look.row_light(610, 0, 1600), 1.0);
  EXPECT_EQ(look.at(0, 0) >> 24, 0xFFu);  // opaque
}

// The mask's stripes, a third of a triad apart per channel, tint a white area's neighbouring
// columns where the output is fine enough to show them; at 1600 wide it is not shown.
TEST(CrtLookMask, StripesShowOnlyWhereThePixelsCanHoldThem) {
  const Screen white = flat({40, 40, 40});
  const auto red_spread = [&](Size size) {
    const LookPicture look(white, size);
    const int y = size.height / 2 - (size.height / 400) / 2;
    float low = 1;
    float high = 0;
    for (int x = 0; x < 40; ++x) {
      low = std::min(low, look.light(x, y, 0));
      high = std::max(high, look.light(x, y, 0));
    }
    return high - low;
  };
  EXPECT_EQ(red_spread({1600, 1200}), 0.0f);
  EXPECT_GT(red_spread({2880, 2160}), 0.02f);
}

}  // namespace
}  // namespace vortex::gfx
