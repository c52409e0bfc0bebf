// Pixel tests of the result plot on a 1280 × 1024 window: axes, points with error bars, both model
// curves, the legend, and the plot range including ranges without extent and an empty data set.
//
// The screen window is (350, 1229, 200, 823). Expected pixels are worked out from the world window
// each test states.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "eclipse_model.h"
#include "inputs_and_data.h"
#include "kern_graf.h"
#include "measurement_reader.h"
#include "modul_graf.h"
#include "result_plot.h"
#include "surface_test_support.h"

using surface_test::CountOf;
using surface_test::Index;

namespace {

// `model`: the first fit's model values, which give the flux range.
DataSet MakeData(std::initializer_list<long double> times, std::initializer_list<long double> model,
                 std::initializer_list<long double> measured, long double error) {
  DataSet data;
  int i = 0;
  for (long double t : times) data.times[++i] = t;
  data.pointCount = i;
  i = 0;
  for (long double f : model) data.firstFitModel[++i] = f;
  i = 0;
  for (long double f : measured) data.measuredFluxes[++i] = f;
  for (i = 1; i <= data.pointCount; ++i) data.fluxErrors[i] = error;
  return data;
}

// Fp = 0: the model is Fs + m (t − t0) + a (t − t0)², whatever the eclipse geometry.
ParameterVector TrendModel(long double t0, long double fs, long double m, long double a = 0) {
  return MakeParameterVector(t0, 1, 0, 0.1L, fs, 0, m, a);
}

class ResultPlotTest : public ::testing::Test {
 protected:
  void SetUp() override { surface_test::PrepareSurface(1280, 1024); }
  const ColourVariables& c = Colours();

  // Compares `area` with the same area after drawing only the given text on a clear screen.
  void ExpectText(const QRect& area, int x, int y, int horizontal, int vertical,
                  const std::string& text) {
    const QImage drawn = SurfaceImage().copy(area);
    ClearScreen();
    SetTextJustify(horizontal, vertical);
    OutTextAt(x, y, text, c.Black);
    SetTextJustify(0, 0);
    EXPECT_TRUE(drawn == SurfaceImage().copy(area)) << "text \"" << text << "\"";
  }
};

// Times 20.0 .. 23.5 h, model fluxes 0.95 .. 1.01: x = 350 + 251.14 (t − 20),
// y = 200 + 10383.3 (1.01 − f).
DataSet EightPoints() {
  return MakeData({20.0L, 20.5L, 21.0L, 21.5L, 22.0L, 22.5L, 23.0L, 23.5L},
                  {1.00L, 0.99L, 0.972L, 0.95L, 0.96L, 0.98L, 1.00L, 1.01L},
                  {1.002L, 0.988L, 0.97L, 0.955L, 0.962L, 0.979L, 1.0L, 1.008L}, 0.005L);
}
const ParameterVector kStartModel = TrendModel(20, 0.96L, -0.002L);
const ParameterVector kMeanModel = TrendModel(20, 0.99L, 0.004L);

TEST_F(ResultPlotTest, RangeComesFromTheTimesAndTheModelFluxes) {
  PlotResults(EightPoints(), kStartModel, kMeanModel);
  const AxesState& a = Axes();
  EXPECT_EQ(a.xMin, 20.0L);
  EXPECT_EQ(a.xMax, 23.5L);
  EXPECT_EQ(a.yMin, 0.95L);
  EXPECT_EQ(a.yMax, 1.01L);
  EXPECT_EQ(a.left, 350);
  EXPECT_EQ(a.right, 1229);
  EXPECT_EQ(a.top, 200);
  EXPECT_EQ(a.bottom, 823);
}

TEST_F(ResultPlotTest, AxesRunAlongTheLowerAndLeftEdgesOfThePlot) {
  const int lh = Kern().lineHeight;
  PlotResults(EightPoints(), kStartModel, kMeanModel);
  // Time axis on row 823 from 350 to 1229, flux axis on column 350 from 823 up to 200.
  EXPECT_EQ(Index(700, 823), c.Black);
  EXPECT_EQ(Index(1228, 823), c.Black);
  EXPECT_EQ(Index(1240, 823), c.White);
  EXPECT_EQ(Index(350, 400), c.Black);
  EXPECT_EQ(Index(350, 201), c.Black);
  EXPECT_EQ(Index(350, 190), c.White);
  // Quarter-hour ticks 10 pixels down: 20.25 h at 412.8; flux ticks 10 pixels left: 0.99 at 407.7.
  EXPECT_EQ(Index(413, 823 + 8), c.Black);
  EXPECT_EQ(Index(413, 823 + 12), c.White);
  EXPECT_EQ(Index(342, 408), c.Black);
  EXPECT_EQ(Index(338, 408), c.White);
  // Labels on every second tick: 22.0 h at 852.3 with one decimal, flux 0.97 at 615.3 with two.
  ExpectText(QRect(812, 823 + 12, 80, 2 * lh - 2), 852, 823 + 10 + lh, 1, 2, " 22.0");
  PlotResults(EightPoints(), kStartModel, kMeanModel);
  ExpectText(QRect(200, 615 - lh, 128, 2 * lh), 330, 615, 2, 1, " 0.97");
  PlotResults(EightPoints(), kStartModel, kMeanModel);
  // Title right-aligned with the axis end, below the labels (the last label, 23.0 h, ends at 1123).
  ExpectText(QRect(1130, 823 + 20 + 2 * lh - 4, 110, lh + 8), 1229, 823 + 20 + 2 * lh, 2, 2,
             "UT in h");
}

TEST_F(ResultPlotTest, PointsAreBlueDiscsOverLightBlueErrorBars) {
  PlotResults(EightPoints(), kStartModel, kMeanModel);
  // Point 3: 21.0 h at column 601, measured flux 0.97 ± 0.005 at rows 615, 563.4 and 667.3 (its
  // model flux, 0.972, would be row 594.6).
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{
           {601, 615}, {599, 615}, {603, 615}, {601, 613}, {601, 617}})
    EXPECT_EQ(Index(x, y), c.Blue) << x << "," << y;
  EXPECT_EQ(Index(601, 570), c.LightBlue);
  EXPECT_EQ(Index(601, 660), c.LightBlue);
  EXPECT_EQ(Index(601, 557), c.White);
  EXPECT_EQ(Index(601, 673), c.White);
  EXPECT_EQ(Index(606, 615), c.White);
  // Bars cover one column only.
  EXPECT_EQ(Index(600, 570), c.White);
  EXPECT_EQ(Index(602, 570), c.White);
  // Eight discs of 5 × 5 pixels at most, each with its bar.
  EXPECT_GE(CountOf(QRect(340, 190, 900, 640), c.Blue), 8 * 9);
  EXPECT_LE(CountOf(QRect(340, 190, 900, 640), c.Blue), 8 * 25);
}

