/*
 * Drives the frame-rate overlay with a clock moved by hand and a fake client, so that each rate,
 * box pel and version number expected here can be worked out exactly. Pictures leave the overlay
 * by two paths, both of which count towards the rate: expanded into 32-bit pels through Picture,
 * or lent as indices with a palette through LendOf. The clock is one global, so a test that makes
 * an overlay of its own sets it back before the first picture. A text appears with the first
 * picture shown a second or more after the measurement began.
 */
#include "driver/saver/fps_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "driver/saver/pel_font.h"
#include "presenter/pel_expansion.h"

namespace {

using platform::driver::Pels;
using platform::driver::PixelSource;
using platform::driver::saver::FpsOverlay;
using platform::driver::saver::GlyphRow;

constexpr ULONG kClient = 0x123456;
// Its top byte, 0xDE, is neither of the alphas passed here (0 and 0xFF), so a pel that still holds
// it was not written.
constexpr ULONG kUntouched = 0xDEADBEEF;

// The test's clock: moved on by hand.
FpsOverlay::Clock::time_point testNow;
FpsOverlay::Clock::time_point Now() {
  return testNow;
}

// A client of one colour by default (index 0 everywhere), which can be made to refuse (a
// drawing pass is running); its indices and table can be set.
class SolidClient final : public PixelSource {
 public:
  // The pels default to index 0, so this one entry colours the whole client; the other entries
  // stay 0, black.
  SolidClient() { lookup[0] = kClient; }
  SIZEL Size() const override { return {width, height}; }
  ULONG BlankRgb() const override { return 0xFFFFFF; }
  // Lent with a stride of its own, wider than the rows, as a surface may have.
  bool Lend(platform::driver::PelsReader show) const override {
    // Refuses before the callback runs, so the overlay gets no pels at all.
    if (!ready) return false;
    ++lends;
    // The five bytes after each row hold 0xEE: at width 640, row 1 starts at byte 645, and a
    // reader that stepped by the width would drift into the filler and show wrong pels.
    strided.assign(static_cast<std::size_t>(width + 5) * height, 0xEE);
    for (LONG y = 0; y < height; ++y) {
      std::copy_n(pels.data() + y * width, width, strided.data() + y * (width + 5));
    }
    show({strided.data(), width, height, static_cast<std::size_t>(width + 5), &lookup,
          paletteVersion, generation});
    return true;
  }
  BYTE IndexAt(LONG x, LONG y) const {
    return x < width && y < height ? pels[static_cast<std::size_t>(y * width + x)] : 0;
  }
  // A test that changes the size must assign pels to match, since Lend copies width x height bytes
  // out of them.
  LONG width = 640, height = 480;
  std::vector<BYTE> pels = std::vector<BYTE>(640 * 480);  // top row first
  std::array<ULONG, 256> lookup{};
  ULONG generation = 1;
  ULONG paletteVersion = 1;
  mutable std::vector<BYTE> strided;
  mutable int lends = 0;
  bool ready = true;
};

struct Picture {
  // Declared before pels because the constructor sizes pels from stride, and members are
  // initialised in declaration order.
  LONG width, height, stride;  // stride in pels
  std::vector<ULONG> pels;
  Picture(LONG w, LONG h, LONG s = 0)
      : width(w), height(h), stride(s ? s : w), pels(static_cast<std::size_t>(stride * h)) {}
  ULONG at(LONG x, LONG y) const { return pels[static_cast<std::size_t>(y * stride + x)]; }
  // Overwrites the whole buffer first, so what a refused or clipped picture leaves alone can be
  // seen afterwards. Returns false when the client refuses.
  bool ExpandWith(FpsOverlay& overlay, ULONG alpha = 0) {
    std::fill(pels.begin(), pels.end(), kUntouched);
    return expansion.Expand(overlay, pels.data(), static_cast<std::size_t>(stride) * sizeof(ULONG),
                            width, height, alpha);
  }
  platform::presenter::PelExpansion expansion;
};

class FpsOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override { testNow = {}; }
  // `count` pictures, one every `ms` milliseconds, the first now.
  void Show(Picture& picture, int count, int ms) {
    // The clock moves between pictures but not after the last: 51 pictures at 20 ms end at exactly
    // 1.000 s, 50 at 0.98 s.
    for (int i = 0; i < count; ++i) {
      if (i > 0) testNow += std::chrono::milliseconds(ms);
      picture.ExpandWith(overlay);
    }
  }
  // Must stay above overlay, which is constructed from it.
  SolidClient client;
  FpsOverlay overlay{client, Now};
};

