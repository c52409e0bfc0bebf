// NaturalLog against libquadmath's logq (113-bit), in units in the last place of long double, over
// the whole range of long double, and the polar-method normal deviates built on it: their exact
// construction on a scripted uniform sequence and their distribution on a seeded source.
#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "long_double_assertions.h"
#include "noise_statistics.h"
#include "noise_test_support.h"

namespace {

// |a - exact| in units in the last place of long double at the exact value.
long double UlpError(long double a, __float128 exact) {
  int exponent = 0;
  std::frexp(std::fabs(static_cast<long double>(exact)), &exponent);
  const __float128 difference = fabsq(static_cast<__float128>(a) - exact);
  return static_cast<long double>(difference) / std::ldexp(1.0L, exponent - 64);
}

struct ErrorSummary {
  long double worst = 0;
  long double worstArgument = 0;
};

void Record(ErrorSummary& summary, long double x) {
  const long double error = UlpError(NaturalLog(x), logq(static_cast<__float128>(x)));
  if (!(error <= summary.worst)) {
    summary.worst = error;
    summary.worstArgument = x;
  }
}

// x = mantissa * 2^(exponent - 63) with a random 64-bit mantissa whose top bit is set.
long double RandomLongDouble(std::mt19937_64& engine, int exponent) {
  const std::uint64_t mantissa = engine() | (std::uint64_t{1} << 63);
  return std::ldexp(static_cast<long double>(mantissa), exponent - 63);
}

}  // namespace

TEST(NaturalLog, WithinOneUlpOfTheQuadPrecisionLogarithmOverTheWholeRange) {
  std::mt19937_64 engine(20240521);
  ErrorSummary summary;
  // Every binary exponent of the normal range, several mantissas each.
  for (int exponent = -16382; exponent <= 16383; ++exponent)
    for (int i = 0; i < 4; ++i) Record(summary, RandomLongDouble(engine, exponent));
  // Where the result is smallest and cancellation would show: around 1, and around the reduction's
  // boundaries sqrt(2) / 2 and sqrt(2).
  for (int i = 1; i <= 4000; ++i) {
    Record(summary, 1 + i * 0x1p-63L);
    Record(summary, 1 - i * 0x1p-64L);
    Record(summary, 1 + i * 0x1p-20L);
    Record(summary, 1 - i * 0x1p-21L);
  }
  std::uniform_int_distribution<int> around(-3000, 3000);
  for (long double boundary : {0.70710678118654752440L, 1.41421356237309504880L})
    for (int i = 0; i < 2000; ++i) Record(summary, boundary * (1 + around(engine) * 0x1p-62L));
  std::uniform_int_distribution<int> moderate(-64, 64);
  for (int i = 0; i < 200000; ++i) Record(summary, RandomLongDouble(engine, moderate(engine)));
  // Subnormals: 1..64 significant bits.
  for (int shift = 0; shift < 64; ++shift) {
    Record(summary, std::ldexp(1.0L, -16445 + shift));
    Record(summary, std::ldexp(static_cast<long double>(engine() >> (63 - shift)), -16445));
  }
  Record(summary, std::numeric_limits<long double>::max());
  Record(summary, std::numeric_limits<long double>::min());
  EXPECT_LE(summary.worst, 1.0L) << "worst at x = " << static_cast<double>(summary.worstArgument);
  std::printf("NaturalLog: largest error %.3Lf ulp\n", summary.worst);
}

TEST(NaturalLog, ExactAndSpecialValues) {
  EXPECT_EQ(NaturalLog(1.0L), 0.0L);
  EXPECT_FALSE(std::signbit(NaturalLog(1.0L)));
  EXPECT_EQ(NaturalLog(0.0L), -std::numeric_limits<long double>::infinity());
  EXPECT_EQ(NaturalLog(-0.0L), -std::numeric_limits<long double>::infinity());
  EXPECT_EQ(NaturalLog(std::numeric_limits<long double>::infinity()),
            std::numeric_limits<long double>::infinity());
  EXPECT_TRUE(std::isnan(NaturalLog(-1.0L)));
  EXPECT_TRUE(std::isnan(NaturalLog(-std::numeric_limits<long double>::infinity())));
  EXPECT_TRUE(std::isnan(NaturalLog(std::numeric_limits<long double>::quiet_NaN())));
}

