// Exponential against two independent references: libquadmath's 113-bit expq over the whole range
// where the result is normal, and a table of values printed by Debian's bc -l, measured in units in
// the last place of long double at the exact value.
//
// expq is accurate to about one unit of its 113-bit significand (2^-49 of a long double's unit), so
// an error measured against it is the true error far below the resolution the bound needs.
#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>

#include "exponential.h"

namespace {

using Limits = std::numeric_limits<long double>;

// |a - exact| in units in the last place of long double at the exact value (normal range).
long double UlpError(long double a, __float128 exact) {
  int exponent = 0;
  frexpq(exact, &exponent);  // exact = m 2^exponent, 0.5 <= m < 1: the unit is 2^(exponent - 64)
  return static_cast<long double>(fabsq(static_cast<__float128>(a) - exact) / ldexpq(1, exponent - 64));
}

struct ErrorSummary {
  long double worst = 0;
  long double worstArgument = 0;
  void Record(long double x) {
    const long double error = UlpError(Exponential(x), expq(static_cast<__float128>(x)));
    if (!(error <= worst)) {
      worst = error;
      worstArgument = x;
    }
  }
};

}  // namespace

TEST(Exponential, WithinOneUlpOfTheQuadPrecisionExponentialWhereTheResultIsNormal) {
  std::mt19937_64 engine(20270103);
  ErrorSummary summary;
  // The normal range: ln of the smallest normal (-11355.14) to ln of the largest finite (11356.52).
  std::uniform_real_distribution<long double> whole(-11355.0L, 11356.5L);
  for (int i = 0; i < 300000; ++i) summary.Record(whole(engine));
  // The range a likelihood or a magnitude uses, densely.
  std::uniform_real_distribution<long double> moderate(-50.0L, 50.0L);
  for (int i = 0; i < 300000; ++i) summary.Record(moderate(engine));
  // Small arguments, where e^x - 1 carries the information: |x| = 2^-70 .. 2^-1.
  for (int exponent = -70; exponent < 0; ++exponent)
    for (int i = 0; i < 200; ++i) {
      const long double x = std::ldexp(static_cast<long double>(engine() | (std::uint64_t{1} << 63)),
                                       exponent - 64);
      summary.Record(x);
      summary.Record(-x);
    }
  // Around the reduction's boundaries (k + 1/2) ln 2, where the reduced argument is largest.
  std::uniform_int_distribution<int> around(-4000, 4000);
  for (int k = -16000; k <= 16000; k += 97)
    for (int i = 0; i < 20; ++i) {
      const long double x = (k + 0.5L) * 0.693147180559945309417L * (1 + around(engine) * 0x1p-62L);
      if (x > -11355.0L && x < 11356.5L) summary.Record(x);
    }
  // Near the ends of the normal range.
  for (int i = 0; i < 2000; ++i) {
    summary.Record(11356.52L - i * 1e-4L);
    summary.Record(-11355.13L + i * 1e-4L);
  }
  EXPECT_LE(summary.worst, 1.0L) << "worst at x = " << static_cast<double>(summary.worstArgument);
  std::printf("Exponential: largest error %.3Lf ulp (at x = %.6Lg)\n", summary.worst,
              summary.worstArgument);
}

// Values printed by Debian's bc 1.07.1, `echo "scale=120; e(x)" | bc -l` (scale=400 for -700.25),
// rounded to 30 significant digits: 10^-30 relative, far below a unit of long double (5.4e-20).
TEST(Exponential, AgreesWithBcToOneUlp) {
  struct Case {
    long double x;
    __float128 exact;
  };
  const Case cases[] = {
      {1.0L, 2.71828182845904523536028747135e+0Q},
      {-1.0L, 3.67879441171442321595523770161e-1Q},
      {0.5L, 1.64872127070012814684865078781e+0Q},
      {-0.25L, 7.78800783071404868245170266978e-1Q},
      {10.0L, 2.20264657948067165169579006453e+4Q},
      {-10.0L, 4.53999297624848515355915155606e-5Q},
      {25.5L, 1.18716009132169650965201023040e+11Q},
      {-25.5L, 8.42346375446864740587646526288e-12Q},
      {100.0L, 2.68811714181613544841262555158e+43Q},
      {-100.0L, 3.72007597602083596295969580386e-44Q},
      {700.25L, 1.30229973669917839353354223862e+304Q},
      {-700.25L, 7.67872381311087221164988744438e-305Q},
  };
  for (const Case& c : cases)
    EXPECT_LE(UlpError(Exponential(c.x), c.exact), 1.0L) << "x = " << static_cast<double>(c.x);
  // Arguments that are not exact in binary: bc was given the decimal text, so the reference is
  // e^(decimal) and the argument's own rounding (at most half a unit of x) is allowed for:
  // d e^x = e^x dx, i.e. |x| * 2^-64 relative.
  const struct {
    long double x;
    __float128 exact;
  } decimal[] = {
      {0.001L, 1.00100050016670834166805575399e+0Q},
      {-0.00001L, 9.99990000049999833333749999167e-1Q},
  };
  for (const auto& c : decimal)
    EXPECT_LE(UlpError(Exponential(c.x), c.exact), 1.5L) << "x = " << static_cast<double>(c.x);
}

TEST(Exponential, ExactAndSpecialValues) {
  EXPECT_EQ(Exponential(0.0L), 1.0L);
  EXPECT_EQ(Exponential(-0.0L), 1.0L);
  EXPECT_EQ(Exponential(0x1p-80L), 1.0L);
  EXPECT_EQ(Exponential(-Limits::infinity()), 0.0L);
  EXPECT_EQ(Exponential(Limits::infinity()), Limits::infinity());
  EXPECT_EQ(Exponential(11357.0L), Limits::infinity());
  EXPECT_EQ(Exponential(-11400.0L), 0.0L);
  EXPECT_TRUE(std::isnan(Exponential(Limits::quiet_NaN())));
  // Through the subnormal range: e^-11390 = 2^-16432.6, rounded once to a multiple of 2^-16445.
  const long double subnormal = Exponential(-11390.0L);
  EXPECT_GT(subnormal, 0.0L);
  EXPECT_LT(subnormal, Limits::min());
  const __float128 exact = expq(-11390.0Q);
  EXPECT_LE(fabsq(static_cast<__float128>(subnormal) - exact), ldexpq(1, -16445));
}