TEST_F(FpsOverlayTest, NoBoxUntilTheFirstSecondIsOver) {
  Picture picture(640, 480);
  Show(picture, 50, 20);  // 0.98 s
  EXPECT_EQ(overlay.Text(), "");
  for (ULONG pel : picture.pels) ASSERT_EQ(pel, kClient);
}

TEST_F(FpsOverlayTest, CountsThePicturesOfTheLastSecond) {
  struct Case {
    int ms;
    const char* text;
  };
  // The first picture starts the clock and is not counted. At 30 ms the loop ends with the 35th
  // picture, at 1020 ms: 34 / 1.02 s = 33.3. At 1000 ms there are two pictures, so 1 / 1 s.
  for (const Case& c : {Case{20, "FPS: 50.0"}, Case{40, "FPS: 25.0"}, Case{30, "FPS: 33.3"},
                        Case{1000, "FPS: 1.0"}}) {
    FpsOverlay fresh(client, Now);
    Picture picture(64, 48);
    testNow = {};
    // Up to the first picture a second or more after the first.
    for (int i = 0; (i - 1) * c.ms < 1000; ++i) {
      if (i > 0) testNow += std::chrono::milliseconds(c.ms);
      picture.ExpandWith(fresh);
    }
    EXPECT_EQ(fresh.Text(), c.text) << "a picture every " << c.ms << " ms";
  }
}

TEST_F(FpsOverlayTest, MeasuresAnewEachSecond) {
  Picture picture(640, 480);
  Show(picture, 51, 20);
  EXPECT_EQ(overlay.Text(), "FPS: 50.0");
  // Two pictures in the second after the first text give 2.0; an average since the start would
  // give 52 / 2 s = 26.0.
  for (int i = 0; i < 2; ++i) {
    testNow += std::chrono::milliseconds(500);
    picture.ExpandWith(overlay);
  }
  EXPECT_EQ(overlay.Text(), "FPS: 2.0");
}

TEST_F(FpsOverlayTest, WhiteTextOnABlackBoxInTheBottomLeftCornerAndNothingElse) {
  Picture picture(640, 480);
  Show(picture, 51, 20);
  ASSERT_EQ(overlay.Text(), "FPS: 50.0");
  picture.ExpandWith(overlay, 0xFF000000);
  const int scale = FpsOverlay::Scale(640, 480);
  ASSERT_EQ(scale, 2);
  const LONG margin = 2 * scale, advance = 6 * scale;
  // For the nine characters of "FPS: 50.0" at scale 2: 8 + 108 - 2 = 114 wide, the last glyph
  // having no gap after it, and 8 + 14 = 22 high, so the box starts at row 458.
  const LONG boxWidth = 2 * margin + 9 * advance - scale, boxHeight = 2 * margin + 7 * scale;
  const LONG boxTop = 480 - boxHeight;
  for (LONG y = 0; y < 480; ++y) {
    for (LONG x = 0; x < 640; ++x) {
      const ULONG pel = picture.at(x, y);
      if (x >= boxWidth || y < boxTop) {
        ASSERT_EQ(pel, kClient | 0xFF000000) << x << "," << y;
        continue;
      }
      // Inside: the glyph's pel, scaled, or the box.
      bool lit = false;
      const LONG tx = x - margin, ty = y - boxTop - margin;
      if (tx >= 0 && ty >= 0 && ty < 7 * scale && tx % advance < 5 * scale) {
        const char c = overlay.Text()[static_cast<std::size_t>(tx / advance)];
        // Bit 4 of a glyph row is its leftmost column. At x = 18, tx is 14: character 1, the P,
        // and 14 % 12 / 2 = column 1, so bit 3.
        lit = (GlyphRow(c, static_cast<int>(ty / scale)) >> (4 - tx % advance / scale)) & 1;
      }
      ASSERT_EQ(pel, (lit ? 0xFFFFFFu : 0u) | 0xFF000000) << x << "," << y;
    }
  }
  // The F's top bar, to be sure the glyphs are not all dark.
  for (LONG x = margin; x < margin + 5 * scale; ++x)
    EXPECT_EQ(picture.at(x, boxTop + margin), 0xFFFFFFFFu);
}

