// Pixel tests of the graphics kernel: colour table and palette, fill styles and bars, ellipses,
// line width, positioned and sequential text, and the number formatter.
#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kern_graf.h"
#include "surface_test_support.h"

using surface_test::CountOf;
using surface_test::Index;
using surface_test::InkBoxOf;
using surface_test::NonWhiteBox;
using surface_test::PixelValue;

namespace {

// Checks the drawing kernel by setting its global state, drawing onto a surface and reading pixels
// or state back. The fixture prepares a fresh 1280 by 1024 window before each of its tests,
// because pen, fill style, text cursor and justification live in shared state that the setters
// change and later drawing calls pick up. Pixels are mostly compared as colour table indices, so
// the tests of the table and of the index lookup at the top carry the later ones. Within a test
// the order matters: style first, then drawing, then reading, with a clear between cases that use
// the same area. The number formatter at the end needs no surface and runs without the fixture.
class KernelTest : public ::testing::Test {
 protected:
  // The palette tests call no initialiser of their own, so this call must leave the colour table,
  // palette and text background set up.
  void SetUp() override { surface_test::PrepareSurface(1280, 1024); }
  // Bound when the fixture is constructed, which is before SetUp runs. It has to stay a reference,
  // because a copy would miss whatever SetUp assigns to the colour variables.
  const ColourVariables& c = Colours();
};

// The sixteen base colours, 6 bits per channel, in index order.
constexpr int kBase[16][3] = {{0, 0, 0},    {0, 0, 40},   {0, 40, 0},   {0, 40, 40},
                              {40, 7, 7},   {40, 0, 40},  {40, 30, 0},  {49, 49, 49},
                              {26, 26, 26}, {0, 0, 63},   {9, 63, 9},   {0, 63, 63},
                              {63, 10, 10}, {44, 0, 63},  {63, 63, 18}, {63, 63, 63}};

// ------------------------------------------------------------------ colour table and palette

TEST_F(KernelTest, InitPaletteFillsTableAndPaletteFromTheBaseColoursTimesFour) {
  const KernelState& k = Kern();
  // The sixteen base colours repeat through all 256 entries, so entry 20 holds the same red as
  // entry 4: 160, 28, 28.
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const int* b = kBase[i % 16];
    // Only entry 15 is full white. The later repeats of base colour 15 stay at 4 × 63 = 252, which
    // keeps white distinct from them.
    if (i == 15) {
      EXPECT_EQ(k.colourTable[i], RgbValue(255, 255, 255));
      EXPECT_EQ(k.palette[i], (std::array<std::uint8_t, 4>{255, 255, 255, 0}));
    } else {
      EXPECT_EQ(k.colourTable[i], RgbValue(4 * b[0], 4 * b[1], 4 * b[2]));
      // Palette bytes are blue, green, red, 0.
      EXPECT_EQ(k.palette[i], (std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(4 * b[2]),
                                                            static_cast<std::uint8_t>(4 * b[1]),
                                                            static_cast<std::uint8_t>(4 * b[0]), 0}));
    }
  }
  EXPECT_EQ(k.colourTable[31], RgbValue(252, 252, 252));
  EXPECT_EQ(k.colourTable[255], RgbValue(252, 252, 252));
  EXPECT_EQ(k.colourTable[7], RgbValue(196, 196, 196));
  EXPECT_EQ(k.textBackground, 15);
}

TEST_F(KernelTest, InitPaletteNamesTheSixteenColours) {
  const std::vector<std::pair<int, int>> named = {
      {c.Black, 0},     {c.Blue, 1},       {c.Green, 2},     {c.Cyan, 3},
      {c.Red, 4},       {c.Magenta, 5},    {c.Brown, 6},     {c.LightGray, 7},
      {c.DarkGray, 8},  {c.LightBlue, 9},  {c.LightGreen, 10}, {c.LightCyan, 11},
      {c.LightRed, 12}, {c.LightMagenta, 13}, {c.Yellow, 14}, {c.White, 15}};
  for (const auto& [variable, index] : named) EXPECT_EQ(variable, index);
}

