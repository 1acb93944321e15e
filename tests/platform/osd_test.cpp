#include "platform/osd.h"

#include <gtest/gtest.h>

#include <string>

#include "gfx/font8x8.h"

namespace vortex::platform {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

// The colour a layer pixel gives over a picture pixel (both 0xRRGGBB, the layer's alpha
// straight), as the window's blending does.
std::uint32_t over(std::uint32_t layer, std::uint32_t picture) {
  const std::uint32_t alpha = layer >> 24;
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const std::uint32_t a = (layer >> shift) & 0xFF;
    const std::uint32_t b = (picture >> shift) & 0xFF;
    out |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

int luma(std::uint32_t rgb) {
  return static_cast<int>(((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10;
}

TEST(DrawOsd, GlyphsOfTheFontInWholeMultiplesWhiteOutlinedInBlackOnATranslucentBox) {
  for (const int scale : {1, 2, 3}) {
    const std::string text = "Ab 5";
    const OsdLayer layer = draw_osd(text, scale);
    ASSERT_EQ(layer.width, (4 * 8 + 6) * scale);
    ASSERT_EQ(layer.height, (8 + 6) * scale);
    ASSERT_EQ(layer.argb.size(), static_cast<std::size_t>(layer.width * layer.height));
    // Each font pixel is a scale x scale square: white where the glyph is set, and where it is
    // not, black beside a set pixel and the box elsewhere.
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto& glyph = gfx::kFont8x8[static_cast<unsigned char>(text[i])];
      for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
          const bool set = (glyph[static_cast<std::size_t>(row)] & (0x80 >> column)) != 0;
          const int x0 = (3 + static_cast<int>(i) * 8 + column) * scale;
          const int y0 = (3 + row) * scale;
          for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) {
              const std::uint32_t pixel = layer.at(x0 + dx, y0 + dy);
              if (set) {
                ASSERT_EQ(pixel, kWhite) << text[i] << " " << column << "," << row;
              } else {
                ASSERT_NE(pixel, kWhite) << text[i] << " " << column << "," << row;
              }
            }
          }
        }
      }
    }
    // The corners are the box, far from any glyph: black at 60 %.
    EXPECT_EQ(layer.at(0, 0), 0x99000000u);
    EXPECT_EQ(layer.at(layer.width - 1, layer.height - 1), 0x99000000u);
    // 'A' has its top row's middle pixels set, so the row above is outline.
    EXPECT_EQ(layer.at((3 + 3) * scale, 2 * scale), kBlack);
  }
}

TEST(DrawOsd, ReadsOnTheDemosBlackAndOnItsBrightestColour) {
  const OsdLayer layer = draw_osd("paused", 2);
  // The demo's black and the ramp's brightest entry, (31, 63, 63) in 6 bits.
  for (const std::uint32_t picture : {0x000000u, 0x7DFFFFu}) {
    int text_luma = 255;
    int ground_luma = 0;
    for (const std::uint32_t pixel : layer.argb) {
      const int l = luma(over(pixel, picture));
      if (pixel == kWhite) text_luma = std::min(text_luma, l);
      if (pixel != kWhite) ground_luma = std::max(ground_luma, l);
    }
    // Every ink pixel is brighter than anything around the text by half the range.
    EXPECT_GT(text_luma - ground_luma, 100) << std::hex << picture;
  }
}

TEST(OsdCharacters, TakesUtf8ToTheFontsCodePage) {
  EXPECT_EQ(osd_characters("+5 s \u00b7 torus 0:36"), "+5 s \xFA torus 0:36");
  EXPECT_EQ(osd_characters("speed 2\u00d7"), "speed 2x");
  EXPECT_EQ(osd_characters("caf\u00e9 \u65e5"), "caf\x82 ?");
  EXPECT_EQ(osd_characters(std::string("a\xC3") + "b\xFF"), "a?b?") << "broken UTF-8";
  EXPECT_EQ(osd_characters("tab\there"), "tab?here");
}

TEST(OsdScale, GrowsWithThePictureAndShrinksToFitTheLine) {
  EXPECT_EQ(osd_scale(320, 240, 20), 1);
  EXPECT_EQ(osd_scale(960, 720, 20), 2);
  EXPECT_EQ(osd_scale(1440, 1080, 20), 3);
  EXPECT_EQ(osd_scale(1600, 1200, 20), 4);
  // 60 characters at 4 would be 2000 pixels wide: 3 fits 1600.
  EXPECT_EQ(osd_scale(1600, 1200, 60), 3);
  EXPECT_EQ(osd_scale(320, 240, 200), 1);
}

TEST(OsdFit, KeepsTheEndOfALineTooLongForThePicture) {
  const std::string path = "screenshot saved: /home/someone/Pictures/vortex-tick-000112.png";
  // 320 wide at scale 1: (320 - 8) / 1 - 6 = 306 pixels, 38 characters.
  const std::string fitted = osd_fit(path, 320, 1);
  EXPECT_EQ(fitted.size(), 38u);
  EXPECT_EQ(fitted.substr(0, 4), "...o") << "no room for the start: the end of the line";
  EXPECT_EQ(fitted.substr(fitted.size() - 22), "vortex-tick-000112.png");
  EXPECT_EQ(osd_fit("paused", 320, 1), "paused");
  EXPECT_LE(draw_osd(fitted, 1).width + 2 * osd_margin(1), 320);
}