TEST_F(FpsOverlayTest, APictureTheClientCannotGiveIsNeitherShownNorCounted) {
  Picture picture(64, 48);
  picture.ExpandWith(overlay);
  for (int i = 1; i <= 50; ++i) {
    testNow += std::chrono::milliseconds(20);
    // Even steps succeed, so 25 pictures follow the first and the last falls on 1.0 s. Counting
    // the refused ones would give 50.0.
    client.ready = i % 2 == 0;
    EXPECT_EQ(picture.ExpandWith(overlay), client.ready);
    if (!client.ready) {
      for (ULONG pel : picture.pels) ASSERT_EQ(pel, kUntouched);
    }
  }
  EXPECT_EQ(overlay.Text(), "FPS: 25.0");
}

TEST_F(FpsOverlayTest, APictureSmallerThanTheBoxShowsWhatFitsAndNothingBeyondItsRows) {
  for (LONG width : {1, 7, 30}) {
    for (LONG height : {1, 5, 12}) {
      client.width = width;  // the client at the picture's size, as presenters show it
      client.height = height;
      client.pels.assign(static_cast<std::size_t>(width * height), 0);
      FpsOverlay fresh(client, Now);
      // Three spare pels a row catch writing past the right edge.
      Picture picture(width, height, width + 3);
      testNow = {};
      picture.ExpandWith(fresh);
      testNow += std::chrono::seconds(1);
      ASSERT_TRUE(picture.ExpandWith(fresh));
      ASSERT_EQ(fresh.Text(), "FPS: 1.0");
      bool box = false;
      for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width + 3; ++x) {
          const ULONG pel = picture.at(x, y);
          if (x >= width) {
            ASSERT_EQ(pel, kUntouched) << width << "x" << height << " at " << x << "," << y;
          } else if (y < height - 11) {  // above the box, 7 + 2 x 2 pels high at scale 1
            // At height 12 this is row 0 alone; at 1 and 5 the bound is negative and every row
            // belongs to the box. "FPS: 1.0" needs 51 columns, so the box also fills the widest
            // picture, 30.
            ASSERT_EQ(pel, kClient) << width << "x" << height << " at " << x << "," << y;
          } else {
            ASSERT_TRUE(pel == 0 || pel == 0xFFFFFF) << width << "x" << height;
            box = true;
          }
        }
      }
      EXPECT_TRUE(box);
    }
  }
}

// What the overlay lends, copied out (width bytes a row).
struct Lent {
  std::vector<BYTE> indices;
  std::array<ULONG, 256> palette{};
  ULONG paletteVersion = 0, indicesVersion = 0;
};
// Copies inside the callback, because the client reuses its strided buffer at the next Lend. Rows
// are packed without their stride, and a refused Lend leaves the earlier contents.
bool LendOf(const FpsOverlay& overlay, Lent* lent) {
  return overlay.Lend([&](const Pels& pels) {
    lent->indices.clear();
    for (LONG y = 0; y < pels.height; ++y) {
      lent->indices.insert(lent->indices.end(), pels.indices + y * pels.stride,
                           pels.indices + y * pels.stride + pels.width);
    }
    lent->palette = *pels.palette;
    lent->paletteVersion = pels.paletteVersion;
    lent->indicesVersion = pels.indicesVersion;
  });
}

// A presenter that looks the indices up itself sees the box as the expanded picture shows it.
TEST_F(FpsOverlayTest, ThePelsLentShowTheBoxInTwoIndicesTheClientDoesNotUse) {
  client.width = 300;
  client.height = 200;
  client.pels.assign(300 * 200, 0);
  for (LONG y = 0; y < 200; ++y) {
    for (LONG x = 0; x < 300; ++x)
      client.pels[static_cast<std::size_t>(y * 300 + x)] = (x + y) % 147;
  }
  client.pels[5] = 255;  // the window colour, as an erased client has it
  for (int i = 0; i < 256; ++i)
    client.lookup[static_cast<std::size_t>(i)] = 0x010203u * static_cast<ULONG>(i + 1);
  Lent lent;
  for (int i = 0; i < 51; ++i) {
    if (i > 0) testNow += std::chrono::milliseconds(20);
    ASSERT_TRUE(LendOf(overlay, &lent));
  }
  ASSERT_EQ(overlay.Text(), "FPS: 50.0");
  ASSERT_TRUE(LendOf(overlay, &lent));
  Picture expanded(300, 200);
  ASSERT_TRUE(expanded.ExpandWith(overlay));
  ASSERT_EQ(overlay.Text(), "FPS: 50.0");  // the two pictures since changed nothing
  ASSERT_EQ(lent.indices.size(), 300u * 200);
  int box = 0;
  for (std::size_t i = 0; i < lent.indices.size(); ++i) {
    ASSERT_EQ(lent.palette[lent.indices[i]], expanded.pels[i]) << "pel " << i;
    // The box's indices are ones the client does not use, so every box pel differs from the
    // client's and equal ones lie outside it.
    if (lent.indices[i] == client.pels[i]) continue;
    ++box;
    ASSERT_GE(lent.indices[i], 253) << "the box took an index that pels have";
    ASSERT_NE(lent.indices[i], 255);
  }
  EXPECT_GT(box, 100);
  // Either index may be the black one: the XOR makes them complements, and the next check makes
  // one of them 0.
  EXPECT_EQ(lent.palette[253] ^ lent.palette[254], 0xFFFFFFu) << "black and white, one each";
  EXPECT_TRUE(lent.palette[253] == 0 || lent.palette[254] == 0);
}