TEST_F(ResultPlotTest, ModelCurvesAreWidePolylinesThroughTheMeasurementTimes) {
  PlotResults(EightPoints(), kStartModel, kMeanModel);
  // Optimised model 0.99 + 0.004 (t − 20): vertices (727, 345) at 21.5 h and (852, 325) at 22 h.
  EXPECT_EQ(Index(852, 325), c.LightRed);
  EXPECT_EQ(Index(727, 345), c.LightRed);
  // Between them, at column 790, the segment passes row 334.9 two pixels wide.
  EXPECT_GE(CountOf(QRect(790, 326, 1, 18), c.LightRed), 2);
  EXPECT_LE(CountOf(QRect(790, 326, 1, 18), c.LightRed), 3);
  // Start model 0.96 − 0.002 (t − 20): vertices (727, 750) and (852, 761).
  EXPECT_EQ(Index(852, 761), c.LightGreen);
  EXPECT_EQ(Index(727, 750), c.LightGreen);
  EXPECT_GE(CountOf(QRect(790, 747, 1, 18), c.LightGreen), 2);
  EXPECT_LE(CountOf(QRect(790, 747, 1, 18), c.LightGreen), 3);
  // The pen ends at the last vertex of the optimised curve: 23.5 h, flux 1.004.
  EXPECT_EQ(Axes().penX, 1229);
  EXPECT_EQ(Axes().penY, 262);
}

