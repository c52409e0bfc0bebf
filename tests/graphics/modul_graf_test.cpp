// Tests of world coordinates and axes: the mapping with its rounding and cap, the pixel pen, and the
// axes' ticks, labels and titles checked against pictures built from hand-computed positions.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kern_graf.h"
#include "modul_graf.h"
#include "number_text.h"
#include "surface_test_support.h"

using surface_test::CountOf;
using surface_test::Index;
using surface_test::NonWhiteBox;

namespace {

constexpr int kCap = 2147483647;

class AxesTest : public ::testing::Test {
 protected:
  void SetUp() override { surface_test::PrepareSurface(1280, 1024); }
  const ColourVariables& c = Colours();
};

// ------------------------------------------------------------------ mapping

TEST_F(AxesTest, WorldWindowMapsOntoTheScreenWindowWithYUpwards) {
  SetScreenWindow(350, 1230, 200, 880);
  SetWorldWindow(0, 10, 0, 1);
  EXPECT_EQ(Axes().xScale, 88);
  EXPECT_EQ(Axes().yScale, 680);
  EXPECT_EQ(ScreenX(0), 350);
  EXPECT_EQ(ScreenX(10), 1230);
  EXPECT_EQ(ScreenX(2.5L), 570);
  EXPECT_EQ(ScreenY(1), 200);
  EXPECT_EQ(ScreenY(0), 880);
  EXPECT_EQ(ScreenY(0.5L), 540);
  // Far outside the world window, still linear.
  EXPECT_EQ(ScreenX(-10), -530);
  EXPECT_EQ(ScreenY(3), -1160);
}

TEST_F(AxesTest, ReversedWorldLimitsGiveNegativeScales) {
  SetScreenWindow(350, 1230, 200, 880);
  SetWorldWindow(10, 0, 1, 0);
  EXPECT_EQ(Axes().xScale, -88);
  EXPECT_EQ(ScreenX(10), 350);
  EXPECT_EQ(ScreenX(0), 1230);
  EXPECT_EQ(ScreenX(2.5L), 1010);
  EXPECT_EQ(ScreenY(0), 200);
  EXPECT_EQ(ScreenY(1), 880);
  EXPECT_EQ(ScreenY(0.25L), 370);
}

struct PixelCase {
  long double world;
  int pixel;
};

TEST_F(AxesTest, PixelsRoundHalvesToEvenAndCapAtTheLargestInteger) {
  // Identity mapping: the pixel value is the world value itself.
  SetScreenWindow(0, 1, 0, 1);
  SetWorldWindow(0, 1, 0, 1);
  const std::vector<PixelCase> cases = {
      {2.5L, 2},           {3.5L, 4},           {-2.5L, -2},         {2.4999L, 2},
      {2.5001L, 3},        {-0.5L, 0},          {2147483646.0L, 2147483646},
      {2147483646.4L, 2147483646},              {-2147483646.0L, -2147483646},
      {2147483647.0L, kCap},                    {1e12L, kCap},
      {-2147483647.0L, kCap},                   {-2147483648.0L, kCap},
      {-3e9L, kCap},       {std::numeric_limits<long double>::quiet_NaN(), kCap},
  };
  for (const PixelCase& pc : cases) {
    EXPECT_EQ(ScreenX(pc.world), pc.pixel) << static_cast<double>(pc.world);
    // ScreenY(y) = (1 − y) + 0 here, so y = 1 − v gives the pixel value v.
    if (!std::isnan(pc.world)) {
      EXPECT_EQ(ScreenY(1 - pc.world), pc.pixel);
    }
  }
}

TEST_F(AxesTest, APointMappedToMinusThreeBillionGivesTheCap) {
  SetScreenWindow(350, 1230, 200, 880);
  SetWorldWindow(0, 10, 0, 1);
  // (x − 0) × 88 + 350 = −3e9
  EXPECT_EQ(ScreenX((-3e9L - 350) / 88), kCap);
  EXPECT_EQ(ScreenY((3e9L + 200) / 680 + 1), kCap);
}

TEST_F(AxesTest, ANewScreenWindowKeepsTheScalesButMovesTheEdges) {
  SetScreenWindow(350, 1230, 200, 880);
  SetWorldWindow(0, 10, 0, 1);
  SetScreenWindow(0, 100, 10, 20);
  EXPECT_EQ(ScreenX(10), 880);
  EXPECT_EQ(ScreenY(0), 690);
}

TEST_F(AxesTest, EqualWorldLimitsThrowAndKeepThePreviousMapping) {
  SetScreenWindow(350, 1230, 200, 880);
  SetWorldWindow(0, 10, 0, 1);
  EXPECT_THROW(SetWorldWindow(5, 5, 0, 1), std::runtime_error);
  EXPECT_THROW(SetWorldWindow(0, 10, 0.9L, 0.9L), std::runtime_error);
  EXPECT_EQ(Axes().xMin, 0);
  EXPECT_EQ(Axes().xMax, 10);
  EXPECT_EQ(ScreenX(10), 1230);
  EXPECT_EQ(ScreenY(0.5L), 540);
}

// ------------------------------------------------------------------ pen

TEST_F(AxesTest, LineToDrawsFromThePenAndMovesIt) {
  MoveTo(10, 10);
  EXPECT_TRUE(NonWhiteBox(QRect(0, 0, 100, 100)).isNull());
  LineTo(50, 10, c.Red);
  LineTo(50, 40, c.Blue);
  EXPECT_EQ(Axes().penX, 50);
  EXPECT_EQ(Axes().penY, 40);
  EXPECT_EQ(Index(10, 10), c.Red);
  EXPECT_EQ(Index(30, 10), c.Red);
  EXPECT_EQ(Index(50, 25), c.Blue);
  EXPECT_EQ(Index(50, 40), c.Blue);
  EXPECT_EQ(Index(30, 25), c.White);
}

// ------------------------------------------------------------------ axes
//
// Screen window (100, 1100, 100, 900). Every case states the pixel positions of its axis line, its
// ticks and its labels worked out from the world window; the expected picture is drawn from them
// with the kernel's own primitives and compared with what the axis routine drew.

struct Label {
  int at;  // pixel column (x axis) or row (y axis) of the labelled tick
  std::string text;
};

struct AxisCase {
  const char* name;
  long double worldMin, worldMax;  // along the axis; the other direction runs from −1 to 1
  long double origin, from, to, step, format;
  int lineFrom, lineTo;
  std::vector<int> ticks;
  std::vector<Label> labels;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const AxisCase& ac, std::ostream* os) { *os << ac.name; }

const QRect kPicture(0, 0, 1400, 1024);

// Where the two pictures differ, for a readable failure.
std::string Differences(const QImage& actual, const QImage& expected) {
  int count = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      if (actual.pixel(x, y) != expected.pixel(x, y)) {
        if (count++ == 0) firstX = x, firstY = y;
      }
  return std::to_string(count) + " pixels differ, first at (" + std::to_string(firstX) + ", " +
         std::to_string(firstY) + ")";
}

// Columns (x axis) or rows (y axis) where a tick crosses the line `across`.
std::vector<int> TicksFound(bool xAxis, int across, int colour) {
  std::vector<int> found;
  for (int p = 0; p < kPicture.width(); ++p)
    if ((xAxis ? Index(p, across) : Index(across, p)) == colour) found.push_back(p);
  return found;
}

class XAxisTest : public AxesTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(XAxisTest, TicksLabelsAndTitleLieWhereTheGridPutsThem) {
  const AxisCase& ac = GetParam();
  const int m = 10, y0 = 500, lh = Kern().lineHeight;
  SetScreenWindow(100, 1100, 100, 900);
  SetWorldWindow(ac.worldMin, ac.worldMax, -1, 1);
  DrawXAxis("UT in h", c.Red, c.Blue, ac.origin, 0, ac.from, ac.to, ac.step, ac.format);
  EXPECT_EQ(TicksFound(true, y0 + m / 2, c.Red), ac.ticks);
  const QImage drawn = SurfaceImage().copy(kPicture);

