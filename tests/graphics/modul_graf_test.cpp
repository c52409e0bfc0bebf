// Tests of world coordinates and axes: the mapping with its rounding and cap, the pixel pen, and the
// axes' ticks, labels and titles checked against pictures built from hand-computed positions.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kern_graf.h"
#include "modul_graf.h"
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

}  // namespace