TEST_F(ResultPlotTest, LegendShowsBothSampleLinesAndTheirNames) {
  // The legend's names reach up into the band of the time axis' labels; with times 20..21 h the
  // labels (20.4 h and 20.8 h, centred on columns 702 and 1053) lie clear of them.
  const DataSet data = MakeData({20, 21}, {0.98L, 1.0L}, {0.98L, 1.0L}, 0.005L);
  const int lh = Kern().lineHeight;
  PlotResults(data, kStartModel, kMeanModel);
  // Sample lines from 400 to 450 on rows MaxY − 150 = 873 and MaxY − 120 = 903, two pixels wide.
  for (int x : {401, 425, 448}) {
    EXPECT_EQ(Index(x, 873), c.LightGreen) << x;
    EXPECT_EQ(Index(x, 903), c.LightRed) << x;
    EXPECT_EQ(CountOf(QRect(x, 865, 1, 16), c.LightGreen), 2) << x;
    EXPECT_EQ(CountOf(QRect(x, 895, 1, 16), c.LightRed), 2) << x;
  }
  EXPECT_EQ(Index(395, 873), c.White);
  EXPECT_EQ(Index(425, 888), c.White);
  // Names left-aligned at 450, centred on the lines.
  ExpectText(QRect(453, 873 - lh, 200, 2 * lh), 450, 873, 0, 1, " Ausgangsmodell");
  PlotResults(data, kStartModel, kMeanModel);
  ExpectText(QRect(453, 903 - lh, 200, 2 * lh), 450, 903, 0, 1, " optimiertes Modell");
}

TEST_F(ResultPlotTest, LeavesJustificationLineWidthAndFillStyleAsTheProgramExpects) {
  SetTextJustify(2, 2);
  SetLineWidth(3);
  PlotResults(EightPoints(), kStartModel, kMeanModel);
  EXPECT_EQ(Kern().horizontalJustify, 0);
  EXPECT_EQ(Kern().verticalJustify, 0);
  EXPECT_EQ(Canvas().penWidth, 1);
  EXPECT_EQ(Kern().fillColour, Kern().colourTable[c.Blue]);
}

TEST_F(ResultPlotTest, TwoPointsGiveOneStraightSegmentPerCurve) {
  // Quadratic models, 1.01 and 1.006 at both times but 0.01 lower at 21.5 h. x 21..22 spans
  // 350..1229; y = 200 + 20766.7 (1.02 − f).
  const DataSet data = MakeData({21, 22}, {0.99L, 1.02L}, {0.995L, 1.015L}, 0.002L);
  PlotResults(data, TrendModel(21.5L, 1.0L, 0, 0.04L), TrendModel(21.5L, 0.996L, 0, 0.04L));
  // A chord at rows 407.7 and 490.7 across the whole plot...
  for (int x : {360, 790, 1220}) {
    EXPECT_GE(CountOf(QRect(x, 400, 1, 16), c.LightGreen), 2) << x;
    EXPECT_GE(CountOf(QRect(x, 483, 1, 16), c.LightRed), 2) << x;
  }
  // ...and nothing where the models dip in between (rows 615.3 and 698.4).
  EXPECT_EQ(CountOf(QRect(360, 560, 860, 200), c.LightGreen), 0);
  EXPECT_EQ(CountOf(QRect(360, 560, 860, 200), c.LightRed), 0);
}

TEST_F(ResultPlotTest, ModelCurvesWithAnExposureAreTheMeansOverIt) {
  // The models of TwoPointsGiveOneStraightSegmentPerCurve, each point exposed for 1 h in 3 parts:
  // dt = -0.5 h averages (-5/6)^2, (-1/2)^2, (-1/6)^2 to 35/108, so both curves lie
  // 0.04 (35/108 - 1/4) = 0.00296 higher, at rows 346.2 and 429.3.
  const DataSet data = MakeData({21, 22}, {0.99L, 1.02L}, {0.995L, 1.015L}, 0.002L);
  ModelOptions exposed;
  exposed.exposure = 1;
  exposed.supersample = 3;
  PlotResults(data, TrendModel(21.5L, 1.0L, 0, 0.04L), TrendModel(21.5L, 0.996L, 0, 0.04L), exposed);
  for (int x : {360, 790, 1220}) {
    EXPECT_GE(CountOf(QRect(x, 338, 1, 16), c.LightGreen), 2) << x;
    EXPECT_GE(CountOf(QRect(x, 421, 1, 16), c.LightRed), 2) << x;
    EXPECT_EQ(CountOf(QRect(x, 400, 1, 16), c.LightGreen), 0) << x;
    EXPECT_EQ(CountOf(QRect(x, 483, 1, 16), c.LightRed), 0) << x;
  }
}

struct RangeCase {
  const char* name;
  DataSet data;
  long double xMin, xMax, yMin, yMax;
};

void PrintTo(const RangeCase& rc, std::ostream* os) { *os << rc.name; }