  ClearScreen();
  DrawLine(ac.lineFrom, y0, ac.lineTo, y0, c.Red);
  for (int x : ac.ticks) DrawLine(x, y0, x, y0 + m, c.Red);
  SetTextJustify(1, 2);
  for (const Label& label : ac.labels) OutTextAt(label.at, y0 + m + lh, label.text, c.Blue);
  SetTextJustify(2, 2);
  OutTextAt(ac.lineTo, y0 + 2 * m + 2 * lh, "UT in h", c.Blue);
  const QImage expected = SurfaceImage().copy(kPicture);
  EXPECT_TRUE(drawn == expected) << Differences(drawn, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XAxisTest,
    ::testing::Values(
        // x = 100 + 500 (t + 1); labels at n = −2 and 2, none at the ends.
        AxisCase{"Symmetric", -1, 1, 0, -1, 1, 0.25L, 1.2L, 100, 1100,
                 {225, 350, 475, 600, 725, 850, 975}, {{350, "-0.50"}, {850, " 0.50"}}},
        // x = 100 + 250 t; the counter is −1 at 1 and 0 at 2: no labels.
        AxisCase{"OriginInside", 0, 4, 2, 0, 3, 1, 1.2L, 100, 850, {350, 600}, {}},
        // x = 100 + 250 (t + 1); the origin lies before `from` and is the first tick.
        AxisCase{"OriginBeforeFrom", -1, 3, 0, 0.5L, 2, 0.5L, 2.1L, 475, 850,
                 {350, 475, 600, 725}, {{600, "  1.0"}}},
        // The same walked backwards: s = −1, ticks from 2 down to 0.5.
        AxisCase{"Backwards", -1, 3, 2, 1.5L, 0, 0.5L, 2.1L, 725, 350,
                 {475, 600, 725, 850}, {{600, "  1.0"}}},
        // Grid through 0.1: ticks at −0.9 + 0.25 k, labels at n = −4, −2 and 2.
        AxisCase{"OffsetOrigin", -1, 1, 0.1L, -1, 1, 0.25L, 1.2L, 100, 1100,
                 {150, 275, 400, 525, 650, 775, 900, 1025},
                 {{150, "-0.90"}, {400, "-0.40"}, {900, " 0.60"}}},
        AxisCase{"NoLabels", -1, 1, 0, -1, 1, 0.25L, 0, 100, 1100,
                 {225, 350, 475, 600, 725, 850, 975}, {}}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

class YAxisTest : public AxesTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(YAxisTest, TicksLabelsAndTitleLieWhereTheGridPutsThem) {
  const AxisCase& ac = GetParam();
  const int m = 10, x0 = 600, cw = Kern().charWidth;
  SetScreenWindow(100, 1100, 100, 900);
  SetWorldWindow(-1, 1, ac.worldMin, ac.worldMax);
  DrawYAxis("Fluss", c.Red, c.Blue, 0, ac.origin, ac.from, ac.to, ac.step, ac.format);
  EXPECT_EQ(TicksFound(false, x0 - m / 2, c.Red), ac.ticks);
  const QImage drawn = SurfaceImage().copy(kPicture);

  // Label field: 5 characters for 1.2 and 2.1, 2 for format 0.
  const int field = ac.format == 0 ? 2 : 5;
  ClearScreen();
  DrawLine(x0, ac.lineFrom, x0, ac.lineTo, c.Red);
  for (int y : ac.ticks) DrawLine(x0 - m, y, x0, y, c.Red);
  SetTextJustify(2, 1);
  for (const Label& label : ac.labels) OutTextAt(x0 - 2 * m, label.at, label.text, c.Blue);
  SetTextJustify(2, 2);
  OutTextAt(x0 - m - field * cw, ac.lineTo, "Fluss", c.Blue);
  const QImage expected = SurfaceImage().copy(kPicture);
  EXPECT_TRUE(drawn == expected) << Differences(drawn, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YAxisTest,
    ::testing::Values(
        // y = 100 + 400 (1 − t), through x = 600.
        AxisCase{"Symmetric", -1, 1, 0, -1, 1, 0.25L, 1.2L, 900, 100,
                 {200, 300, 400, 500, 600, 700, 800}, {{700, "-0.50"}, {300, " 0.50"}}},
        // Downwards (s = −1) on the grid through 0.3: ticks at 0.7, 0.3, −0.1, −0.5, −0.9.
        AxisCase{"Downwards", -1, 1, 0.3L, 1, -1, 0.4L, 2.1L, 100, 900,
                 {220, 380, 540, 700, 860}, {{700, " -0.5"}}},
        AxisCase{"NoLabels", -1, 1, 0, -1, 1, 0.25L, 0, 900, 100,
                 {200, 300, 400, 500, 600, 700, 800}, {}}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

struct TickLengthCase {
  int windowWidth;
  int length;
};

TEST(AxisTickLengthTest, TicksAreFivePixelsUpToMaxX799AndTenBeyond) {
  for (const TickLengthCase& tc : {TickLengthCase{640, 5}, TickLengthCase{800, 5},
                                   TickLengthCase{801, 10}, TickLengthCase{1280, 10}}) {
    SCOPED_TRACE(tc.windowWidth);
    surface_test::PrepareSurface(tc.windowWidth, 600);
    const ColourVariables& c = Colours();
    SetScreenWindow(100, 500, 100, 500);
    SetWorldWindow(0, 4, 0, 4);  // 100 pixels per unit
    DrawXAxis("", c.Red, c.Red, 0, 0, 0, 4, 1, 0);  // axis at y 500, ticks at x 100..400
    DrawYAxis("", c.Blue, c.Blue, 0, 0, 0, 4, 1, 0);  // axis at x 100, ticks at y 500..200
    const int m = tc.length;
    EXPECT_EQ(Index(200, 500 + m - 1), c.Red);
    EXPECT_EQ(Index(200, 500 + m + 1), c.White);
    EXPECT_EQ(Index(100 - m + 1, 300), c.Blue);
    EXPECT_EQ(Index(100 - m - 1, 300), c.White);
  }
}

TEST_F(AxesTest, AxesRestoreTheJustificationInForceBefore) {
  SetScreenWindow(100, 1100, 100, 900);
  SetWorldWindow(-1, 1, -1, 1);
  SetTextJustify(2, 0);
  DrawXAxis("x", c.Black, c.Black, 0, 0, -1, 1, 0.25L, 1.2L);
  EXPECT_EQ(Kern().horizontalJustify, 2);
  EXPECT_EQ(Kern().verticalJustify, 0);
  SetTextJustify(0, 2);
  DrawYAxis("y", c.Black, c.Black, 0, 0, -1, 1, 0.25L, 1.2L);
  EXPECT_EQ(Kern().horizontalJustify, 0);
  EXPECT_EQ(Kern().verticalJustify, 2);
}

TEST_F(AxesTest, AStepThatIsNotPositiveIsRejectedBeforeDrawing) {
  SetScreenWindow(100, 1100, 100, 900);
  SetWorldWindow(-1, 1, -1, 1);
  SetTextJustify(1, 1);
  EXPECT_THROW(DrawXAxis("x", c.Black, c.Black, 0, 0, -1, 1, 0, 1.2L), std::invalid_argument);
  EXPECT_THROW(DrawYAxis("y", c.Black, c.Black, 0, 0, -1, 1, -0.5L, 1.2L), std::invalid_argument);
  EXPECT_TRUE(NonWhiteBox(kPicture).isNull());
  EXPECT_EQ(Kern().horizontalJustify, 1);
  EXPECT_EQ(Kern().verticalJustify, 1);
}

TEST_F(AxesTest, AWalkThatWouldNotEndIsRejectedBeforeDrawing) {
  SetScreenWindow(100, 1100, 100, 900);
  SetWorldWindow(0, 1, 0, 1);
  const long double inf = std::numeric_limits<long double>::infinity();
  EXPECT_THROW(DrawXAxis("x", c.Black, c.Black, 0, 0, 0, inf, 0.25L, 2.1L), std::runtime_error);
  EXPECT_THROW(DrawYAxis("", c.Black, c.Black, 0, 0, 0, 1e20L, 0.01L, 1.2L), std::runtime_error);
  EXPECT_THROW(DrawXAxis("x", c.Black, c.Black, -1e12L, 0, 0, 1, 0.25L, 2.1L), std::runtime_error);
  EXPECT_TRUE(NonWhiteBox(kPicture).isNull());
  // A long but sensible axis still draws: 0 to 24 h in quarter hours.
  EXPECT_NO_THROW(DrawXAxis("x", c.Black, c.Black, 0, 0, 0, 24, 0.25L, 2.1L));
}

// ------------------------------------------------------------------ readable axes
//
// Screen window (100, 1100, 100, 900) as above; Courier 10 has a line height of 18 and a char
// width of 8 pixels, so x labels of five characters are 40 pixels wide and y labels need a pitch
// of 27 pixels.

struct ReadableCase {
  const char* name;
  bool xAxis;
  long double worldMin, worldMax;  // along the axis; the other direction runs from −1 to 1
  long double origin, from, to, step, format;
  long double chosenStep;  // the step the axis takes
  bool asked;              // ... which is the one asked for
  int field;               // label field in characters (w + d + 2), for the y axis' title
  int lineFrom, lineTo;
  std::vector<int> ticks;
  std::vector<Label> labels;
};

void PrintTo(const ReadableCase& rc, std::ostream* os) { *os << rc.name; }

class ReadableAxisTest : public AxesTest, public ::testing::WithParamInterface<ReadableCase> {};

TEST_P(ReadableAxisTest, TakesTheStepAskedForOrTheReadableOneAndLabelsIt) {
  const ReadableCase& rc = GetParam();
  const int m = 10, lh = Kern().lineHeight, cw = Kern().charWidth;
  ASSERT_EQ(lh, 18);
  ASSERT_EQ(cw, 8);
  SetScreenWindow(100, 1100, 100, 900);
  if (rc.xAxis)
    SetWorldWindow(rc.worldMin, rc.worldMax, -1, 1);
  else
    SetWorldWindow(-1, 1, rc.worldMin, rc.worldMax);
  const AxisTicks ticks = ChooseAxisTicks(rc.xAxis, rc.origin, rc.from, rc.to, rc.step, rc.format);
  EXPECT_NEAR(static_cast<double>(ticks.step), static_cast<double>(rc.chosenStep),
              1e-12 * static_cast<double>(rc.chosenStep));
  EXPECT_EQ(ticks.asked, rc.asked);
  if (rc.xAxis)
    DrawXAxis("T", c.Red, c.Blue, rc.origin, 0, rc.from, rc.to, rc.step, rc.format,
              AxisStep::kReadable);
  else
    DrawYAxis("T", c.Red, c.Blue, 0, rc.origin, rc.from, rc.to, rc.step, rc.format,
              AxisStep::kReadable);
  // Neighbouring labels leave room: on x the wider one plus a character, on y one and a half lines.
  for (std::size_t i = 1; i < rc.labels.size(); ++i) {
    const int gap = std::abs(rc.labels[i].at - rc.labels[i - 1].at);
    if (rc.xAxis)
      EXPECT_GE(gap, std::max(TextWidth(rc.labels[i].text), TextWidth(rc.labels[i - 1].text)) + cw)
          << rc.labels[i].text;
    else
      EXPECT_GE(2 * gap, 3 * lh) << rc.labels[i].text;
  }
  const int across = rc.xAxis ? 500 + m / 2 : 600 - m / 2;
  EXPECT_EQ(TicksFound(rc.xAxis, across, c.Red), rc.ticks);
  const QImage drawn = SurfaceImage().copy(kPicture);

  ClearScreen();
  if (rc.xAxis) {
    DrawLine(rc.lineFrom, 500, rc.lineTo, 500, c.Red);
    for (int x : rc.ticks) DrawLine(x, 500, x, 500 + m, c.Red);
    SetTextJustify(1, 2);
    for (const Label& label : rc.labels) OutTextAt(label.at, 500 + m + lh, label.text, c.Blue);
    SetTextJustify(2, 2);
    OutTextAt(rc.lineTo, 500 + 2 * m + 2 * lh, "T", c.Blue);
  } else {
    DrawLine(600, rc.lineFrom, 600, rc.lineTo, c.Red);
    for (int y : rc.ticks) DrawLine(600 - m, y, 600, y, c.Red);
    SetTextJustify(2, 1);
    for (const Label& label : rc.labels) OutTextAt(600 - 2 * m, label.at, label.text, c.Blue);
    SetTextJustify(2, 2);
    OutTextAt(600 - m - rc.field * cw, rc.lineTo, "T", c.Blue);
  }
  const QImage expected = SurfaceImage().copy(kPicture);
  EXPECT_TRUE(drawn == expected) << Differences(drawn, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadableAxisTest,
    ::testing::Values(
        // 20 .. 21.5 h: x = 100 + 666.7 (t − 20). Quarter hours are 167 pixels apart and give the
        // labels 20.5 and 21.0: the step asked for stays, and so does its format.
        ReadableCase{"QuarterHoursStay", true, 20, 21.5L, 20, 20, 21.5L, 0.25L, 2.1L, 0.25L, true, 5,
                     100, 1100, {100, 267, 433, 600, 767, 933}, {{433, " 20.5"}, {767, " 21.0"}}},
        // 2.0 .. 2.37 h: x = 100 + 2702.7 (t − 2). Quarter hours and 0.2 h label nothing before
        // the axis end, 0.1 h labels 2.2 only; 0.05 h labels 2.1, 2.2 and 2.3, 270 pixels apart.
        // Labels two steps apart (0.1) need one decimal.
        ReadableCase{"ShortTimeRangeGoesFiner", true, 2, 2.37L, 2, 2, 2.37L, 0.25L, 2.1L, 0.05L,
                     false, 5, 100, 1100, {100, 235, 370, 505, 641, 776, 911, 1046},
                     {{370, "  2.1"}, {641, "  2.2"}, {911, "  2.3"}}},
        // The same backwards (s = −1) from 2.37 down to 2.0 through the origin 2.37: ticks at
        // 2.37 − 0.05 k; the labels 2.27, 2.17 and 2.07 lie 0.1 apart and differ with one decimal.
        ReadableCase{"BackwardsFromTheRight", true, 2, 2.37L, 2.37L, 2.37L, 2, 0.25L, 2.1L, 0.05L,
                     false, 5, 1100, 100, {154, 289, 424, 559, 695, 830, 965, 1100},
                     {{830, "  2.3"}, {559, "  2.2"}, {289, "  2.1"}}},
        // Counts 20000 .. 60000: y = 100 + 0.02 (60000 − f). Hundredths would be 0.0002 pixels
        // apart; 200 is the first step 3 pixels apart, but its labels (8 pixels apart) and those
        // of 500 (20) would overlap; 1000 puts them 40 pixels apart, without decimals.
        ReadableCase{"CountsGoCoarser", false, 20000, 60000, 20000, 20000, 60000, 0.01L, 1.2L,
                     1000, false, 3, 900, 100,
                     [] {
                       std::vector<int> rows;
                       for (int k = 39; k >= 0; --k) rows.push_back(900 - 20 * k);
                       return rows;
                     }(),
                     [] {
                       std::vector<Label> labels;
                       for (int k = 2; k < 40; k += 2)
                         labels.push_back({900 - 20 * k, std::to_string(20000 + 1000 * k)});
                       return labels;
                     }()},
        // Fluxes 0.98 .. 0.999: y = 100 + 42105.3 (0.999 − f). 0.01 labels nothing before the
        // top; 0.005 labels 0.99 only; 0.002 labels 0.984, 0.988, 0.992 and 0.996, 168 pixels
        // apart, with three decimals in a field of 1 + 3 + 2.
        ReadableCase{"NarrowFluxGoesFiner", false, 0.98L, 0.999L, 0.98L, 0.98L, 0.999L, 0.01L,
                     1.2L, 0.002L, false, 6, 900, 100,
                     {142, 226, 311, 395, 479, 563, 647, 732, 816, 900},
                     {{732, " 0.984"}, {563, " 0.988"}, {395, " 0.992"}, {226, " 0.996"}}},
        // A deep eclipse, fluxes −0.01 .. 1.02: y = 100 + 776.7 (1.02 − f). Hundredths are 7.8
        // pixels apart and would be readable ticks, but their labels, 15.5 pixels apart, would
        // write over each other; 0.02 puts them 31 pixels apart, 0.04 apart in value, with two
        // decimals. Tick k of 0.02 lies at 900 − 1600 k / 103.
        ReadableCase{"DeepEclipseFluxGoesCoarser", false, -0.01L, 1.02L, -0.01L, -0.01L, 1.02L,
                     0.01L, 1.2L, 0.02L, false, 5, 900, 100,
                     [] {
                       std::vector<int> rows;
                       for (int k = 51; k >= 0; --k) rows.push_back(900 - (3200 * k + 103) / 206);
                       return rows;
                     }(),
                     [] {
                       std::vector<Label> labels;
                       for (int k = 2; k <= 50; k += 2) {
                         char text[8];
                         std::snprintf(text, sizeof text, " 0.%02d", 2 * k - 1);
                         labels.push_back({900 - (3200 * k + 103) / 206, text});
                       }
                       return labels;
                     }()},
        // 22 hours, 0 .. 22 h: x = 100 + 45.45 t. Quarter hours are 11 pixels apart, their labels
        // (" 20.5", 40 pixels wide) only 23; half hours put the whole-hour labels 45 pixels apart,
        // two characters wide without decimals.
        ReadableCase{"LongTimeRangeGoesCoarser", true, 0, 22, 0, 0, 22, 0.25L, 2.1L, 0.5L, false, 4,
                     100, 1100,
                     [] {
                       std::vector<int> columns;
                       for (int k = 0; k < 44; ++k) columns.push_back(100 + (250 * k + 5) / 11);
                       return columns;
                     }(),
                     [] {
                       std::vector<Label> labels;
                       for (int k = 2; k < 44; k += 2) {
                         char text[8];
                         std::snprintf(text, sizeof text, "%2d", k / 2);
                         labels.push_back({100 + (250 * k + 5) / 11, text});
                       }
                       return labels;
                     }()}),
    [](const ::testing::TestParamInfo<ReadableCase>& info) { return std::string(info.param.name); });

TEST_F(AxesTest, AReadableAxisOverAnyFiniteRangeEnds) {
  SetScreenWindow(100, 1100, 100, 900);
  // From −1e300 to 1e300 (0.0004e-297 pixels per unit) the steps run up to 5e298.
  SetWorldWindow(-1, 1, -1e300L, 1e300L);
  AxisTicks ticks = ChooseAxisTicks(false, -1e300L, -1e300L, 1e300L, 0.01L, 1.2L);
  EXPECT_NEAR(static_cast<double>(ticks.step), 5e298, 1e286);
  EXPECT_NO_THROW(DrawYAxis("", c.Black, c.Black, 0, -1e300L, -1e300L, 1e300L, 0.01L, 1.2L,
                            AxisStep::kReadable));
  // A range long double can hardly resolve: 1e6 .. 1e6 + 1e-12, a few units of the last place.
  // The step stays at least 4 of those units, so the walk still moves and ends.
  ClearScreen();
  SetWorldWindow(1e6L, 1e6L + 1e-12L, -1, 1);
  ticks = ChooseAxisTicks(true, 1e6L, 1e6L, 1e6L + 1e-12L, 0.25L, 2.1L);
  const long double ulp = std::nextafter(1e6L, 2e6L) - 1e6L;
  EXPECT_GE(ticks.step, 4 * ulp);
  EXPECT_NO_THROW(DrawXAxis("x", c.Black, c.Black, 1e6L, 0, 1e6L, 1e6L + 1e-12L, 0.25L, 2.1L,
                            AxisStep::kReadable));
  // Limits that are not finite have no step at all.
  const long double inf = std::numeric_limits<long double>::infinity();
  EXPECT_THROW(ChooseAxisTicks(true, 0, 0, inf, 0.25L, 2.1L), std::runtime_error);
  EXPECT_THROW(ChooseAxisTicks(true, -1e4932L, -1e4932L, 1e4932L, 0.25L, 2.1L),
               std::runtime_error);
}

TEST_F(AxesTest, AQuarterOfAnHourSplitsIntoLabelsCorrectToTheirDecimals) {
  // 0.4 h on 1000 pixels, the grid through the first time 2.0137 h.
  SetScreenWindow(100, 1100, 100, 900);
  const long double from = 2.0137L, to = from + 0.4L;
  SetWorldWindow(from, to, -1, 1);
  const AxisTicks ticks = ChooseAxisTicks(true, from, from, to, 0.25L, 2.1L);
  EXPECT_FALSE(ticks.asked);
  // The labelled positions as the walk reaches them: by repeated addition, every second one.
  std::vector<std::string> labels;
  int n = 1;
  for (long double t = from + ticks.step; t < to; t += ticks.step, ++n) {
    if (n % 2 != 0) continue;
    const long double exact = from + n * ticks.step;
    const std::string text = AxisLabel(t, ticks, 2.1L);
    long double back = 0;
    std::string trimmed = text.substr(text.find_first_not_of(' '));
    ASSERT_EQ(ParseReal(trimmed, back), 0) << text;
    // Correct to its decimals: within half a unit of its last place of the exact position.
    EXPECT_LE(std::fabs(back - exact), 0.5L * std::pow(10.0L, -ticks.decimals) + 1e-12L) << text;
    if (!labels.empty()) {
      EXPECT_NE(text, labels.back());
    }
    labels.push_back(text);
  }
  EXPECT_GE(labels.size(), 2u) << "step " << static_cast<double>(ticks.step);
}

TEST(AxisLabelTest, ChosenStepsFormatWithTheirDecimalsInTheFormatsWidth) {
  const AxisTicks tenths{0.05L, false, 1}, whole{1000, false, 0}, asked{0.25L, true, 0};
  EXPECT_EQ(AxisLabel(2.2137L, tenths, 2.1L), "  2.2");
  EXPECT_EQ(AxisLabel(22000, whole, 1.2L), "22000");
  EXPECT_EQ(AxisLabel(-3000, whole, 1.2L), "-3000");
  // A walk from below that reaches zero only up to a rounding error: no negative zero.
  EXPECT_EQ(AxisLabel(-1e-17L, tenths, 2.1L), "  0.0");
  EXPECT_EQ(AxisLabel(-0.4L, whole, 1.2L), "0");
  EXPECT_EQ(AxisLabel(-0.06L, tenths, 2.1L), " -0.1");
  // The step asked for keeps its format.
  EXPECT_EQ(AxisLabel(20.5L, asked, 2.1L), " 20.5");
  EXPECT_EQ(AxisLabel(0.97L, asked, 1.2L), " 0.97");
}

}  // namespace
