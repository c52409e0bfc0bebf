// The exponential: x = k ln 2 + r with |r| <= ln 2 / 2, e^r from its Taylor series, then the exact
// scaling by 2^k.
#include "exponential.h"

#include <cmath>
#include <limits>

namespace {

constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
constexpr long double kInverseLn2 = 0xb.8aa3b295c17f0bcp-3L;
// ln 2 split so that k * kLn2High is exact for every |k| < 2^15 (kLn2High has 44 significant bits;
// the same split as in the natural logarithm), and kLn2Low carries the next 64 bits.
constexpr long double kLn2High = 0xb.17217f7d1cfp-4L;
constexpr long double kLn2Low = 0xf.35793c7673007e6p-53L;
// Beyond these e^x is not finite / below half the smallest subnormal for certain.
constexpr long double kOverflow = 11357.0L;
constexpr long double kUnderflow = -11400.0L;
// 1/n! for n = 2..18: with |r| <= 0.3466 the first term left out, r^19/19!, is below 2^-78 of e^r.
constexpr long double kTaylor[17] = {
    1.0L / 2,
    1.0L / 6,
    1.0L / 24,
    1.0L / 120,
    1.0L / 720,
    1.0L / 5040,
    1.0L / 40320,
    1.0L / 362880,
    1.0L / 3628800,
    1.0L / 39916800,
    1.0L / 479001600,
    1.0L / 6227020800,
    1.0L / 87178291200,
    1.0L / 1307674368000,
    1.0L / 20922789888000,
    1.0L / 355687428096000,
    1.0L / 6402373705728000};

}  // namespace

long double Exponential(long double x) {
  if (std::isnan(x)) return x;
  if (x > kOverflow) return kInfinity;
  if (x < kUnderflow) return 0;
  // k = the nearest integer to x / ln 2 (floor is exact); |k| <= 16447 < 2^15.
  const long double k = std::floor(x * kInverseLn2 + 0.5L);
  // x - k kLn2High is exact: k kLn2High is exact, and for k != 0 it lies within a factor of two of
  // x, so the difference is representable (Sterbenz). The low part of ln 2 stays apart as rLow.
  const long double rHigh = x - k * kLn2High;
  const long double rLow = -(k * kLn2Low);
  const long double r = rHigh + rLow;
  // e^r - 1 = r + r^2 (1/2 + r/6 + ...): the tail is below 0.07, so its rounding errors are far
  // below one unit of the result; the leading r is taken from the exact rHigh and the small rLow.
  long double tail = kTaylor[16];
  for (int n = 15; n >= 0; --n) tail = tail * r + kTaylor[n];
  tail *= r * r;
  const long double expm1 = rHigh + (rLow + tail);
  // 2^k scaling is exact for a normal result; std::ldexp rounds once into the subnormal range.
  return std::ldexp(1 + expm1, static_cast<int>(k));
}
