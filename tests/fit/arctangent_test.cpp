// The arctangent against libquadmath's atanq (GCC's 113-bit __float128): hard arguments and many
// random ones over the whole long double range, each within 1 unit in the last place.
//
// The reference is sound for this: atanq is accurate to about one unit in the last place of its
// 113-bit significand, 2^-49 of a long double's unit, so an error measured against it is the true
// error to far better than the resolution the bound needs (the first test checks atanq itself
// against identities it must satisfy).
#include <gtest/gtest.h>

#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "arctangent.h"

namespace {

using Limits = std::numeric_limits<long double>;

// The unit in the last place of long doubles of the size of v (v finite): 2^(k-63) for
// 2^k <= |v| < 2^(k+1), the subnormal spacing 2^-16445 below the normal range.
__float128 UnitInLastPlace(__float128 v) {
  int exponent = 0;
  frexpq(v, &exponent);  // |v| = m 2^exponent, 0.5 <= m < 1
  const int k = v == 0 ? -16383 : exponent - 1;
  return ldexpq(1, (k < -16382 ? -16382 : k) - 63);
}

// The error of Arctangent(x) in units in the last place of the exact result; and whether it is
// one of the three long doubles around atanq(x) rounded to long double (the correctly rounded
// result and its two neighbours).
struct Measured {
  long double x;
  double ulps;
  bool withinOneOfRounded;
};

Measured Measure(long double x) {
  const __float128 exact = atanq(static_cast<__float128>(x));
  const long double rounded = static_cast<long double>(exact);
  const long double ours = Arctangent(x);
  const double ulps = static_cast<double>(fabsq(static_cast<__float128>(ours) - exact) /
                                          UnitInLastPlace(exact));
  const bool within = ours == rounded || ours == std::nextafter(rounded, Limits::infinity()) ||
                      ours == std::nextafter(rounded, -Limits::infinity());
  return {x, ulps, within};
}

std::string Hex(long double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%La", x);
  return text;
}

// Checks every argument and its negative, and keeps the largest error for the report.
class ArgumentCheck {
 public:
  void Check(long double x) {
    for (const long double v : {x, -x}) {
      const Measured m = Measure(v);
      ++count_;
      if (!m.withinOneOfRounded || !(m.ulps <= 1))
        Fail("x = " + Hex(v) + ": " + Hex(Arctangent(v)) + ", " + std::to_string(m.ulps) + " ulps");
      if (m.ulps > worst_.ulps) worst_ = m;
    }
    // Odd, bit for bit.
    if (Arctangent(-x) != -Arctangent(x)) Fail("not odd at x = " + Hex(x));
  }
  void Report(const char* what) const {
    EXPECT_EQ(failures_.size(), 0u) << failures_.front() << " and " << failures_.size() - 1
                                    << " more";
    std::cout << what << ": " << count_ << " arguments, largest error " << worst_.ulps
              << " units in the last place at x = " << Hex(worst_.x) << "\n";
    ::testing::Test::RecordProperty(std::string(what) + " arguments", std::to_string(count_));
    ::testing::Test::RecordProperty(std::string(what) + " largest ulps",
                                    std::to_string(worst_.ulps));
  }

 private:
  void Fail(const std::string& what) { failures_.push_back(what); }