// The lookup works from the pixel's colour alone, so an index above 15 cannot be read back when a
// lower entry has the same colour.
TEST_F(KernelTest, PixelColourIndexFindsTheLowestMatchingEntryOr255) {
  EXPECT_EQ(Index(640, 500), 15);  // cleared screen is white
  DrawLine(10, 20, 60, 20, c.LightGray);
  EXPECT_EQ(Index(30, 20), 7);  // not 23, which holds the same colour
  DrawLine(10, 30, 60, 30, 23);
  EXPECT_EQ(Index(30, 30), 7);

  // 100 × 1.15 = 115: a grey that is in no table entry.
  SetFillStyle(100, c.White, c.White);
  FillBar(100, 100, 20, 20);
  EXPECT_EQ(PixelValue(110, 110), RgbValue(115, 115, 115));
  // 255 is unambiguous as "not found": entry 255 holds 252, 252, 252, and a pixel of that colour
  // would already match entry 31.
  EXPECT_EQ(Index(110, 110), 255);
}

// ------------------------------------------------------------------ fill style and bars

struct FillCase {
  // Multiplied by 1.15, rounded and capped at 255, this gives the level. Each channel of the table
  // colour is then scaled by level / 255 and rounded.
  int intensity;
  int fill;  // colour index
  ColourValue expected;
};

TEST_F(KernelTest, SetFillStyleScalesTheTableColourByIntensityTimes1Point15) {
  const std::vector<FillCase> cases = {
      {255, 15, RgbValue(255, 255, 255)},  // level 293 clamps to 255: the unscaled colour
      {200, 15, RgbValue(230, 230, 230)},  // level 230
      {222, 15, RgbValue(255, 255, 255)},  // 255.3 rounds to 255
      {223, 15, RgbValue(255, 255, 255)},  // 256.45 rounds to 256, clamped to 255
      {100, 15, RgbValue(115, 115, 115)},
      {0, 15, RgbValue(0, 0, 0)},
      // LightGreen 36, 252, 36 at level 230: 32.47 and 227.29.
      {200, 10, RgbValue(32, 227, 32)},
      // LightRed 252, 40, 40 at level 115: 113.65 and 18.04.
      {100, 12, RgbValue(114, 18, 18)},
      {255, 1, RgbValue(0, 0, 160)},
  };
  // Bars are 30 pixels wide and start 50 apart, so 20 white columns separate them and the probe
  // just right of a bar cannot hit the next one.
  int x = 20;
  for (const FillCase& fc : cases) {
    SCOPED_TRACE(testing::Message() << "intensity " << fc.intensity << " fill " << fc.fill);
    SetFillStyle(fc.intensity, fc.fill, fc.fill);
    EXPECT_EQ(Kern().fillColour, fc.expected);
    // The same index for fill and border means no border is drawn.
    EXPECT_FALSE(Kern().borderFlag);
    FillBar(x, 200, 30, 30);
    EXPECT_EQ(PixelValue(x + 15, 215), fc.expected);
    // The far corner of the bar: a height of 30 from row 200 ends at row 229.
    EXPECT_EQ(PixelValue(x + 29, 229), fc.expected);
    // No border: the row and column beyond the fill stay white.
    EXPECT_EQ(Index(x + 15, 230), c.White);
    EXPECT_EQ(Index(x + 30, 215), c.White);
    x += 50;
  }
}

