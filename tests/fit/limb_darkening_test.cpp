// The lost light of a limb-darkened body against a brute-force two-dimensional integration over the
// covered part of its disk, for every geometry and at the contacts; the complete elliptic integral
// against known values; the model flux with the limb darkening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "eclipse_model.h"
#include "limb_darkening.h"
#include "limb_darkening_reference.h"
#include "model_options.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

TEST(CompleteEllipticIntegral, GivesKnownValuesOfKAndE) {
  // K and E of modulus k^2 = 1/2 (kc = sqrt(1/2)), and of k = 0.
  const long double kc = std::sqrt(0.5L);
  EXPECT_NEAR(CompleteEllipticIntegral(kc, 1, 1, 1), 1.854074677301371918433850347195260L, 1e-18L);
  EXPECT_NEAR(CompleteEllipticIntegral(kc, 1, 1, 0.5L), 1.350643881047675502520174735338726L, 1e-18L);
  EXPECT_NEAR(CompleteEllipticIntegral(1, 1, 1, 1), kPi / 2, 1e-18L);
  // The third kind at p = 1 + n' for kc = 1: pi / (2 sqrt(p)).
  EXPECT_NEAR(CompleteEllipticIntegral(1, 9, 1, 1), kPi / 6, 1e-18L);
}

struct Geometry {
  const char* what;
  long double b, r;
};

// Small and large front disks (r = 1 / Rp), partial, total (body wholly hidden), annular (front
// disk wholly on the body), the rim through the body's centre, and each contact approached.
const Geometry kGeometries[] = {
    {"small front disk, annular", 0.5L, 0.1L},
    {"small front disk, concentric", 0, 0.1L},
    {"small front disk, rim through centre", 0.1L, 0.1L},
    {"small front disk, just inside (second contact)", 0.9L - 1e-9L, 0.1L},
    {"small front disk, inner contact", 0.9L, 0.1L},
    {"small front disk, just past the inner contact", 0.9L + 1e-9L, 0.1L},
    {"small front disk, partial", 0.95L, 0.1L},
    {"small front disk, near the first contact", 1.0999L, 0.1L},
    {"small front disk, just before the first contact", 1.1L - 1e-7L, 0.1L},
    {"half-size front disk, annular, rim just off centre", 0.49999L, 0.5L},
    {"half-size front disk, annular at the inner contact with the rim through centre", 0.5L, 0.5L},
    {"half-size front disk, partial", 1.2L, 0.5L},
    {"equal disks, partial", 0.6L, 1},
    {"equal disks, rim through centre", 1, 1},
    {"equal disks, near contact", 1.999L, 1},
    {"large front disk, partial beyond centre", 0.7L, 1.5L},
    {"large front disk, rim through centre", 1.5L, 1.5L},
    {"large front disk, rim just past centre", 1.5L + 1e-6L, 1.5L},
    {"large front disk, partial", 2.2L, 1.5L},
    {"large front disk, just after the body is wholly hidden", 0.5L + 1e-9L, 1.5L},
    {"large front disk, near the first contact", 2.4999L, 1.5L},
    {"very large front disk (small body), partial", 14.5L, 14},
    {"very large front disk, rim through centre", 14, 14},
    {"very large front disk, nearly total", 13.2L, 14},
};

const long double kLaws[][2] = {{0.4L, 0.25L}, {1, 0}, {0, 1}, {0.8L, -0.3L}, {0, 0}};

TEST(LimbDarkenedLostFraction, AgreesWithBruteForceIntegrationInEveryGeometry) {
  long double largest = 0;
  for (const Geometry& g : kGeometries) {
    const ld_reference::Moments lost = ld_reference::LostMoments(g.b, g.r);
    for (const auto& law : kLaws) {
      const long double expected = ld_reference::LostFraction(lost, law[0], law[1]);
      const long double got = LimbDarkenedLostFraction(g.b, g.r, law[0], law[1]);
      // 1e-8 of the body's light, and 1e-8 of the lost light itself near the contacts.
      EXPECT_NEAR(got, expected, 1e-8L * std::min(1.0L, expected) + 1e-17L)
          << g.what << " b=" << static_cast<double>(g.b) << " r=" << static_cast<double>(g.r)
          << " u1=" << static_cast<double>(law[0]) << " u2=" << static_cast<double>(law[1]);
      largest = std::max(largest, std::fabs(got - expected));
    }
  }
  std::printf("largest difference from the brute-force integral: %.3Lg of the body's light\n", largest);
}

TEST(LimbDarkenedLostFraction, IsNothingApartAndEverythingBehind) {
  for (const auto& law : kLaws) {
    EXPECT_EQ(LimbDarkenedLostFraction(1.1L, 0.1L, law[0], law[1]), 0);  // touching from outside
    EXPECT_EQ(LimbDarkenedLostFraction(5, 0.1L, law[0], law[1]), 0);
    EXPECT_EQ(LimbDarkenedLostFraction(0.5L, 1.5L, law[0], law[1]), 1);  // touching from inside
    EXPECT_EQ(LimbDarkenedLostFraction(0, 1, law[0], law[1]), 1);
  }
}

TEST(LimbDarkenedLostFraction, UniformLawGivesTheAreaOfTheOverlap) {
  // The uniform model's flux deficit Fp * overlap / (pi Rp^2), independent of the closed form.
  for (const Geometry& g : kGeometries) {
    const long double rp = 1 / g.r;
    const ParameterVector plain = MakeParameterVector(0, 1, 0, rp, 0, 1, 0, 0);
    const long double uniformLost = 1 - ModelFlux(plain, g.b * rp);
    EXPECT_NEAR(LimbDarkenedLostFraction(g.b, g.r, 0, 0), uniformLost, 1e-15L) << g.what;
  }
}

TEST(LimbDarkenedModelFlux, CombinesTheLostFractionWithFluxesAndTrend) {
  // t0 = 1, v = 2, p = 0.3, Rp = 0.4, Fs = 10, Fp = 2, m = 0.5, a = 0.25, at t = 1.2:
  // s = 0.4, d = 0.5, trend = 0.25 * 0.04 + 0.5 * 0.2 = 0.11.
  const ParameterVector q = MakeParameterVector(1, 2, 0.3L, 0.4L, 10, 2, 0.5L, 0.25L);
  const long double lost = ld_reference::LostFraction(0.5L / 0.4L, 1 / 0.4L, 0.4L, 0.25L);
  EXPECT_NEAR(LimbDarkenedModelFlux(q, 1.2L, 0.4L, 0.25L), 10 + 2 * (1 - lost) + 0.11L, 1e-12L);
  // Without limb darkening the options leave the plain model, bit for bit.
  ModelOptions none;
  ModelOptions zero;
  zero.u1 = 0;
  zero.u2 = 0;
  for (long double t = 0; t <= 2; t += 0.01L) {
    EXPECT_EQ(OptionsModelFlux(none, q, t), ModelFlux(q, t));
    EXPECT_EQ(OptionsModelFlux(zero, q, t), ModelFlux(q, t));
  }
}

}  // namespace
