#include "gfx/picture_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/screen.h"

namespace vortex::gfx {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

TEST(ScalingTaps, AWholeMultipleOnlyRepeatsEachPixel) {
  const std::vector<Tap> taps = scaling_taps(320, 3, 960);
  ASSERT_EQ(taps.size(), 960u);
  for (int i = 0; i < 960; ++i) EXPECT_EQ(taps[i], (Tap{i / 3, i / 3, 0})) << i;
}

// The default picture's rows: 200 screen rows tripled to 600, resampled to 720.
TEST(ScalingTaps, BetweenWholeMultiplesOnlyTheRowsAtAnEdgeAreMixed) {
  const std::vector<Tap> taps = scaling_taps(200, 3, 720);
  ASSERT_EQ(taps.size(), 720u);
  EXPECT_EQ(taps.front(), (Tap{0, 0, 0}));
  EXPECT_EQ(taps.back(), (Tap{199, 199, 0}));
  int mixed = 0;
  for (std::size_t i = 0; i < taps.size(); ++i) {
    const Tap& t = taps[i];
    EXPECT_TRUE(t.second == t.first || t.second == t.first + 1) << i;
    EXPECT_GE(t.weight, 0);
    EXPECT_LT(t.weight, 256);
    EXPECT_EQ(t.weight == 0, t.first == t.second) << i;
    if (i > 0) {
      EXPECT_GE(t.first, taps[i - 1].first) << i;
    }
    mixed += t.weight != 0;
  }
  // Samples 600/720 of a prescaled row apart mix two screen rows when they fall between the
  // last prescaled row of one and the first of the next: 1.2 output rows at each of the 199
  // edges, a third of the picture.
  EXPECT_NEAR(mixed, 199 * 1.2, 1.0);
  // Output row 3 samples the prescaled line at 3.5 * 600 / 720 - 1/2 = 2.4167, between
  // prescaled rows 2 (screen row 0) and 3 (screen row 1): the lower one weighs 0.4167 * 256.
  EXPECT_EQ(taps[3], (Tap{0, 1, 107}));
}

TEST(ScalingTaps, AShrunkPictureStillSamplesInsideTheScreen) {
  const std::vector<Tap> taps = scaling_taps(320, 1, 100);
  ASSERT_EQ(taps.size(), 100u);
  for (const Tap& t : taps) {
    EXPECT_GE(t.first, 0);
    EXPECT_LE(t.second, 319);
  }
  EXPECT_TRUE(scaling_taps(320, 1, 0).empty());
}

TEST(Blend, WeighsEachComponentAndStaysOpaque) {
  EXPECT_EQ(blend(0xFF102030u, 0xFF908070u, 0), 0xFF102030u);
  EXPECT_EQ(blend(kBlack, kWhite, 128), 0xFF7F7F7Fu);
  EXPECT_EQ(blend(0xFF000000u, 0xFF400080u, 64), 0xFF100020u);
  EXPECT_EQ(blend(0x00FF0000u, 0x0000FF00u, 128), 0xFF7F7F00u);
}

struct ScaledPicture {
  std::vector<std::uint32_t> screen = std::vector<std::uint32_t>(gfx::kPixelCount, kBlack);
  std::vector<std::uint32_t> out;

  void scale(Size size, int prescale_x, int prescale_y, int pitch) {
    PictureScaler scaler;
    scaler.resize(size, prescale_x, prescale_y);
    out.assign(static_cast<std::size_t>(pitch) * size.height, 0u);
    scaler.scale(screen.data(), out.data(), pitch);
  }
  std::uint32_t at(int x, int y, int pitch) const { return out[y * pitch + x]; }
};

TEST(PictureScaler, AWholeMultipleIsAnEnlargementOfEveryPixel) {
  ScaledPicture p;
  for (int i = 0; i < gfx::kPixelCount; ++i) p.screen[i] = kBlack | (i * 2654435761u >> 8);
  p.scale({960, 600}, 3, 3, 970);  // rows of the texture lie further apart than its width
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 960; ++x) {
      ASSERT_EQ(p.at(x, y, 970), p.screen[(y / 3) * 320 + x / 3]) << x << ", " << y;
    }
  }
  EXPECT_EQ(p.out[969], 0u);  // the padding is not written
}

// A white screen row 100 on black: at the default picture it covers output rows 360 to 363
// and mixes into the rows on either side, each of which lies between two screen rows.
TEST(PictureScaler, RowsBetweenScreenRowsAreMixedAndTheRestCopied) {
  ScaledPicture p;
  for (int x = 0; x < 320; ++x) p.screen[100 * 320 + x] = kWhite;
  p.scale({960, 720}, 3, 3, 960);
  const std::vector<Tap> rows = scaling_taps(200, 3, 720);
  for (int y = 0; y < 720; ++y) {
    const Tap& r = rows[y];
    const std::uint32_t first = r.first == 100 ? kWhite : kBlack;
    const std::uint32_t second = r.second == 100 ? kWhite : kBlack;
    for (int x = 0; x < 960; x += 97) {
      ASSERT_EQ(p.at(x, y, 960), blend(first, second, r.weight)) << x << ", " << y;
    }
  }
  EXPECT_EQ(p.at(0, 361, 960), kWhite);
  EXPECT_EQ(p.at(0, 355, 960), kBlack);
  EXPECT_NE(p.at(0, 359, 960), kBlack);  // half way onto the white row
  EXPECT_NE(p.at(0, 359, 960), kWhite);
}