TEST_F(KernelTest, FillBarDrawsItsBorderOnePixelBeyondTheFill) {
  SetFillStyle(255, c.LightGray, c.Red);
  EXPECT_TRUE(Kern().borderFlag);
  FillBar(200, 100, 40, 30);  // fill 200..239 × 100..129, border through (240, 130)
  struct Probe {
    int x, y, colour;
  };
  // The border is the rectangle from (200, 100) to (240, 130). Its top and left sides lie on the
  // first row and column of the fill, while its right and bottom sides lie just past the last
  // ones. The white probes sit one pixel outside each side.
  const std::vector<Probe> probes = {
      {220, 115, c.LightGray}, {239, 115, c.LightGray}, {220, 129, c.LightGray},
      {240, 115, c.Red},       {220, 130, c.Red},       {240, 130, c.Red},
      {220, 100, c.Red},       {200, 115, c.Red},       {241, 115, c.White},
      {220, 131, c.White},     {199, 115, c.White},     {220, 99, c.White},
  };
  for (const Probe& p : probes) EXPECT_EQ(Index(p.x, p.y), p.colour) << p.x << "," << p.y;
  // The pen is left at the border colour.
  EXPECT_EQ(Canvas().penColour, Kern().colourTable[c.Red]);
}

// ------------------------------------------------------------------ ellipses and line width

TEST_F(KernelTest, SmallEllipseWithBlueFillStyleIsABlueDisc) {
  SetFillStyle(255, c.Blue, c.Blue);
  DrawEllipse(300, 300, 2, 2);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{
           {300, 300}, {299, 300}, {301, 300}, {300, 299}, {300, 301}, {298, 300}, {300, 302}})
    EXPECT_EQ(Index(x, y), c.Blue) << x << "," << y;
  // A radius of 2 spans 2 × 2 + 1 = 5 pixels. QRect built from two points includes both corners,
  // so 298 to 302 is that width.
  EXPECT_EQ(NonWhiteBox(QRect(280, 280, 41, 41)), QRect(QPoint(298, 298), QPoint(302, 302)));
}

TEST_F(KernelTest, EllipseIsOutlinedInTheBorderColourAndFilledWithTheFillColour) {
  SetFillStyle(255, c.LightGreen, c.Red);
  DrawEllipse(400, 300, 20, 10);
  EXPECT_EQ(Index(400, 300), c.LightGreen);
  // Walking down the centre column, the first pixel met is the outline.
  int y = 280;
  while (Index(400, y) == c.White && y < 300) ++y;
  // If no ellipse were drawn, the walk would stop at row 300 on a white pixel and fail here.
  EXPECT_EQ(Index(400, y), c.Red);
  EXPECT_NEAR(y, 290, 1);
  // Horizontal radius 20 gives 2 × 20 + 1 = 41 columns, outline included.
  EXPECT_EQ(NonWhiteBox(QRect(360, 270, 81, 61)).width(), 41);
  EXPECT_EQ(Index(425, 300), c.White);
}

TEST_F(KernelTest, LineWidthSetsThePenWidthOfLaterLines) {
  for (int width : {1, 2, 3, 5}) {
    SCOPED_TRACE(width);
    // Without the clear, the wider line of a later case would be drawn over the earlier one, and a
    // width that failed to apply could go unnoticed or be miscounted.
    ClearScreen();
    SetLineWidth(width);
    DrawLine(100, 100, 300, 100, c.Red);
    // A strip one pixel wide across the line, rows 90 to 110, so the number of red pixels is the
    // line's thickness.
    EXPECT_EQ(CountOf(QRect(200, 90, 1, 21), c.Red), width);
  }
}

TEST_F(KernelTest, ClearScreenPaintsWhiteButKeepsCursorPenColourAndLineWidth) {
  MoveTextCursor(123, 456);
  SetLineWidth(3);
  DrawLine(0, 0, 600, 400, c.Magenta);
  OutTextAt(200, 200, "Text", c.Red);
  ClearScreen();
  EXPECT_EQ(Kern().cursorX, 123);
  EXPECT_EQ(Kern().cursorY, 456);
  EXPECT_EQ(Canvas().penWidth, 3);
  // Magenta comes from the line, although red text was drawn after it: drawing text leaves the pen
  // colour alone.
  EXPECT_EQ(Canvas().penColour, Kern().colourTable[c.Magenta]);
  EXPECT_TRUE(NonWhiteBox(QRect(0, 0, 1280, 1024)).isNull());
}