class PlotRangeTest : public ResultPlotTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PlotRangeTest, LimitsFollowTheDataWithinTheStartValues) {
  const RangeCase& rc = GetParam();
  ASSERT_NO_THROW(PlotResults(rc.data, kStartModel, kMeanModel));
  const AxesState& a = Axes();
  EXPECT_NEAR(static_cast<double>(a.xMin), static_cast<double>(rc.xMin), 1e-12);
  EXPECT_NEAR(static_cast<double>(a.xMax), static_cast<double>(rc.xMax), 1e-12);
  EXPECT_NEAR(static_cast<double>(a.yMin), static_cast<double>(rc.yMin), 1e-12);
  EXPECT_NEAR(static_cast<double>(a.yMax), static_cast<double>(rc.yMax), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotRangeTest,
    ::testing::Values(
        RangeCase{"FirstPointHasTheLargestFlux",
                  MakeData({20, 21, 22}, {1.05L, 0.9L, 1.0L}, {1, 1, 1}, 0.01L), 20, 22, 0.9L, 1.05L},
        RangeCase{"FirstPointHasTheLargestTime",
                  MakeData({23, 21, 22}, {1, 0.98L, 0.99L}, {1, 1, 1}, 0.01L), 21, 23, 0.98L, 1},
        RangeCase{"TimesAbove24StartAt24",
                  MakeData({25, 26, 27}, {1, 1.01L, 0.99L}, {1, 1, 1}, 0.01L), 24, 27, 0.99L, 1.01L},
        RangeCase{"TimesBelow0EndAt0",
                  MakeData({-2, -1}, {1, 1.02L}, {1, 1}, 0.01L), -2, 0, 1, 1.02L},
        // Ranges without extent are widened by ±0.5 h and ±5 % of the flux (at least 0.05).
        RangeCase{"SinglePoint", MakeData({22}, {1}, {1}, 0.01L), 21.5L, 22.5L, 0.95L, 1.05L},
        RangeCase{"EqualTimes", MakeData({22, 22, 22}, {0.9L, 1, 1.1L}, {1, 1, 1}, 0.01L), 21.5L,
                  22.5L, 0.9L, 1.1L},
        RangeCase{"AllTimesAt24", MakeData({24, 24}, {0.9L, 1}, {1, 1}, 0.01L), 23.5L, 24.5L, 0.9L,
                  1},
        RangeCase{"FlatModel", MakeData({20, 21}, {2, 2}, {2, 2}, 0.01L), 20, 21, 1.9L, 2.1L},
        RangeCase{"FlatSmallFlux", MakeData({20, 21}, {0.5L, 0.5L}, {0.5L, 0.5L}, 0.01L), 20, 21,
                  0.45L, 0.55L}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST_F(ResultPlotTest, ASinglePointIsPlottedInTheMiddleOfTheWidenedRange) {
  PlotResults(MakeData({22}, {1}, {1}, 0.01L), kStartModel, kMeanModel);
  // x = 350 + 879 × 0.5 = 789.5, rounded to the even 790; y = 200 + 623 × 0.5 = 511.5 give or take
  // the last bit, so the disc covers rows 510..513 either way.
  EXPECT_EQ(Index(790, 510), c.Blue);
  EXPECT_EQ(Index(790, 513), c.Blue);
  EXPECT_EQ(Index(790, 530), c.LightBlue);  // bar down to 1 − 0.01, row 573.8
  EXPECT_EQ(Index(790, 580), c.White);
}

TEST_F(ResultPlotTest, NoPointsDrawsOnlyTheAxesOfTheStartRange) {
  DataSet empty;
  ASSERT_NO_THROW(PlotResults(empty, kStartModel, kMeanModel));
  const AxesState& a = Axes();
  EXPECT_EQ(a.xMin, 24);
  EXPECT_EQ(a.xMax, 0);
  EXPECT_EQ(a.yMin, 1000);
  EXPECT_EQ(a.yMax, -100);
  // Reversed world limits: 24 h at the left, flux 1000 at the bottom, so the axes still lie on
  // row 823 and column 350.
  EXPECT_EQ(Index(700, 823), c.Black);
  EXPECT_EQ(Index(350, 500), c.Black);
  const QRect plot(340, 190, 900, 650);
  for (int colour : {c.Blue, c.LightBlue, c.LightGreen, c.LightRed})
    EXPECT_EQ(CountOf(plot, colour), 0) << colour;
}

// FNV-1a over every pixel of the surface, row by row.
std::uint64_t SurfaceChecksum() {
  const QImage& image = SurfaceImage();
  std::uint64_t hash = 14695981039346656037ull;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y) & 0xFFFFFFu;
      for (int shift = 0; shift < 24; shift += 8) {
        hash ^= (p >> shift) & 0xFFu;
        hash *= 1099511628211ull;
      }
    }
  return hash;
}

// The shipped sample (2.0 .. 3.5 h, 400 points) with the first evaluation's start values as the
// first fit's model values and a slightly different mean model. The picture was recorded before
// the axes learnt to choose their own step: the sample keeps the plot's quarter hours and
// hundredths, so not one pixel may change.
TEST_F(ResultPlotTest, TheSamplePlotStaysPixelForPixelAsRecorded) {
  DataSet data;
  ReadMeasurements(std::string(ECLIPSEFIT_DATA_DIR) + "/messdaten_2014-04-21.csv", 1, data);
  ASSERT_EQ(data.pointCount, 400);
  const ParameterVector start = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L,
                                                    0.025L, 0);
  const ParameterVector means = MakeParameterVector(2.76L, 11.0L, 0.7L, 0.07L, 0, 0.393L,
                                                    0.02L, 0.001L);
  data.measuredFluxes = data.fluxes;
  for (int i = 1; i <= data.pointCount; ++i) data.firstFitModel[i] = ModelFlux(start, data.times[i]);
  PlotResults(data, start, means);
  if (const char* dump = std::getenv("ECLIPSEFIT_DUMP_PLOT")) SurfaceImage().save(dump);
  EXPECT_EQ(SurfaceChecksum(), 0xfc0202b44f64b540ull) << std::hex << SurfaceChecksum();
}