// Columns that are not a whole multiple mix along the row as rows do down the picture.
TEST(PictureScaler, ColumnsBetweenWholeMultiplesAreMixedToo) {
  ScaledPicture p;
  for (int y = 0; y < 200; ++y) p.screen[y * 320 + 10] = kWhite;
  p.scale({1024, 768}, 3, 3, 1024);
  const std::vector<Tap> columns = scaling_taps(320, 3, 1024);
  for (int x = 0; x < 1024; ++x) {
    const Tap& c = columns[x];
    const std::uint32_t first = c.first == 10 ? kWhite : kBlack;
    const std::uint32_t second = c.second == 10 ? kWhite : kBlack;
    ASSERT_EQ(p.at(x, 500, 1024), blend(first, second, c.weight)) << x;
  }
}

// A picture kept from one screen and made again only in the parts output_rows and
// output_columns name for the screen's changed areas is the picture of the new screen, at
// sizes with mixed rows and columns and at whole multiples.
TEST(PictureScaler, RemakingThePartsThatShowChangedScreenAreasGivesTheNewPicture) {
  const struct {
    Size size;
    int prescale_x, prescale_y;
  } sizes[] = {{{960, 720}, 3, 3},
               {{1024, 768}, 3, 3},
               {{960, 600}, 3, 3},
               {{700, 500}, 2, 2},
               {{1600, 1200}, 5, 6}};
  const std::vector<Area> changes[] = {
      {{{0, 1}, {0, 1}}},
      {{{199, 200}, {319, 320}}},
      {{{100, 101}, {0, 320}}},
      {{{37, 40}, {5, 6}}, {{41, 42}, {150, 163}}, {{150, 190}, {317, 320}}},
      {{{0, 200}, {1, 319}}}};
  for (const auto& s : sizes) {
    for (const std::vector<Area>& changed : changes) {
      ScaledPicture before;
      for (int i = 0; i < gfx::kPixelCount; ++i) before.screen[i] = kBlack | (i * 2654435761u >> 8);
      const int pitch = s.size.width + 3;
      before.scale(s.size, s.prescale_x, s.prescale_y, pitch);
      ScaledPicture after = before;
      for (const Area& area : changed) {
        for (int y = area.rows.first; y < area.rows.end; ++y) {
          for (int x = area.columns.first; x < area.columns.end; ++x) {
            after.screen[y * 320 + x] ^= 0x00C0A080u;
          }
        }
      }
      after.scale(s.size, s.prescale_x, s.prescale_y, pitch);

      PictureScaler scaler;
      scaler.resize(s.size, s.prescale_x, s.prescale_y);
      std::vector<std::uint32_t> kept = before.out;
      std::vector<Area> parts;
      for (const Area& area : changed) {
        add_area(parts, {scaler.output_rows(area.rows), scaler.output_columns(area.columns)});
      }
      for (const Area& part : parts)
        scaler.scale_area(after.screen.data(), kept.data(), pitch, part);
      ASSERT_EQ(kept, after.out) << s.size.width << "x" << s.size.height << ", changed from row "
                                 << changed.front().rows.first;
    }
  }
}

// Only the rows that take a pixel from a screen row are made again for it.
TEST(PictureScaler, TheRowsShowingAScreenRowAreThoseWhoseTapsTakeIt) {
  PictureScaler scaler;
  scaler.resize({960, 720}, 3, 3);
  const std::vector<Tap> rows = scaling_taps(200, 3, 720);
  for (const int row : {0, 1, 100, 198, 199}) {
    int first = -1;
    int end = -1;
    for (int y = 0; y < 720; ++y) {
      if (rows[y].first != row && rows[y].second != row) continue;
      if (first < 0) first = y;
      end = y + 1;
    }
    EXPECT_EQ(scaler.output_rows({row, row + 1}), (RowSpan{first, end})) << row;
  }
  // Two rows of its own, two mixed with the row above and one with the row below.
  EXPECT_EQ(scaler.output_rows({100, 101}), (RowSpan{359, 364}));
  EXPECT_EQ(scaler.output_rows({99, 102}), (RowSpan{356, 368}));
  EXPECT_TRUE(scaler.output_rows({}).empty());
}

// Columns repeated whole are made four screen columns at a time; columns that mix take the
// output columns whose taps reach them.
TEST(PictureScaler, TheColumnsShowingScreenColumns) {
  PictureScaler scaler;
  scaler.resize({960, 720}, 3, 3);
  EXPECT_EQ(scaler.output_columns({5, 6}), (RowSpan{12, 24}));
  EXPECT_EQ(scaler.output_columns({3, 5}), (RowSpan{0, 24}));
  EXPECT_EQ(scaler.output_columns({318, 320}), (RowSpan{948, 960}));
  EXPECT_TRUE(scaler.output_columns({}).empty());
  scaler.resize({1024, 768}, 3, 3);
  const std::vector<Tap> columns = scaling_taps(320, 3, 1024);
  const RowSpan shown = scaler.output_columns({10, 11});
  for (int x = 0; x < 1024; ++x) {
    const bool takes = columns[x].first == 10 || columns[x].second == 10;
    EXPECT_EQ(takes, x >= shown.first && x < shown.end) << x;
  }
}

}  // namespace
}  // namespace vortex::gfx
