// Tests of the eclipse model: the flux against the lens area of two circles, the branch boundaries,
// finiteness everywhere, and the forward-difference derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "eclipse_model.h"
#include "long_double_assertions.h"

namespace {

// Checks the model against a second, independently written computation: LensArea uses arccosines,
// ReferenceFlux turns the hidden area into a flux, and the results are compared with ModelFlux.
// FluxAtDistance reduces the model to a single centre distance, so the sweeps need no time path,
// while later tests put time, speed and trend back in. The front disk has radius 1 throughout, so
// a body radius below or above 1 decides whether it can be hidden wholly or only in part. The
// derivative tests rest on the same reference, differenced numerically.
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Overlap area of a circle of radius 1 and one of radius r2 at centre distance d.
long double LensArea(long double r2, long double d) {
  const long double r1 = 1;
  // Both contacts belong to the closed cases. The second test also catches equal disks at d = 0,
  // which would otherwise divide by zero in the arccosines below.
  if (d >= r1 + r2) return 0;
  if (d <= std::fabs(r1 - r2)) {
    const long double r = std::fmin(r1, r2);
    return kPi * r * r;
  }
  // Half the angle each circle's arc spans at its own centre. With r2 = 1 and d = 1 both are
  // acos(1/2) = pi/3.
  const long double a1 = std::acos((d * d + r1 * r1 - r2 * r2) / (2 * d * r1));
  const long double a2 = std::acos((d * d + r2 * r2 - r1 * r1) / (2 * d * r2));
  // By Heron's formula this is four times the area of the triangle with sides d, r1 and r2. Half
  // of it is the two mirrored triangles that the sectors count in excess: for r2 = d = 1, k =
  // sqrt(3) and the overlap is 2 pi/3 - 0.866 = 1.228.
  const long double k = std::sqrt((-d + r1 + r2) * (d + r1 - r2) * (d - r1 + r2) * (d + r1 + r2));
  return r1 * r1 * a1 + r2 * r2 * a2 - 0.5L * k;
}

// Only the uncovered share of the body's light fp is added to fs. rp must not be 0, since the
// hidden area is divided by the body's own area; the zero-radius test therefore writes out its
// expected values by hand.
long double ReferenceFlux(long double rp, long double fs, long double fp, long double d,
                          long double trend) {
  return fs + fp * (1 - LensArea(rp, d) / (kPi * rp * rp)) + trend;
}

// At time t0 the along-track offset is 0, so the model's centre distance is sqrt(p*p) = |p| exactly.
long double FluxAtDistance(long double d, long double rp, long double fs, long double fp) {
  return ModelFlux(MakeParameterVector(0, 1, d, rp, fs, fp, 0, 0), 0);
}

// Where the common chord passes through a centre, or 0 when it never does.
long double ChordThroughCentre(long double rp) {
  // The body's radius, the centre distance and the unit radius then form a right triangle with the
  // unit radius as hypotenuse: rp = 0.6 gives 0.8. For rp > 1 the body's radius is the hypotenuse,
  // and the chord crosses the front disk's centre instead.
  if (rp < 1) return std::sqrt(1 - rp * rp);
  if (rp > 1) return std::sqrt(rp * rp - 1);
  return 0;
}

// Parameters count from 1, so loops over them run from 1 to kParameterCount inclusive. The named
// indices are pinned as well, because the other tests use them to change single parameters.
TEST(MakeParameterVector, StoresTheValuesInParameterOrder) {
  const ParameterVector p = MakeParameterVector(1, 2, 3, 4, 5, 6, 7, 8);
  for (int i = 1; i <= kParameterCount; ++i) EXPECT_EQ(p[i], static_cast<long double>(i));
  EXPECT_EQ(p[kT0], 1);
  EXPECT_EQ(p[kRp], 4);
  EXPECT_EQ(p[kA], 8);
}

// The arctangent forms take the square root of Rp*Rp - h*h and 1 - h*h, which cancel to 0 where the
// chord passes through a centre; within a small neighbourhood of that distance about half of the
// digits go. Elsewhere the model must match the lens area closely.
constexpr long double kChordNeighbourhood = 1e-5L;

// The test parameter is the body's radius Rp, in units of the front disk's radius.
class LensAreaAgreement : public ::testing::TestWithParam<long double> {};

TEST_P(LensAreaAgreement, MatchesTheLensAreaOnADenseGridOfDistances) {
  const long double rp = GetParam();
  // A nonzero fs keeps the expected flux at 0.5 or more even when the body is wholly hidden, so
  // the relative comparison has a scale to work with.
  const long double fs = 0.5L;
  const long double fp = 1.5L;
  const long double chord = ChordThroughCentre(rp);
  // The outer contact lies at rp + 1, so the grid runs half a unit past it and reaches the
  // uncovered branch.
  const long double last = rp + 1.5L;
  const int steps = 20000;
  int total = 0, partial = 0, none = 0;
  for (int i = 0; i <= steps; ++i) {
    const long double d = last * i / steps;
    if (std::fabs(d - chord) < kChordNeighbourhood) continue;
    const long double expected = ReferenceFlux(rp, fs, fp, d, 0);
    const long double actual = FluxAtDistance(d, rp, fs, fp);
    ASSERT_TRUE(NearRelative(actual, expected, 1e-12L))
        << "Rp " << static_cast<double>(rp) << " d " << static_cast<double>(d);
    // Counting the points by branch guards against a grid that agrees only because it missed a
    // case.
    if (d <= std::fabs(1 - rp)) {
      ++total;
    } else if (d >= 1 + rp) {
      ++none;
    } else {
      ++partial;
    }
  }
  // With equal disks the only total point is d = 0, which is also the chord distance and was
  // skipped above.
  if (rp != 1) {
    EXPECT_GT(total, 0);
  }
  // The narrowest partial band, for Rp = 0.01, is 0.02 wide; at a step of 1.51 / 20000 it still
  // holds about 260 points.
  EXPECT_GT(partial, 100);
  EXPECT_GT(none, 0);
}

INSTANTIATE_TEST_SUITE_P(SmallUnitAndLargeBodies, LensAreaAgreement,
                         ::testing::Values(0.01L, 0.0707L, 0.3L, 0.5L, 0.6L, 0.9L, 0.999L, 1.0L,
                                           1.001L, 1.3L, 2.0L, 3.0L, 7.5L));

class ChordThroughACentre : public ::testing::TestWithParam<long double> {};

// Covers distances that the grid test leaves out. The looser 1e-8 bound allows for the lost
// digits, while the arccosine reference keeps its accuracy here because its argument merely passes
// through 0.
TEST_P(ChordThroughACentre, StaysFiniteAndClose) {
  const long double rp = GetParam();
  const long double chord = ChordThroughCentre(rp);
  std::vector<long double> distances{chord};
  long double below = chord, above = chord;
  // Steps to adjacent representable values on both sides, where rounding decides whether the
  // cancelling difference comes out as zero, slightly positive or slightly negative.
  for (int k = 0; k < 8; ++k) {
    below = std::nextafter(below, 0.0L);
    above = std::nextafter(above, 10.0L);
    distances.push_back(below);
    distances.push_back(above);
  }
  for (long double offset : {1e-12L, 1e-9L, 1e-7L, 1e-6L}) {
    distances.push_back(chord - offset);
    distances.push_back(chord + offset);
  }
  for (long double d : distances) {
    const long double expected = ReferenceFlux(rp, 0.5L, 1.5L, d, 0);
    const long double actual = FluxAtDistance(d, rp, 0.5L, 1.5L);
    // A difference rounded below zero would make a square root return NaN, so finiteness is
    // required before closeness.
    ASSERT_TRUE(std::isfinite(actual));
    EXPECT_TRUE(NearRelative(actual, expected, 1e-8L))
        << "Rp " << static_cast<double>(rp) << " d " << static_cast<double>(d);
  }
}

// For Rp = 1 the chord passes through both centres only at d = 0, which is the total case.
INSTANTIATE_TEST_SUITE_P(SmallAndLargeBodies, ChordThroughACentre,
                         ::testing::Values(0.01L, 0.0707L, 0.3L, 0.5L, 0.6L, 0.9L, 0.999L, 1.001L,
                                           1.3L, 2.0L, 3.0L, 7.5L));

// Well inside the partial branch both the model and the lens formula are accurate to a few units of
// the last place of a long double; a constant such as pi in double precision shows here.
TEST(ModelFlux, KeepsLongDoublePrecisionInThePartialBranch) {
  // Each pair is {Rp, d} and lies strictly between the contacts; {1.5, 0.7}, for instance, sits
  // between 0.5 and 2.5.
  const long double points[][2] = {{0.5L, 0.7L}, {0.3L, 0.9L}, {0.8L, 0.4L}, {1, 1}, {1.5L, 0.7L}};
  for (const auto& point : points) {
    const long double rp = point[0], d = point[1];
    // With fs = 0 and fp = 1 the flux is just the visible fraction, so no larger base value hides
    // its last digits. Pi rounded to double is off by about 1.2e-16, some twenty times the bound.
    EXPECT_TRUE(Near(FluxAtDistance(d, rp, 0, 1), ReferenceFlux(rp, 0, 1, d, 0), 6e-18L))
        << "Rp " << static_cast<double>(rp) << " d " << static_cast<double>(d);
  }
}

TEST(ModelFlux, PathAndTrendFollowTheGeometry) {
  struct Case {
    long double t0, v, p, rp, fs, fp, m, a, time;
  };
  const Case cases[] = {
      {0, 1, 0, 0.5L, 10, 1, 0, 0, 1},           // d = 1, partial
      {0, 1, 0, 2, 10, 1, 0, 0, 2},              // d = 2, partial, large body
      {2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0, 2.8L},
      {2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0.3L, 2.69L},
      {5, 0.5L, 0.2L, 1.4L, 3, 2, -0.1L, 0.02L, 7.5L},
      {5, 0.5L, 0.2L, 1.4L, 3, 2, -0.1L, 0.02L, 3.0L},
      {-1, 3, -0.4L, 0.25L, 1, 1, 0.5L, -0.5L, -0.7L},
  };
  for (const Case& c : cases) {
    // Both the path and the trend are measured from t0, so an error in the time origin would show
    // in either. The cases include times before t0, where dt is negative.
    const long double dt = c.time - c.t0;
    const long double d = std::hypot(c.p, dt * c.v);
    const long double expected = ReferenceFlux(c.rp, c.fs, c.fp, d, c.m * dt + c.a * dt * dt);
    const long double actual =
        ModelFlux(MakeParameterVector(c.t0, c.v, c.p, c.rp, c.fs, c.fp, c.m, c.a), c.time);
    EXPECT_TRUE(NearRelative(actual, expected, 1e-12L))
        << "t0 " << static_cast<double>(c.t0) << " time " << static_cast<double>(c.time);
  }
}

// The first flux adds up as 1 + 0.01 + 0.25 + 0.5 = 1.76.
TEST(ModelFlux, WorkedValues) {
  // d = sqrt(0.09 + 4) > 1.1: no overlap; trend 1*1*0.25 + 1*0.5.
  EXPECT_TRUE(Near(ModelFlux(MakeParameterVector(2, 2, 0.3L, 0.1L, 1, 0.01L, 0.5L, 0.25L), 3), 1.76L,
                   1e-17L));
  // A unit disk wholly in front of a body of radius 3 hides 1/9 of it.
  for (long double d : {0.0L, 1.0L, 2.0L}) {
    // At d = 2 = 3 - 1 the front disk touches the body's rim from inside, and still hides its full
    // ninth.
    EXPECT_TRUE(Near(FluxAtDistance(d, 3, 10, 1), 10 + 1 - 1.0L / 9, 1e-17L)) << static_cast<double>(d);
  }
}

// Touching from inside counts as fully overlapped and touching from outside as clear. For Rp = 2,
// d = 1 the disk hides a quarter of the body, giving 10.75.
TEST(ModelFlux, BranchBoundariesTakeTheClosedCases) {
  struct Case {
    long double rp, d, expected;  // with Fs = 10, Fp = 1, no trend
  };
  const Case cases[] = {
      {0.5L, 0.5L, 10},  {0.5L, 1.5L, 11},  {0.1L, 0.9L, 10}, {0.1L, 1.1L, 11},
      {0.0707L, 1 - 0.0707L, 10},           {0.0707L, 1 + 0.0707L, 11},
      {1, 0, 10},        {1, 2, 11},        {2, 3, 11},       {3, 4, 11},
      {2, 1, 10 + 1 - 1.0L / 4},            {1.5L, 0.5L, 10 + 1 - 1 / (1.5L * 1.5L)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Near(FluxAtDistance(c.d, c.rp, 10, 1), c.expected, 4e-18L))
        << "Rp " << static_cast<double>(c.rp) << " d " << static_cast<double>(c.d);
  }
  // Exactly on the boundaries, the distance formed as the model forms the boundary.
  for (long double rp : {0.05L, 0.0707L, 0.3L, 0.77L}) {
    // Exact equality is possible because the closed cases give a round flux here: fs alone when
    // hidden, fs + fp when clear.
    EXPECT_EQ(FluxAtDistance(1 - rp, rp, 10, 1), 10.0L) << static_cast<double>(rp);
    EXPECT_EQ(FluxAtDistance(1 + rp, rp, 10, 1), 11.0L) << static_cast<double>(rp);
  }
  for (long double rp : {1.0L, 1.25L, 3.0L}) {
    // Only the outer contact is checked exactly for these radii, since a body larger than the
    // front disk keeps a fractional share of its light at the inner one.
    EXPECT_EQ(FluxAtDistance(rp + 1, rp, 10, 1), 11.0L) << static_cast<double>(rp);
  }
}

// A point body is either covered or not. At d = 1 the inner and outer contacts coincide and
// covered must win, while the next representable distance is already clear. For p = 0.6 at time
// 1.3 the offset is 0.6 and d = 0.849, so it is covered; at 1.45 d = 1.082 and it is not.
TEST(ModelFlux, ZeroRadiusIsAStep) {
  const ParameterVector base = MakeParameterVector(1, 2, 0.0L, 0, 4, 3, 0.5L, 0.25L);
  struct Case {
    long double p, time;
    bool covered;
  };
  const Case cases[] = {
      {0, 1, true},          {0.5L, 1, true},        {1, 1, true},
      {std::nextafter(1.0L, 2.0L), 1, false},        {0.6L, 1.3L, true},
      {0.6L, 1.45L, false},  {0, 0.4L, false},       {0.2L, 0.6L, true},
  };
  for (const Case& c : cases) {
    ParameterVector q = base;
    q[kP] = c.p;
    const long double dt = c.time - 1;
    const long double trend = dt * dt * 0.25L + dt * 0.5L;
    const long double expected = (c.covered ? 4 : 4 + 3) + trend;
    const long double actual = ModelFlux(q, c.time);
    EXPECT_TRUE(std::isfinite(actual));
    EXPECT_TRUE(Near(actual, expected, 1e-17L))
        << "p " << static_cast<double>(c.p) << " time " << static_cast<double>(c.time);
  }
}

// The impact parameter enters the distance as its square, which is identical for both signs, so
// the fluxes must match exactly. The times lie before, at and after t0.
TEST(ModelFlux, NegativeImpactParameterGivesTheSameFlux) {
  for (long double p : {0.1L, 0.72L, 0.95L, 1.3L}) {
    for (long double time : {2.6L, 2.7L, 2.74L, 2.75L, 2.77L, 2.9L}) {
      const long double plus = ModelFlux(MakeParameterVector(2.75L, 11.24L, p, 0.3L, 1, 1, 0.1L, 0.2L), time);
      const long double minus =
          ModelFlux(MakeParameterVector(2.75L, 11.24L, -p, 0.3L, 1, 1, 0.1L, 0.2L), time);
      EXPECT_EQ(plus, minus) << static_cast<double>(p) << " " << static_cast<double>(time);
    }
  }
}

TEST(ModelFlux, FiniteAndBoundedEverywhere) {
  std::vector<long double> radii{0, 1e-9L, 1e-4L, 0.01L, 0.0707L, 0.3L, 0.5L, 0.6L, 0.8L, 0.99L,
                                 0.999999L, 1, 1.000001L, 1.01L, 1.5L, 2, 3, 10};
  for (int i = 1; i < 200; ++i) radii.push_back(i / 100.0L);
  long double checked = 0;
  for (long double rp : radii) {
    std::vector<long double> distances;
    // The grid ends one unit beyond the outer contact at rp + 1.
    for (int i = 0; i <= 400; ++i) distances.push_back((rp + 2) * i / 400);
    const long double special[] = {1 - rp, 1 + rp, rp - 1, ChordThroughCentre(rp), rp, 1};
    for (long double s : special) {
      // Unless rp is 1, one of 1 - rp and rp - 1 is negative and is no distance.
      if (s < 0) continue;
      long double below = s, above = s;
      distances.push_back(s);
      for (int k = 0; k < 6; ++k) {
        // Stepping towards 0 stops at 0, so no negative distance is produced even when s is 0. The
        // larger offsets below need an explicit check for that.
        below = std::nextafter(below, 0.0L);
        above = std::nextafter(above, 100.0L);
        distances.push_back(below);
        distances.push_back(above);
      }
      for (long double offset : {1e-15L, 1e-12L, 1e-9L}) {
        if (s - offset >= 0) distances.push_back(s - offset);
        distances.push_back(s + offset);
      }
    }
    // The lowest flux possible: the unit disk's area taken off a body larger than it.
    const long double lowest = rp > 1 ? 1 + 1 - 1 / (rp * rp) : 1;
    // With fs = fp = 1 the flux must lie between lowest and 2. For rp = 2 lowest is 1.75; for rp
    // up to 1 it is 1, the body being wholly hideable. The 1e-9 margin leaves room for digits lost
    // near the special distances.
    for (long double d : distances) {
      const long double f = FluxAtDistance(d, rp, 1, 1);
      ASSERT_TRUE(std::isfinite(f)) << "Rp " << static_cast<double>(rp) << " d " << static_cast<double>(d);
      ASSERT_GE(f, lowest - 1e-9L) << "Rp " << static_cast<double>(rp) << " d " << static_cast<double>(d);
      ASSERT_LE(f, 2 + 1e-9L) << "Rp " << static_cast<double>(rp) << " d " << static_cast<double>(d);
      ++checked;
    }
  }
  // The even grids give 217 radii * 401 = 87,017 points, so this count is reached only when the
  // special distances were added too.
  EXPECT_GT(checked, 100000);
}

// Comparisons with NaN are false, so a bad parameter could slip past the contact tests into a
// branch that returns an ordinary-looking flux. The result must be NaN instead.
TEST(ModelFlux, NotANumberInTheGeometryIsNotHidden) {
  const long double nan = std::nanl("");
  for (int index : {kT0, kV, kP, kRp}) {
    ParameterVector p = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
    p[index] = nan;
    EXPECT_TRUE(std::isnan(ModelFlux(p, 2.8L))) << "parameter " << index;
  }
}

// The values are chosen so that adding a step and subtracting it again would not restore them:
// 1e-300 + 1e-8 - 1e-8 gives 0, and -0.0 would come back as +0. The comparison is by bytes because
// == cannot tell the two zeros apart.
TEST(ModelDerivatives, LeavesTheCallersVectorUntouched) {
  const ParameterVector vectors[] = {
      MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0),
      MakeParameterVector(0.1L, 1.0L / 3, -0.3L, 1.7L, 1e-30L, 1e30L, -0.0L, 1e-300L),
      MakeParameterVector(1e12L, 3, 0, 0, 5, 6, 7, 8),
  };
  for (const ParameterVector& original : vectors) {
    for (long double time : {0.0L, 2.74L, 2.78L, 1e12L + 0.1L}) {
      ParameterVector caller;
      std::memcpy(&caller, &original, sizeof caller);  // padding bytes included
      DerivativeVector derivatives{};
      ModelDerivatives(caller, time, 8, derivatives);
      EXPECT_EQ(std::memcmp(&caller, &original, sizeof caller), 0);
    }
  }
}