// Fluxes in detector counts over a short eclipse: 2.0 .. 2.37 h by 20000 .. 60000 counts. The
// start value 1000 stays the lower flux limit (fluxes above it never lower it), so
// x = 350 + 2375.7 (t − 2) and y = 200 + 0.0105593 (60000 − f). Quarter hours and hundredths
// would give no time label and 5.9 million flux ticks; the axes take 0.05 h and 2000 counts (ticks
// 21 pixels apart, labels 42: 500 and 1000 would crowd the labels).
TEST_F(ResultPlotTest, FluxesInCountsPlotFullyWithLabelledAxes) {
  const DataSet data = MakeData({2.0L, 2.1L, 2.2L, 2.3L, 2.37L}, {20000, 60000, 40000, 30000, 50000},
                                {21000, 59000, 40000, 30500, 49000}, 500);
  const ParameterVector start = TrendModel(2, 30000, 20000), means = TrendModel(2, 25000, 80000);
  const int lh = Kern().lineHeight;
  ASSERT_NO_THROW(PlotResults(data, start, means));
  // Point 3 (2.2 h, 40000) at (825, 411) over its bar from row 405.9 to 416.5.
  EXPECT_EQ(Index(825, 411), c.Blue);
  EXPECT_EQ(Index(825, 407), c.LightBlue);
  EXPECT_EQ(Index(825, 403), c.White);
  EXPECT_GE(CountOf(QRect(340, 190, 900, 640), c.Blue), 5 * 9);
  // Both curves across the plot: the start model 30000 + 20000 (t − 2) from row 516.8 to 438.6,
  // the mean model 25000 + 80000 (t − 2) from 569.6 to 257.0; at 2.2 h (column 825) they pass
  // rows 474.5 and 400.6.
  EXPECT_GE(CountOf(QRect(825, 470, 1, 30), c.LightGreen), 2);
  EXPECT_GE(CountOf(QRect(825, 385, 1, 30), c.LightRed), 2);
  // Flux ticks every 2000 counts from the origin 1000: 3000 at row 801.9, 5000 at 780.8.
  EXPECT_EQ(Index(342, 802), c.Black);
  EXPECT_EQ(Index(342, 781), c.Black);
  EXPECT_EQ(Index(342, 791), c.White);
  // Labels on every second tick without decimals: 5000 at row 781, 57000 at row 232.
  ExpectText(QRect(200, 781 - lh / 2 - 2, 128, lh + 4), 330, 781, 2, 1, "5000");
  PlotResults(data, start, means);
  ExpectText(QRect(200, 232 - lh / 2 - 2, 128, lh + 4), 330, 232, 2, 1, "57000");
  PlotResults(data, start, means);
  // Time labels 2.1, 2.2 and 2.3 h at columns 588, 825 and 1063, one decimal each.
  ExpectText(QRect(548, 823 + 12, 80, 2 * lh - 2), 588, 823 + 10 + lh, 1, 2, "  2.1");
  PlotResults(data, start, means);
  ExpectText(QRect(1023, 823 + 12, 80, 2 * lh - 2), 1063, 823 + 10 + lh, 1, 2, "  2.3");
}

