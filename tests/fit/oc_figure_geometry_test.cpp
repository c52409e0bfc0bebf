// The O-C figure's marks and axis ranges on cases worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "long_double_assertions.h"
#include "oc_figure_geometry.h"

namespace {

OcFigurePoint Point(long long epoch, EpochKind kind, long double oc, long double error) {
  OcFigurePoint p;
  p.epoch = epoch;
  p.kind = kind;
  p.ocSeconds = oc;
  p.errorSeconds = error;
  return p;
}

}  // namespace

TEST(OcFigureGeometry, RangesAndMarksWorkedOutByHand) {
  const long double nan = NAN;
  const EpochKind P = EpochKind::kPrimary, S = EpochKind::kSecondary;
  struct Case {
    std::vector<OcFigurePoint> points;
    long double phase, margin;
    long double xMin, xMax, yMin, yMax;
    std::size_t primaries, secondaries, leftOut;
  };
  const std::vector<Case> cases = {
      // cycles -2..3.5 (span 5.5), bars -15..22 with the zero line inside (span 37), margin 0.1
      {{Point(-2, P, -10, 5), Point(0, P, 20, 2), Point(3, S, 4, nan), Point(5, P, nan, 3)}, 0.5L, 0.1L,
       -2.55L, 4.05L, -18.7L, 25.7L, 2, 1, 1},
      // cycles 1..4.5 (span 3.5); bars 25..60 above the zero line: y from 0 to 60 (span 60), margin
      // 0.1; a negative error is no bar
      {{Point(1, P, 30, 5), Point(4, S, 50, 10), Point(2, P, 40, -1)}, 0.5L, 0.1L, 0.65L, 4.85L, -6, 66, 2, 1, 0},
      // one secondary at phase 1/4 on the zero line without a bar: +-1 about both
      {{Point(7, S, 0, 0)}, 0.25L, 0.05L, 6.25L, 8.25L, -1, 1, 0, 1, 0},
      // all below the zero line: -40..0 (span 40), margin 1/4
      {{Point(-3, P, -30, 10), Point(-3, S, -20, 1)}, 0.5L, 0.25L, -3.125L, -2.375L, -50, 10, 1, 1, 0},
      {{}, 0.5L, 0.05L, 0, 1, -1, 1, 0, 0, 0},
      {{Point(2, P, nan, 1)}, 0.5L, 0.05L, 0, 1, -1, 1, 0, 0, 1},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& k = cases[c];
    const OcFigureGeometry g = LayOutOcFigure(k.points, k.phase, k.margin);
    EXPECT_TRUE(Near(g.xMin, k.xMin, 1e-15L)) << "case " << c;
    EXPECT_TRUE(Near(g.xMax, k.xMax, 1e-15L)) << "case " << c;
    EXPECT_TRUE(Near(g.yMin, k.yMin, 1e-14L)) << "case " << c;
    EXPECT_TRUE(Near(g.yMax, k.yMax, 1e-14L)) << "case " << c;
    EXPECT_EQ(g.primaries.size(), k.primaries) << "case " << c;
    EXPECT_EQ(g.secondaries.size(), k.secondaries) << "case " << c;
    EXPECT_EQ(g.leftOut, k.leftOut) << "case " << c;
  }
  // The marks of the first case, in the order given, each kind apart.
  const OcFigureGeometry g = LayOutOcFigure(cases[0].points, 0.5L, 0.1L);
  ASSERT_EQ(g.primaries.size(), 2u);
  EXPECT_EQ(g.primaries[0].cycle, -2);
  EXPECT_EQ(g.primaries[0].ocSeconds, -10);
  EXPECT_EQ(g.primaries[0].low, -15);
  EXPECT_EQ(g.primaries[0].high, -5);
  EXPECT_EQ(g.primaries[1].cycle, 0);
  EXPECT_EQ(g.primaries[1].low, 18);
  EXPECT_EQ(g.primaries[1].high, 22);
  ASSERT_EQ(g.secondaries.size(), 1u);
  EXPECT_EQ(g.secondaries[0].cycle, 3.5L);
  EXPECT_EQ(g.secondaries[0].low, 4);
  EXPECT_EQ(g.secondaries[0].high, 4);
}