TEST_F(FpsOverlayTest, ItsVersionsMoveForANewTextNewPelsOrNewColoursAlone) {
  client.width = 64;
  client.height = 48;
  client.pels.assign(64 * 48, 7);
  Lent before, after;
  ASSERT_TRUE(LendOf(overlay, &before));  // the first, without a box yet
  struct Step {
    const char* what;
    std::function<void()> change;
    bool indices, colours;
  };
  // The steps build on each other, each compared with the one before. New colours alone must leave
  // the indices' version as it was; a new text or new pels move both.
  const Step steps[] = {
      {"nothing", [] {}, false, false},
      {"a second later: a text", [] { testNow += std::chrono::seconds(1); }, true, true},
      {"a pass drew", [&] { ++client.generation; }, true, true},
      {"colours turned", [&] { ++client.paletteVersion; }, false, true},
      {"nothing again", [] {}, false, false},
  };
  for (const Step& step : steps) {
    step.change();
    ASSERT_TRUE(LendOf(overlay, &after)) << step.what;
    EXPECT_EQ(after.indicesVersion != before.indicesVersion, step.indices) << step.what;
    EXPECT_EQ(after.paletteVersion != before.paletteVersion, step.colours) << step.what;
    before = after;
  }
  // The first Lend starts the second; the "nothing" step and the one a second later are the two
  // counted.
  EXPECT_EQ(overlay.Text(), "FPS: 2.0");
  // While a pass draws, nothing.
  client.ready = false;
  EXPECT_FALSE(overlay.Lend([](const Pels&) { FAIL() << "lent while drawn"; }));
}

TEST_F(FpsOverlayTest, WithEveryIndexUsedThereIsNoBox) {
  client.width = 256;
  client.height = 40;
  client.pels.assign(256 * 40, 0);
  // Each row of 256 holds every index once, which leaves none for black and white. The rate is
  // still measured, but indices and palette come through unchanged.
  for (std::size_t i = 0; i < client.pels.size(); ++i) client.pels[i] = static_cast<BYTE>(i % 256);
  Lent lent;
  ASSERT_TRUE(LendOf(overlay, &lent));
  testNow += std::chrono::seconds(1);
  ASSERT_TRUE(LendOf(overlay, &lent));
  ASSERT_EQ(overlay.Text(), "FPS: 1.0");
  EXPECT_EQ(lent.indices, client.pels);
  EXPECT_EQ(lent.palette, client.lookup);
}

TEST(FpsOverlayScale, GrowsWithTheShorterSide) {
  struct Case {
    LONG width, height;
    int scale;
  };
  // 5000 x 300 stays at 1 because the long side does not count, and 2160 rows get no more than
  // 1080 do.
  for (const Case& c : {Case{100, 100, 1}, Case{725, 407, 2}, Case{1024, 768, 3},
                        Case{1920, 1080, 4}, Case{3840, 2160, 4}, Case{5000, 300, 1}}) {
    EXPECT_EQ(FpsOverlay::Scale(c.width, c.height), c.scale) << c.width << "x" << c.height;
  }
}

TEST(PelFont, HasEveryCharacterTheRateUsesAndNoOther) {
  for (char c : std::string("FPS:0123456789.")) {
    int lit = 0;
    // Counts rows with a lit pel, not pels, so even the full stop must span two rows.
    for (int row = 0; row < 7; ++row) lit += GlyphRow(c, row) != 0;
    EXPECT_GT(lit, 1) << "'" << c << "'";
    EXPECT_EQ(GlyphRow(c, -1), 0);
    EXPECT_EQ(GlyphRow(c, 7), 0);
  }
  // The space in "FPS: " is among these: it has no glyph and shows as plain box.
  for (char c : std::string(" xQ-")) {
    for (int row = 0; row < 7; ++row) EXPECT_EQ(GlyphRow(c, row), 0) << "'" << c << "'";
  }
}

}  // namespace