// A TESS sector in BTJD: 27 days, 0 .. 650 h after 0 h of its first day, 1000 .. 12000 e-/s.
// The time axis takes a step of whole hours that the labels can show, and its title names the day
// the hours count from.
TEST_F(ResultPlotTest, TimesOverManyDaysGetAReadableAxisTitledWithTheirDay) {
  DataSet data = MakeData({0, 100, 200, 300, 400, 500, 650}, {12000, 11000, 1000, 11500, 11800, 12000, 11900},
                          {12000, 11000, 1000, 11500, 11800, 12000, 11900}, 40);
  data.source.timeSystem = TimeSystem::kBtjd;
  data.source.dayStart = 1683.5L;
  const ParameterVector start = TrendModel(0, 11000, 0), means = TrendModel(0, 11500, 0);
  const int lh = Kern().lineHeight;
  ASSERT_NO_THROW(PlotResults(data, start, means));
  const AxisTicks ticks = ChooseAxisTicks(true, 0, 0, 650, 0.25L, 2.1L);
  // Whole hours of the 1-2-5 sequence, at least 3 pixels per tick, labels without decimals.
  EXPECT_FALSE(ticks.asked);
  EXPECT_EQ(ticks.decimals, 0);
  EXPECT_EQ(ticks.step, std::round(ticks.step));
  EXPECT_GE(ticks.step * 879 / 650, 3);
  // Label 2 step after the origin: centred under its tick.
  const long double t = 2 * ticks.step;
  const int x = static_cast<int>(std::lround(350 + static_cast<double>(t) * 879.0 / 650));
  ExpectText(QRect(x - 40, 823 + 12, 80, 2 * lh - 2), x, 823 + 10 + lh, 1, 2, AxisLabel(t, ticks, 2.1L));
  PlotResults(data, start, means);
  ExpectText(QRect(1000, 823 + 20 + 2 * lh - 4, 240, lh + 8), 1229, 823 + 20 + 2 * lh, 2, 2,
             "h seit BTJD 1683.5");
}

struct OverflowCase {
  const char* name;
  DataSet data;
  const char* line;
};

void PrintTo(const OverflowCase& oc, std::ostream* os) { *os << oc.name; }

class PlotOverflowTest : public ResultPlotTest, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(PlotOverflowTest, DrawsNoAxisButOneLineSayingWhy) {
  const OverflowCase& oc = GetParam();
  MoveTextCursor(20, 100);
  ASSERT_NO_THROW(PlotResults(oc.data, kStartModel, kMeanModel));
  const int cursorY = Kern().cursorY;
  const QImage drawn = SurfaceImage().copy(0, 0, 1280, 1024);
  // Exactly the line at the text cursor, nothing else.
  ClearScreen();
  MoveTextCursor(20, 100);
  WriteLine(oc.line);
  EXPECT_EQ(cursorY, Kern().cursorY);
  EXPECT_TRUE(drawn == SurfaceImage().copy(0, 0, 1280, 1024));
}

constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotOverflowTest,
    ::testing::Values(
        OverflowCase{"FluxOverflows", MakeData({20, 21}, {1, kInfinity}, {1, 1}, 0.01L),
                     "Keine Grafik: der Bereich der Flüsse ist nicht endlich (Überlauf)."},
        OverflowCase{"FluxExtentOverflows",
                     MakeData({20, 21}, {-1e4932L, 1e4932L}, {1, 1}, 0.01L),
                     "Keine Grafik: der Bereich der Flüsse ist nicht endlich (Überlauf)."},
        OverflowCase{"TimeExtentOverflows", MakeData({-1e4932L, 1e4932L}, {1, 2}, {1, 1}, 0.01L),
                     "Keine Grafik: der Bereich der Zeiten ist nicht endlich (Überlauf)."},
        OverflowCase{"BothOverflow", MakeData({20, kInfinity}, {1, -kInfinity}, {1, 1}, 0.01L),
                     "Keine Grafik: der Bereich der Zeiten und Flüsse ist nicht endlich "
                     "(Überlauf)."}),
    [](const ::testing::TestParamInfo<OverflowCase>& info) { return std::string(info.param.name); });

}  // namespace