// A path keeps its file's name whole: whole directories go from the front of the path first;
// only then is the line cut from the front, the name last.
TEST(OsdShorten, KeepsTheFilesNameWholeAndShortensTheDirectories) {
  const std::string line = "screenshot saved: /home/someone/Pictures/vortex-tick-000112.png";
  const struct {
    std::size_t fits;
    const char* shortened;
  } cases[] = {
      {line.size(), "screenshot saved: /home/someone/Pictures/vortex-tick-000112.png"},
      {line.size() - 1, "screenshot saved: /.../someone/Pictures/vortex-tick-000112.png"},
      {58, "screenshot saved: /.../Pictures/vortex-tick-000112.png"},
      {50, "screenshot saved: /.../vortex-tick-000112.png"},
      {44, "...e/someone/Pictures/vortex-tick-000112.png"},
      {25, "...vortex-tick-000112.png"},
      {24, "...ortex-tick-000112.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(osd_shorten(line, c.fits), c.shortened) << c.fits;
    EXPECT_LE(osd_shorten(line, c.fits).size(), c.fits);
  }
  // Both files of a screenshot with its enlargement: the names stay, the directories go.
  const std::string both =
      "screenshot saved: /media/a b/shots/vortex-tick-000112.png + "
      "vortex-tick-000112-1600x1200.png";
  EXPECT_EQ(
      osd_shorten(both, 86),
      "screenshot saved: /.../shots/vortex-tick-000112.png + vortex-tick-000112-1600x1200.png");
  EXPECT_EQ(osd_shorten("paused \xFA tick 570", 5), "...70") << "no path";
}

TEST(OsdLines, AreDrawnOneBelowTheOtherAndFitDownThePicture) {
  const OsdLayer one = draw_osd("ab", 1);
  const OsdLayer two = draw_osd("ab\nlonger", 1);
  EXPECT_EQ(two.width, one.width + 4 * 8) << "as wide as the longest line";
  EXPECT_EQ(two.height, one.height + 10) << "a line of 8 pixels and a gap of 2";
  // The second line's ink is below the first's.
  const auto ink_rows = [](const OsdLayer& layer) {
    int first = -1, last = -1;
    for (int y = 0; y < layer.height; ++y) {
      for (int x = 0; x < layer.width; ++x) {
        if (layer.at(x, y) == 0xFFFFFFFF) {
          if (first < 0) first = y;
          last = y;
        }
      }
    }
    return std::pair{first, last};
  };
  EXPECT_GT(ink_rows(two).second, ink_rows(one).second + 8);
  // 40 short lines do not fit 720 rows at scale 2: the scale goes down to fit.
  std::string tall = "x";
  for (int i = 0; i < 39; ++i) tall += "\nx";
  EXPECT_EQ(osd_scale(960, 720, std::string("x\nx")), 2);
  EXPECT_EQ(osd_scale(960, 720, tall), 1);
  EXPECT_EQ(osd_fit("a/bb/cc/long-name.png\nshort", 8 + 6 + 8 * 19, 1),
            "a/.../long-name.png\nshort");
  EXPECT_EQ(osd_characters("one\ntwo \u2016"), "one\ntwo \xBA");
}

TEST(OsdOpacity, HoldsThenFades) {
  EXPECT_EQ(osd_opacity(0), 1.0);
  EXPECT_EQ(osd_opacity(kOsdHoldNs), 1.0);
  EXPECT_DOUBLE_EQ(osd_opacity(kOsdHoldNs + kOsdFadeNs / 2), 0.5);
  EXPECT_EQ(osd_opacity(kOsdHoldNs + kOsdFadeNs), 0.0);
  EXPECT_EQ(osd_opacity(60000000000), 0.0);
  OsdMessage message;
  EXPECT_EQ(message.opacity(5), 0.0) << "nothing shown yet";
  message.show("playing", 1000);
  EXPECT_EQ(message.opacity(1000 + kOsdHoldNs), 1.0);
  const std::uint64_t first = message.version();
  message.show("paused", 2000);
  EXPECT_NE(message.version(), first);
  EXPECT_EQ(message.text(), "paused");
  EXPECT_EQ(message.opacity(2000 + kOsdHoldNs + kOsdFadeNs), 0.0);
  EXPECT_TRUE(message.fades());
  message.show("keys", 3000, kOsdStays);  // until another message replaces it
  EXPECT_FALSE(message.fades());
  EXPECT_EQ(message.opacity(3000 + 3600 * 1000000000ull), 1.0);
  message.show("playing", 4000);
  EXPECT_TRUE(message.fades());
  EXPECT_EQ(message.opacity(4000 + kOsdHoldNs + kOsdFadeNs), 0.0);
}

}  // namespace
}  // namespace vortex::platform