TEST_F(KernelTest, MaxXAndMaxYMeasureTheWindowNotTheLargerImage) {
  // The spare columns right of the window let other tests see ink that runs past its edge.
  EXPECT_GT(SurfaceImage().width(), 1280);
  EXPECT_EQ(MaxX(), 1279);
  EXPECT_EQ(MaxY(), 1023);
}

TEST_F(KernelTest, EveryPixelDrawnIsAColourTableColour) {
  // Slanted and wide lines, ellipses and text are where antialiasing would blend colours.
  const int colours[] = {c.Black, c.Blue, c.Green, c.Cyan, c.Red, c.Magenta, c.Brown,
                         c.LightGray, c.DarkGray, c.LightBlue, c.LightGreen, c.LightCyan,
                         c.LightRed, c.LightMagenta, c.Yellow};
  int i = 0;
  for (int colour : colours) {
    SetLineWidth(1 + i % 3);
    DrawLine(20 + 30 * i, 20, 70 + 37 * i, 300, colour);
    // The offset of 5 modulo 15 never picks the fill colour itself, so each ellipse gets an
    // outline in a second colour.
    SetFillStyle(255, colour, colours[(i + 5) % 15]);
    DrawEllipse(60 + 40 * i, 350, 15, 9);
    SetTextBackground(i % 2 == 0 ? -1 : c.Yellow);
    OutTextAt(20 + 40 * i, 420 + 8 * (i % 4), "Ag 0.95", colour);
    ++i;
  }
  SetLineWidth(1);
  const QRect area(0, 0, 700, 480);
  // Guards the check below, which an empty white screen would also pass.
  EXPECT_GT(area.width() * area.height() - CountOf(area, c.White), 10000);  // plenty was drawn
  int untabled = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (Index(x, y) == 255) ++untabled;
  EXPECT_EQ(untabled, 0);
}

// ------------------------------------------------------------------ positioned text

struct Justification {
  // Horizontal 0, 1, 2 puts the given point at the left edge, centre or right edge of the text
  // box; vertical 0, 1, 2 puts it at the bottom, centre or top.
  int horizontal, vertical;
};

TEST_F(KernelTest, OutTextAtPlacesTheTextBoxByItsJustification) {
  const std::string text = "HEH 0.95";
  const int w = TextWidth(text), h = TextHeight(text);
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  const int x = 400, y = 300;
  // The box can lie wholly on either side of the point, so the search area reaches one text size
  // each way plus a margin of 20.
  const QRect area(x - w - 20, y - h - 20, 2 * w + 40, 2 * h + 40);

  // (0, 0): the given point is the box's bottom-left corner.
  SetTextJustify(0, 0);
  OutTextAt(x, y, text, c.Black);
  // Glyphs do not fill their box, so the ink's own extent serves as the reference that the other
  // cases shift.
  const QRect reference = InkBoxOf(area, c.Black);
  ASSERT_FALSE(reference.isNull());
  EXPECT_TRUE(QRect(x, y - h, w, h).contains(reference)) << reference.x() << "," << reference.y();

  // The same ink moves with the box: left edge x, x − w div 2, x − w; top edge y − h, y − h div 2, y.
  for (const Justification& j : {Justification{1, 1}, Justification{2, 2}, Justification{0, 2},
                                 Justification{2, 0}, Justification{1, 0}}) {
    SCOPED_TRACE(testing::Message() << j.horizontal << "," << j.vertical);
    ClearScreen();
    SetTextJustify(j.horizontal, j.vertical);
    OutTextAt(x, y, text, c.Black);
    const int left = j.horizontal == 0 ? x : j.horizontal == 1 ? x - w / 2 : x - w;
    const int top = j.vertical == 0 ? y - h : j.vertical == 1 ? y - h / 2 : y;
    // With w = 64 and h = 18, case 1,1 has left 368 and top 291 against 400 and 282 for the
    // reference, a shift of −32 and +9.
    EXPECT_EQ(InkBoxOf(area, c.Black), reference.translated(left - x, top - (y - h)));
  }
}