TEST(ModelDerivatives, ReturnsTheFluxAndWritesOnlyTheRequestedDerivatives) {
  const ParameterVector p = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0.5L);
  const long double time = 2.69L;
  for (int count : {-1, 0, 1, 3, 8}) {
    DerivativeVector derivatives;
    // The filler marks slots that were not written. Slot 0 must keep it always, and a count of 0
    // or -1 must leave all the others alone as well.
    derivatives.fill(-777.0L);
    const long double value = ModelDerivatives(p, time, count, derivatives);
    // Asking for derivatives must not change the returned flux by even one bit, whatever the
    // count.
    EXPECT_EQ(value, ModelFlux(p, time));
    EXPECT_EQ(derivatives[0], -777.0L);
    for (int i = 1; i <= kParameterCount; ++i) {
      if (i <= count) {
        EXPECT_NE(derivatives[i], -777.0L) << count << " " << i;
      } else {
        EXPECT_EQ(derivatives[i], -777.0L) << count << " " << i;
      }
    }
  }
}

// The flux is linear in these three parameters, so a forward difference has no truncation error
// and only rounding remains. The expected slopes are 1, dt and dt * dt, for example 1.75 and
// 3.0625 at time 4.5, whether the body is hidden or clear.
TEST(ModelDerivatives, TrendAndFluxDerivativesAreTheKnownOnes) {
  const ParameterVector p = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0.2L, 0.3926L, 0.025L, 0.3L);
  for (long double time : {2.5L, 2.7L, 2.75L, 2.76L, 2.8L, 3.0L, 4.5L}) {
    DerivativeVector derivatives{};
    ModelDerivatives(p, time, 8, derivatives);
    const long double dt = time - 2.75L;
    // A forward difference over 1e-8 of a value near 1 carries a rounding error near 1e-19 / 1e-8.
    EXPECT_TRUE(Near(derivatives[kFs], 1, 1e-9L)) << static_cast<double>(time);
    EXPECT_TRUE(Near(derivatives[kM], dt, 1e-9L)) << static_cast<double>(time);
    EXPECT_TRUE(Near(derivatives[kA], dt * dt, 1e-9L)) << static_cast<double>(time);
  }
}

