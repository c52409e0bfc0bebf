// Contacts, durations, transit and occultation quantities against independent references: contacts
// by bisection on the distance of the centres, half-depth widths by bisection on the model flux,
// areas by quadrature, the orbit by 113-bit trigonometry, depths by the brute-force limb-darkening
// quadrature.
#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <functional>

#include "eclipse_model.h"
#include "event_geometry.h"
#include "limb_darkening.h"
#include "limb_darkening_reference.h"
#include "long_double_assertions.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// The time after t0 at which an increasing function of the time reaches target, by bisection.
long double BisectAfter(const std::function<long double(long double)>& f, long double target,
                        long double lo, long double hi) {
  for (int i = 0; i < 300; ++i) {
    const long double mid = (lo + hi) / 2;
    if (!(mid > lo && mid < hi)) break;
    (f(mid) < target ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

long double CentreDistance(long double t, long double t0, long double v, long double p) {
  const long double s = (t - t0) * v;
  return std::sqrt(p * p + s * s);
}

struct Geometry {
  long double t0, v, p, rp;
};

// Small and large bodies, central, off-centre, grazing, negative p and v, Rp = 1.
const Geometry kGeometries[] = {
    {2.75L, 11.24L, 0.1L, 0.3L},  {0, 1, 0, 0.5L},         {5, 2, 0.6L, 0.5L},  {5, 2, -0.6L, 0.5L},
    {-3, -4, 0.2L, 0.99L},        {1, 1, 0.3L, 1},         {100, 0.5L, 0.5L, 3}, {100, 0.5L, -2.5L, 3},
    {0.5L, 7, 1.9L, 2},           {2459500.25L, 300, 4, 10}, {10, 3, 0.95L, 0.05L}, {0, 1, 0, 1},
};

TEST(EventContacts, MatchBisectionOnTheDistanceOfTheCentresForEveryRadius) {
  for (const Geometry& g : kGeometries) {
    SCOPED_TRACE(testing::Message() << "p " << double(g.p) << " Rp " << double(g.rp));
    const EventContacts c = ContactTimes(g.t0, g.v, g.p, g.rp);
    ASSERT_TRUE(c.touches);
    auto distance = [&](long double t) { return CentreDistance(t, g.t0, g.v, g.p); };
    const long double far = g.t0 + 100 * (1 + g.rp) / std::fabs(g.v);
    const long double outer = BisectAfter(distance, 1 + g.rp, g.t0, far);
    const long double tolerance = 1e-15L * (std::fabs(g.t0) + 1);
    EXPECT_TRUE(Near(c.t4, outer, tolerance));
    EXPECT_TRUE(Near(c.t1, 2 * g.t0 - outer, tolerance));
    const bool innerExpected = std::fabs(g.p) < std::fabs(1 - g.rp) || (g.p == 0 && g.rp == 1);
    EXPECT_EQ(c.inner, innerExpected);
    if (innerExpected) {
      const long double inner = BisectAfter(distance, std::fabs(1 - g.rp), g.t0, far);
      EXPECT_TRUE(Near(c.t3, inner, tolerance));
      EXPECT_TRUE(Near(c.t2, 2 * g.t0 - inner, tolerance));
    } else {
      EXPECT_TRUE(std::isnan(c.t2) && std::isnan(c.t3));
    }
  }
}

TEST(EventContacts, LargeBodiesHaveAFlatPartWhileTheUnitDiskLiesWhollyInFront) {
  // Rp = 3, p = 1.5: the unit disk is inside the body from d <= 2 on. The campaign's formula
  // (tD = 0 whenever p >= 1 - Rp) gives 0 here; the flat part lasts 2 sqrt(4 - 2.25) / v.
  const EventDurations d = Durations(MakeParameterVector(0, 0.5L, 1.5L, 3, 0, 1, 0, 0));
  EXPECT_TRUE(NearRelative(d.tD, 2 * std::sqrt(1.75L) / 0.5L, 1e-18L));
  // The model is flat there: the same flux at both inner contacts and at t0.
  const ParameterVector q = MakeParameterVector(0, 0.5L, 1.5L, 3, 0, 1, 0, 0);
  EXPECT_TRUE(Near(ModelFlux(q, d.tD / 2 * 0.999L), ModelFlux(q, 0), 1e-18L));
  EXPECT_GT(ModelFlux(q, d.tD / 2 * 1.001L), ModelFlux(q, 0));
}

TEST(EventContacts, NoContactWithoutOverlapOrSpeed) {
  EXPECT_FALSE(ContactTimes(0, 1, 1.5L, 0.5L).touches);   // |p| = 1 + Rp: they only touch
  EXPECT_FALSE(ContactTimes(0, 0, 0.1L, 0.5L).touches);   // v = 0
  EXPECT_FALSE(ContactTimes(0, 1, -3, 1.5L).touches);
  const EventDurations d = Durations(MakeParameterVector(0, 1, 2, 0.5L, 1, 1, 0, 0));
  EXPECT_TRUE(std::isnan(d.tE) && std::isnan(d.tD) && std::isnan(d.fwhm));
}

TEST(EventDurations, GrazingEventsHaveNoFlatPartForEitherSignOfP) {
  // The campaign's formula leaves tD undefined for p = -0.7 (p >= 1 - Rp fails, the root is of a
  // negative number); grazing is a matter of |p|.
  for (const long double p : {0.7L, -0.7L}) {
    const EventDurations d = Durations(MakeParameterVector(0, 2, p, 0.5L, 1, 1, 0, 0));
    EXPECT_EQ(d.tD, 0);
    EXPECT_TRUE(NearRelative(d.tE, std::sqrt(1.5L * 1.5L - 0.49L), 1e-18L));
  }
}

// The full width at half the central loss of ModelFlux, by bisection on the flux itself.
long double HalfDepthWidthOfFlux(const std::function<long double(long double)>& flux, long double t0,
                                 long double outside, long double far) {
  const long double half = (outside + flux(t0)) / 2;
  return 2 * (BisectAfter(flux, half, t0, far) - t0);
}

TEST(EventDurations, FwhmIsTheWidthAtHalfTheCentralLossOfTheModelFlux) {
  for (const Geometry& g : kGeometries) {
    SCOPED_TRACE(testing::Message() << "p " << double(g.p) << " Rp " << double(g.rp));
    const ParameterVector q = MakeParameterVector(g.t0, g.v, g.p, g.rp, 0.25L, 1, 0, 0);
    const EventDurations d = Durations(q);
    const long double far = g.t0 + (1 + g.rp) / std::fabs(g.v);
    const long double reference =
        HalfDepthWidthOfFlux([&](long double t) { return ModelFlux(q, t); }, g.t0, 1.25L, far);
    // The bisection in time resolves no better than a unit in the last place of the times.
    EXPECT_TRUE(Near(d.fwhm, reference, 1e-12L * d.tE + 1e-17L * std::fabs(g.t0))) << "mid-ingress width " << double(d.midIngressWidth);
  }
}

TEST(EventDurations, FwhmDiffersFromTheMidIngressWidthWhereTheLossIsNotLinearInTime) {
  // A grazing event (tE = 2 sqrt(1.5² - 1.2²) = 1.8): the loss has a rounded bottom, half of tE
  // (0.9) is well below the width at half depth.
  const EventDurations graze = Durations(MakeParameterVector(0, 1, 1.2L, 0.5L, 1, 1, 0, 0));
  EXPECT_TRUE(NearRelative(graze.midIngressWidth, graze.tE / 2, 1e-18L));
  EXPECT_GT(graze.fwhm, 1.15L * graze.midIngressWidth);
  // A central event of a small body: both agree to the curvature of the limb, within a few per mille.
  const EventDurations central = Durations(MakeParameterVector(0, 1, 0, 0.1L, 1, 1, 0, 0));
  EXPECT_TRUE(NearRelative(central.fwhm, central.midIngressWidth, 5e-3L));
}

// Overlap area by the midpoint rule over x of the height 2 min(y1, y2) of the lens.
long double OverlapByQuadrature(long double d, long double r) {
  const long double lo = std::max(-1.0L, d - r), hi = std::min(1.0L, d + r);
  if (!(hi > lo)) return 0;
  const int n = 400000;
  long double sum = 0;
  for (int i = 0; i < n; ++i) {
    const long double x = lo + (hi - lo) * (i + 0.5L) / n;
    const long double y1 = std::sqrt(std::max(0.0L, 1 - x * x));
    const long double y2 = std::sqrt(std::max(0.0L, r * r - (x - d) * (x - d)));
    sum += 2 * std::min(y1, y2);
  }
  return sum * (hi - lo) / n;
}

TEST(OverlapArea, MatchesQuadratureAndTheModelsLoss) {
  const long double cases[][2] = {{0.5L, 0.3L}, {1.0L, 0.3L}, {0.2L, 0.5L}, {1.2L, 1},  {2.5L, 3},
                                  {1.0L, 3},    {0.05L, 0.1L}, {0.95L, 0.1L}, {3.9L, 3}, {0.3L, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "d " << double(c[0]) << " r " << double(c[1]));
    const long double area = OverlapArea(c[0], c[1]);
    EXPECT_TRUE(NearRelative(area, OverlapByQuadrature(c[0], c[1]), 1e-6L));
    // ModelFlux with Fs = 0, Fp = 1 at t0 is 1 - overlap / (pi Rp²).
    const ParameterVector q = MakeParameterVector(0, 1, c[0], c[1], 0, 1, 0, 0);
    EXPECT_TRUE(Near(area, (1 - ModelFlux(q, 0)) * kPi * c[1] * c[1], 1e-17L * c[1] * c[1] * 10));
  }
  EXPECT_EQ(OverlapArea(1.5L, 0.5L), 0);
  EXPECT_TRUE(NearRelative(OverlapArea(0.1L, 0.5L), kPi * 0.25L, 1e-18L));
  EXPECT_TRUE(NearRelative(OverlapArea(1.0L, 3), kPi, 1e-18L));
}

TEST(HalfLossDistance, LimbDarkenedWidthMatchesBisectionOnTheDarkenedFlux) {
  const long double cases[][4] = {{0.2L, 10, 0.4L, 0.25L}, {5, 8, 0.6L, 0.1L}, {0, 0.5L, 0.3L, 0.3L}};
  for (const auto& c : cases) {
    const ParameterVector q = MakeParameterVector(0, 1, c[0], c[1], 0, 1, 0, 0);
    const long double d = HalfLossDistanceLimbDarkened(c[0], c[1], c[2], c[3]);
    const long double reference = HalfDepthWidthOfFlux(
        [&](long double t) { return LimbDarkenedModelFlux(q, t, c[2], c[3]); }, 0, 1, 1 + c[1]);
    EXPECT_TRUE(Near(2 * TimeFromMidEvent(d, c[0], 1), reference, 1e-12L * (1 + c[1])));
  }
}

TEST(ArcCosine, AgreesWithQuadPrecision) {
  for (int i = -1000; i <= 1000; ++i) {
    const long double x = i / 1000.0L;
    const __float128 expected = acosq(static_cast<__float128>(x));
    const long double got = ArcCosine(x);
    EXPECT_LE(std::fabs(got - static_cast<long double>(expected)), 4e-19L) << double(x);
  }
  EXPECT_TRUE(std::isnan(ArcCosine(1.0000001L)));
  EXPECT_EQ(ArcCosine(1), 0);
}

// A planet (radius k in stellar radii) on a circular orbit of radius aR, inclination i, period P,
// seen from far away: its sky position relative to the star at time t after conjunction.
struct Orbit {
  __float128 aR, inclination, period;
  void Position(__float128 t, __float128& x, __float128& y) const {
    const __float128 phase = 2 * M_PIq * t / period;
    x = aR * sinq(phase);
    y = aR * cosq(inclination) * cosq(phase);
  }
};

TEST(TransitQuantities, MatchACircularOrbitAndContactsInStellarRadii) {
  struct Case {
    double k, aR, inclinationDegrees, period, u1, u2;
  } cases[] = {{0.1, 8.8, 88.0, 3.5, 0.4, 0.25},
               {0.05, 15, 89.5, 10, 0.3, 0.2},
               {0.14, 4.2, 80.0, 1.2, 0.5, 0.1},    // grazing: b = 0.73 + ...
               {0.02, 200, 89.9, 365.25, 0.6, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "k " << c.k << " a/R " << c.aR << " i " << c.inclinationDegrees);
    const Orbit orbit{c.aR, c.inclinationDegrees * M_PIq / 180, c.period};
    // The model of this transit in planet radii: the sky speed and distance at conjunction, taken
    // from the orbit by a symmetric difference and its position.
    const __float128 h = 1e-12Q * c.period;
    __float128 x1, y1, x2, y2, x0, y0;
    orbit.Position(-h, x1, y1);
    orbit.Position(h, x2, y2);
    orbit.Position(0, x0, y0);
    const long double speed = static_cast<long double>((x2 - x1) / (2 * h));  // stellar radii per unit
    const long double b = static_cast<long double>(y0);
    const long double rp = 1 / static_cast<long double>(c.k);
    const ParameterVector q = MakeParameterVector(0.5L, speed * rp, b * rp, rp, 0, 1, 0, 0);
    const TransitQuantities t = TransitFromModel(q, c.u1, c.u2, c.period);
    EXPECT_TRUE(NearRelative(t.k, c.k, 1e-15L));
    EXPECT_TRUE(Near(t.b, b, 1e-15L));
    EXPECT_TRUE(NearRelative(t.aOverR, c.aR, 1e-12L));
    EXPECT_TRUE(Near(t.inclination, c.inclinationDegrees, 1e-9L));
    // T14 and T23: the straight path in stellar radii, planet centre at (speed (t - t0), b), by
    // bisection on its distance from the star's centre reaching 1 + k and 1 - k.
    auto distance = [&](long double time) { return CentreDistance(time, 0.5L, speed, b); };
    const long double far = 0.5L + 10 / speed;
    const long double k = c.k;
    EXPECT_TRUE(NearRelative(t.t14, 2 * (BisectAfter(distance, 1 + k, 0.5L, far) - 0.5L), 1e-13L));
    if (b < 1 - k)
      EXPECT_TRUE(NearRelative(t.t23, 2 * (BisectAfter(distance, 1 - k, 0.5L, far) - 0.5L), 1e-13L));
    else
      EXPECT_EQ(t.t23, 0);
    // Depth: the brute-force quadrature of the darkened star's light behind the planet at t0.
    EXPECT_TRUE(NearRelative(t.depth, ld_reference::LostFraction(b, k, c.u1, c.u2), 1e-9L));
  }
}

TEST(TransitQuantities, WithoutAPeriodNoOrbit) {
  const TransitQuantities t = TransitFromModel(MakeParameterVector(0, 1, 2, 10, 0, 1, 0, 0), 0, 0, 0);
  EXPECT_TRUE(std::isnan(t.aOverR) && std::isnan(t.inclination));
  EXPECT_TRUE(NearRelative(t.depth, 0.01L, 1e-17L));  // uniform star, planet wholly inside: k²
  EXPECT_TRUE(NearRelative(t.t23, 2 * std::sqrt(81.0L - 4), 1e-18L));
  EXPECT_TRUE(NearRelative(t.t14, 2 * std::sqrt(121.0L - 4), 1e-18L));
}

TEST(Occultation, DisappearanceAndReappearanceAreTheStepsOfAPointLikeStar) {
  const long double cases[][3] = {{12340, 0.25L, 0.3L}, {12340, -0.25L, 0.9L}, {2459500.5L, 80, 0}};
  for (const auto& c : cases) {
    const ParameterVector q = MakeParameterVector(c[0], c[1], c[2], 0, 0.1L, 1, 0, 0);
    const OccultationTimes o = OccultationFromModel(q);
    ASSERT_TRUE(o.defined);
    // The flux of a point-like star is a step: bisection on the flux finds where it jumps.
    auto rising = [&](long double t) { return ModelFlux(q, t); };
    const long double far = c[0] + 2 / std::fabs(c[1]);
    const long double r = BisectAfter(rising, 0.6L, c[0], far);
    auto mirrored = [&](long double t) { return ModelFlux(q, 2 * c[0] - t); };
    const long double d = 2 * c[0] - BisectAfter(mirrored, 0.6L, c[0], far);
    const long double tolerance = 1e-15L * std::fabs(c[0]);
    EXPECT_TRUE(Near(o.reappearance, r, tolerance));
    EXPECT_TRUE(Near(o.disappearance, d, tolerance));
    EXPECT_TRUE(Near(o.chordDuration, r - d, tolerance));
  }
}

TEST(Occultation, AFiniteStarDisappearsWhenItsCentreCrossesTheLimb) {
  const ParameterVector q = MakeParameterVector(100, 2, 0.4L, 0.05L, 0, 1, 0, 0);
  const OccultationTimes o = OccultationFromModel(q);
  EXPECT_TRUE(Near(CentreDistance(o.disappearance, 100, 2, 0.4L), 1, 1e-17L));
  EXPECT_LT(o.contacts.t1, o.disappearance);
  EXPECT_GT(o.contacts.t2, o.disappearance);
  EXPECT_FALSE(OccultationFromModel(MakeParameterVector(0, 1, 1.02L, 0.05L, 0, 1, 0, 0)).defined);
}

TEST(Occultation, ChordLengthInKilometres) {
  // A chord of 2 sqrt(1 - 0.36) / 0.5 h = 3.2 h at 5 km/s: 3.2 * 3600 * 5 km.
  const OccultationTimes o = OccultationFromModel(MakeParameterVector(0, 0.5L, 0.6L, 0, 0, 1, 0, 0));
  EXPECT_TRUE(NearRelative(ChordLengthKm(o.chordDuration, 3600, 5), 57600, 1e-18L));
}

}  // namespace