TEST_F(KernelTest, TextBackgroundMinusOneKeepsTheGroundWhiteBackgroundPaintsTheBox) {
  const std::string text = "HEH";
  const int w = TextWidth(text), h = TextHeight(text);
  // Makes the given point the top left corner, so that the box below matches where the text is
  // painted.
  SetTextJustify(0, 2);
  const QRect box(100, 100, w, h);
  const QRect ground(90, 90, w + 20, h + 20);

  SetFillStyle(255, c.LightGray, c.LightGray);
  FillBar(ground.x(), ground.y(), ground.width(), ground.height());
  SetTextBackground(-1);
  OutTextAt(100, 100, text, c.Black);
  EXPECT_GT(CountOf(box, c.Black), 0);
  EXPECT_GT(CountOf(box, c.LightGray), 0);
  // The two counts must add up to the whole box, which leaves no room for a blended third colour.
  EXPECT_EQ(CountOf(box, c.Black) + CountOf(box, c.LightGray), w * h);

  // Paints over the first text. The fill style set earlier still applies, and having no border it
  // stays inside the ground.
  FillBar(ground.x(), ground.y(), ground.width(), ground.height());
  SetTextBackground(c.White);
  OutTextAt(100, 100, text, c.Black);
  EXPECT_EQ(CountOf(box, c.LightGray), 0);
  EXPECT_EQ(CountOf(box, c.Black) + CountOf(box, c.White), w * h);
  EXPECT_GT(CountOf(box, c.White), 0);
  // Around the box the ground is untouched.
  EXPECT_EQ(CountOf(ground, c.LightGray), ground.width() * ground.height() - w * h);
}

// ------------------------------------------------------------------ sequential text

TEST_F(KernelTest, WriteTextWrapsBeforeATextThatWouldPassTheRightEdge) {
  // A reference to the live state, so the cursor fields read after each write show its effect.
  const KernelState& k = Kern();
  const int cw = k.charWidth, lh = k.lineHeight;
  const std::string text = "ABCDE";
  // For a width of 40 and MaxX 1279, a start at 1239 ends exactly on the limit and stays, while
  // 1240 wraps.
  const int w = TextWidth(text);
  struct Case {
    int startX;
    bool wraps;
  };
  // Wraps when MaxX < x + w.
  for (const Case& wc : {Case{MaxX() - w, false}, Case{MaxX() - w + 1, true},
                         Case{MaxX() - 2 * cw, true}, Case{cw, false}}) {
    SCOPED_TRACE(wc.startX);
    ClearScreen();
    MoveTextCursor(wc.startX, 100);
    WriteText(text);
    // A wrapped text starts one character in from the left edge, not at column 0.
    const int left = wc.wraps ? cw : wc.startX;
    const int lineY = wc.wraps ? 100 + lh : 100;
    EXPECT_EQ(k.cursorX, left + w);
    EXPECT_EQ(k.cursorY, lineY);
    // The text's bottom edge is one line below the cursor line.
    const QRect ink = InkBoxOf(QRect(0, 0, 1400, 300), c.Black);
    ASSERT_FALSE(ink.isNull());
    EXPECT_TRUE(QRect(left, lineY, w, lh).contains(ink));
  }
}

TEST_F(KernelTest, WriteTextWiderThanTheWindowIsDrawnUnsplitOnTheNextLine) {
  const KernelState& k = Kern();
  const std::string text(400, 'W');
  const int w = TextWidth(text);
  // Makes sure the text really is too wide; otherwise the wrap below would not be expected.
  ASSERT_GT(w, MaxX());
  MoveTextCursor(k.charWidth, 100);
  WriteText(text);
  // The cursor is left beyond the window's right edge, since neither the text nor the position is
  // cut.
  EXPECT_EQ(k.cursorX, k.charWidth + w);
  EXPECT_EQ(k.cursorY, 100 + k.lineHeight);
  EXPECT_GT(CountOf(QRect(MaxX() + 1, 100 + k.lineHeight, 200, k.lineHeight), c.Black), 0);
}