TEST(NormalDeviates, PolarMethodOnAScriptedUniformSequence) {
  // Pairs (u, v) = (2U - 1, 2U' - 1): (0.9, 0.9) lies outside the unit circle, (0, 0) is its centre,
  // both rejected; (0.5, 0.2) gives two deviates; (-0.8, 0) the next two.
  const std::vector<long double> uniforms = {0.95L, 0.95L, 0.5L, 0.5L, 0.75L, 0.6L, 0.1L, 0.5L};
  std::size_t used = 0;
  NormalDeviates deviates([&] { return uniforms.at(used++); });
  auto expected = [](long double u, long double v, long double component) {
    const __float128 s = static_cast<__float128>(u) * u + static_cast<__float128>(v) * v;
    return static_cast<long double>(component * sqrtq(-2 * logq(s) / s));
  };
  const long double first = deviates.Next();
  EXPECT_EQ(used, 6u);
  EXPECT_TRUE(NearRelative(first, expected(0.5L, 0.2L, 0.5L), 1e-18L));
  EXPECT_TRUE(NearRelative(deviates.Next(), expected(0.5L, 0.2L, 0.2L), 1e-18L));
  EXPECT_EQ(used, 6u);
  EXPECT_TRUE(NearRelative(deviates.Next(), expected(-0.8L, 0, -0.8L), 1e-18L));
  EXPECT_EQ(deviates.Next(), 0.0L);
  EXPECT_EQ(used, 8u);
}

TEST(NormalDeviates, ABrokenSourceGivesNaNInsteadOfHanging) {
  NormalDeviates deviates([] { return 0.5L; });
  EXPECT_TRUE(std::isnan(deviates.Next()));
}

// 200,000 deviates from a seeded source. The bounds are six standard errors of each statistic under
// the normal distribution (mean 1/sqrt(n), variance sqrt(2/n), skewness sqrt(6/n), excess kurtosis
// sqrt(24/n)), and for the largest distance between the empirical and the normal distribution
// function Kolmogorov's bound at a level of 1e-6, sqrt(ln(2 / 1e-6) / (2n)).
TEST(NormalDeviates, MomentsAndDistributionOfASeededSample) {
  const int n = 200000;
  NormalDeviates deviates(MersenneUniform(7));
  std::vector<long double> z(n);
  for (long double& x : z) x = deviates.Next();
  long double m1 = 0, m2 = 0, m3 = 0, m4 = 0;
  for (long double x : z) {
    m1 += x;
    m2 += x * x;
    m3 += x * x * x;
    m4 += x * x * x * x;
  }
  m1 /= n;
  m2 /= n;
  m3 /= n;
  m4 /= n;
  const long double rootN = std::sqrt(static_cast<long double>(n));
  EXPECT_TRUE(Near(m1, 0, 6 / rootN));
  EXPECT_TRUE(Near(m2, 1, 6 * std::sqrt(2.0L) / rootN));
  EXPECT_TRUE(Near(m3, 0, 6 * std::sqrt(6.0L) / rootN));
  EXPECT_TRUE(Near(m4 - 3, 0, 6 * std::sqrt(24.0L) / rootN));

  std::sort(z.begin(), z.end());
  long double largest = 0;
  for (int i = 0; i < n; ++i) {
    const long double cdf = 0.5L * std::erfc(-z[i] / std::sqrt(2.0L));
    largest = std::max({largest, std::fabs(cdf - static_cast<long double>(i) / n),
                        std::fabs(cdf - static_cast<long double>(i + 1) / n)});
  }
  EXPECT_LT(largest, std::sqrt(std::log(2 / 1e-6L) / (2 * n)));
}