  long long count_ = 0;
  Measured worst_{0, 0, true};
  std::vector<std::string> failures_;
};

TEST(Arctangent, ReferenceIsAccurateFarBelowALongDoubleUnit) {
  // Identities the exact arctangent satisfies: arctan 1 = pi/4, arctan x + arctan 1/x = pi/2.
  EXPECT_LE(fabsq(atanq(1) - M_PI_4q), 1e-33Q);
  std::mt19937_64 random(7);
  for (int i = 0; i < 1000; ++i) {
    const __float128 x = ldexpq(1 + static_cast<__float128>(random() >> 11) * 0x1p-53Q,
                                static_cast<int>(random() % 81) - 40);
    // 1/x carries a relative rounding of 2^-113, which moves arctan(1/x) by less than 1e-34.
    EXPECT_LE(fabsq(atanq(x) + atanq(1 / x) - M_PI_2q), 1e-33Q);
  }
}

TEST(Arctangent, SpecialValuesAreExact) {
  const long double halfPi = static_cast<long double>(M_PI_2q);
  EXPECT_EQ(Arctangent(Limits::infinity()), halfPi);
  EXPECT_EQ(Arctangent(-Limits::infinity()), -halfPi);
  EXPECT_EQ(Arctangent(0.0L), 0.0L);
  EXPECT_FALSE(std::signbit(Arctangent(0.0L)));
  EXPECT_EQ(Arctangent(-0.0L), 0.0L);
  EXPECT_TRUE(std::signbit(Arctangent(-0.0L)));
  EXPECT_TRUE(std::isnan(Arctangent(Limits::quiet_NaN())));
  EXPECT_TRUE(std::isnan(Arctangent(-Limits::quiet_NaN())));
  EXPECT_TRUE(std::isnan(Arctangent(Limits::signaling_NaN())));
  // Below 2^-33 arctan x = x - x^3/3 lies within half a unit of x (below a power of two, where
  // the spacing halves, too): the correctly rounded result is x itself.
  for (const long double x : {0x1p-34L, 0x1.fffffffffffffffep-34L, 0x1p-1000L, Limits::min(),
                              Limits::denorm_min(), 0x1.ap-16400L})
    EXPECT_EQ(Arctangent(x), x) << Hex(x);
}

TEST(Arctangent, HardArgumentsAreWithinOneUnitInTheLastPlace) {
  std::vector<long double> hard = {
      0.0L, Limits::denorm_min(), 2 * Limits::denorm_min(), Limits::min() - Limits::denorm_min(),
      Limits::min(), 0x1p-100L, 0x1p-33L, 0x1.9p-33L, 0x1p-32L, 0x1.6a09e667f3bcc908p-33L,
      0x1p-20L, 0x1p-10L, 1.0L, 0x1.921fb54442d18469p+0L, 3.0L, 10.0L, 1e10L, 0x1p63L, 0x1p64L,
      0x1p65L, 1e300L, 1e4000L, Limits::max(), Limits::infinity(),
  };
  // Tangents of round angles (pi/16 ... 7 pi/16): results near multiples of pi/16.
  for (int k = 1; k < 8; ++k) hard.push_back(static_cast<long double>(tanq(M_PIq * k / 16)));
  // 1 - 2^-k and 1 + 2^-k: arctan near pi/4.
  for (int k = 1; k <= 64; ++k) {
    hard.push_back(1 - std::ldexp(1.0L, -k));
    hard.push_back(1 + std::ldexp(1.0L, -k));
  }
  // Every boundary of the reduction, from the series to the table (2^-6), between the table's
  // pieces (2^e (1 + j/16)), from the table to 1/x (2^6), the pieces' centres (where the reduced
  // argument is 0) and the neighbours of them all; and every power of two that the series, the
  // 1/x branch and the tiny and huge ends meet.
  for (int e = -8; e <= 7; ++e)
    for (int j = 0; j < 32; ++j) {
      const long double point = std::ldexp(1 + j / 32.0L, e);
      hard.push_back(point);
      hard.push_back(std::nextafter(point, 0.0L));
      hard.push_back(std::nextafter(point, Limits::infinity()));
    }
  for (int e = Limits::min_exponent - 65; e < Limits::max_exponent; e += 7) {
    const long double point = std::ldexp(1.0L, e);
    hard.push_back(point);
    hard.push_back(std::nextafter(point, 0.0L));
    hard.push_back(std::nextafter(point, Limits::infinity()));
  }
  // The quotients the eclipse model takes the arctangent of: the half chord over the distances
  // from both centres to the chord, for small, equal and large bodies across the partial overlap.
  for (const long double rp : {0.0707L, 0.3L, 0.999L, 1.0L, 1.001L, 2.0L, 30.0L}) {
    const long double inner = std::fabs(1 - rp), outer = 1 + rp;
    for (int i = 1; i < 400; ++i) {
      const long double d = inner + (outer - inner) * i / 400;
      const long double rp2 = rp * rp;
      const long double c = (d * d + 1 - rp2) / (2 * d);
      const long double h = std::sqrt(std::fmax(0.0L, 1 - c * c));
      const long double bodyRoot = std::sqrt(std::fmax(0.0L, rp2 - h * h));
      const long double diskRoot = std::sqrt(std::fmax(0.0L, 1 - h * h));
      if (bodyRoot > 0) hard.push_back(h / bodyRoot);
      if (diskRoot > 0) hard.push_back(h / diskRoot);
    }
  }
  ArgumentCheck check;
  for (const long double x : hard) check.Check(x);
  check.Report("hard arguments");
}

TEST(Arctangent, RandomArgumentsAreWithinOneUnitInTheLastPlace) {
  std::mt19937_64 random(20240501);
  ArgumentCheck check;
  // A random 64-bit significand with its leading bit set, 1 <= s < 2.
  auto significand = [&] { return 1 + static_cast<long double>(random() >> 1) * 0x1p-63L; };
  // The whole exponent range, subnormals included.
  for (int i = 0; i < 100000; ++i) {
    const int e = static_cast<int>(random() % (Limits::max_exponent - Limits::min_exponent + 65)) +
                  Limits::min_exponent - 65;
    check.Check(std::ldexp(significand(), e));
  }
  // Densely where the result is neither the argument nor pi/2.
  for (int i = 0; i < 500000; ++i) {
    const int e = static_cast<int>(random() % 81) - 40;
    check.Check(std::ldexp(significand(), e));
  }
  check.Report("random arguments");
}

}  // namespace