TEST_F(KernelTest, WriteLineAdvancesTheCursorOnlyWhileAboveTheScreenHeight) {
  const KernelState& k = Kern();
  const int lh = k.lineHeight;
  const int bottom = k.screenHeight;
  struct Case {
    int y, expectedY;
  };
  // The test applies to the cursor before the move: from one pixel above the limit it still
  // advances and ends up below it, and from the limit on it stays put.
  for (const Case& wc : {Case{100, 100 + lh}, Case{bottom - 1, bottom - 1 + lh},
                         Case{bottom, bottom}, Case{bottom + 7, bottom + 7}}) {
    SCOPED_TRACE(wc.y);
    MoveTextCursor(300, wc.y);
    WriteLine("Zeile");
    // The column returns to the left margin in all cases, even when the row does not move.
    EXPECT_EQ(k.cursorX, k.charWidth);
    EXPECT_EQ(k.cursorY, wc.expectedY);
  }
}

TEST_F(KernelTest, WriteLineAtTheBottomDrawsEveryLineOverTheSameOne) {
  const KernelState& k = Kern();
  const QRect band(0, k.screenHeight - 3 * k.lineHeight, 600, 4 * k.lineHeight);
  MoveTextCursor(k.charWidth, k.screenHeight);
  WriteLine("HHHHHHHH");
  // Underscores would not hide the H strokes by themselves. The first line disappears because the
  // text background paints the whole box white.
  WriteLine("________");
  // Copied out because the clear and the redraw below reuse the same surface.
  const QImage written = SurfaceImage().copy(band);

  ClearScreen();
  SetTextJustify(0, 0);
  OutTextAt(k.charWidth, k.screenHeight, "________", c.Black);
  EXPECT_EQ(written, SurfaceImage().copy(band));
  // Two lines were written and the row has not moved.
  EXPECT_EQ(k.cursorY, k.screenHeight);
}

TEST_F(KernelTest, WriteLineOfAnEmptyTextOnlyAdvances) {
  const KernelState& k = Kern();
  MoveTextCursor(200, 300);
  WriteLine("");
  EXPECT_EQ(k.cursorX, k.charWidth);
  EXPECT_EQ(k.cursorY, 300 + k.lineHeight);
  EXPECT_TRUE(NonWhiteBox(QRect(0, 0, 1280, 1024)).isNull());
}

// ------------------------------------------------------------------ number formatting

struct FormatCase {
  // A whole format is the minimum width: 5 gives 7 four leading blanks. With a fraction, w.d means
  // d decimals in a field of w + d + 2, so 2.1 writes 20.5 with one decimal in five characters.
  long double value, format;
  const char* expected;
};

TEST(FormatRealTest, FieldWidthAndDecimalsComeFromTheFormat) {
  const std::vector<FormatCase> cases = {
      {0.95L, 1.2L, " 0.95"},      // field 1 + 2 + 2
      {12, 3, " 12"},
      {-0.5L, 1.2L, "-0.50"},
      {2.5L, 0, "2"},              // halves to even
      {3.5L, 0, "4"},
      {-2.5L, 0, "-2"},
      {0.5L, 0, "0"},
      {-0.4L, 3, "  0"},           // no negative zero
      {7, 5, "    7"},
      {1234567, 3, "1234567"},     // longer than the field, not cut
      {123.456L, 1.2L, "123.46"},
      {1, 1.2L, " 1.00"},
      {20.5L, 2.1L, " 20.5"},      // the time axis' labels
      {23, 2.1L, " 23.0"},
      {-0.9L, 1.2L, "-0.90"},
      {0.01L, 1.2L, " 0.01"},
  };
  for (const FormatCase& fc : cases)
    EXPECT_EQ(FormatReal(fc.value, fc.format), fc.expected)
        << static_cast<double>(fc.value) << " with " << static_cast<double>(fc.format);
}

}  // namespace