// Central differences of the reference model, with a step large enough to make rounding harmless.
TEST(ModelDerivatives, MatchCentralDifferencesOfTheLensModel) {
  const long double base[] = {0, 1, 0.3L, 0.4L, 0.7L, 1.3L, 0.05L, -0.2L};  // Rp < 1
  const long double large[] = {0, 1, 0.3L, 1.6L, 0.7L, 1.3L, 0.05L, -0.2L};  // Rp > 1
  for (const long double* values : {base, large}) {
    // The distances are about 0.36, 0.63, 0.95 and 1.43. For Rp = 0.4, with contacts at 0.6 and
    // 1.4, they cover hidden, partial twice and clear; for Rp = 1.6 the first is annular and the
    // rest partial. None is within a step of a contact, where the slope changes form.
    for (long double time : {0.2L, 0.55L, 0.9L, 1.4L}) {
      const ParameterVector p = MakeParameterVector(values[0], values[1], values[2], values[3],
                                                    values[4], values[5], values[6], values[7]);
      DerivativeVector derivatives{};
      ModelDerivatives(p, time, 8, derivatives);
      for (int i = 1; i <= kParameterCount; ++i) {
        // The central difference errs by roughly the step squared, 1e-10, plus rounding near 1e-19
        // / 1e-5 = 1e-14, both far below the 1e-6 allowed.
        const long double step = 1e-5L;
        long double shifted[2];
        for (int side = 0; side < 2; ++side) {
          // A fresh copy for each side shifts one parameter alone. The time offset is then
          // recomputed from it, so a shift of t0 moves both the path and the trend.
          ParameterVector q = p;
          q[i] += side == 0 ? -step : step;
          const long double dt = time - q[kT0];
          const long double d = std::hypot(q[kP], dt * q[kV]);
          shifted[side] = ReferenceFlux(q[kRp], q[kFs], q[kFp], d, q[kM] * dt + q[kA] * dt * dt);
        }
        const long double expected = (shifted[1] - shifted[0]) / (2 * step);
        // The bound is absolute for slopes near 0, such as those of the geometry while the body is
        // hidden, and grows in proportion for large ones.
        EXPECT_TRUE(Near(derivatives[i], expected, 1e-6L * (1 + std::fabs(expected))))
            << "parameter " << i << " time " << static_cast<double>(time) << " Rp "
            << static_cast<double>(values[3]);
      }
    }
  }
}

}  // namespace
