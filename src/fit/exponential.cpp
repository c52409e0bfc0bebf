// The exponential: x = k ln 2 + r with |r| <= ln 2 / 2, e^r from its Taylor series, then the exact
// scaling by 2^k.
#include "exponential.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
constexpr long double kRoundingShift = 0x1.8p63L;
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
  // k = the nearest integer to x / ln 2, |k| <= 16447 < 2^15: adding 1.5 * 2^63 leaves a unit of 1
  // in the last place, so the sum is rounded to an integer and its low significand bits hold
  // 2^62 + 2^63 + k (x86-64 stores the 64-bit significand first). Rounding this way, and reading
  // k from the bits, avoids the x87 control-word switches of floor and of a conversion to int.
  const long double shifted = x * kInverseLn2 + kRoundingShift;
  const long double k = shifted - kRoundingShift;
  std::uint64_t significand = 0;
  std::memcpy(&significand, &shifted, sizeof significand);
  const int exponent = static_cast<int>(static_cast<std::int64_t>(significand - 0xc000000000000000ULL));
  // x - k kLn2High is exact: k kLn2High is exact, and for k != 0 it lies within a factor of two of
  // x, so the difference is representable (Sterbenz). The low part of ln 2 stays apart as rLow.
  const long double rHigh = x - k * kLn2High;
  const long double rLow = -(k * kLn2Low);
  const long double r = rHigh + rLow;
  // e^r - 1 = r + r^2 (1/2 + r/6 + ...): the tail is below 0.07, so its rounding errors are far
  // below one unit of the result; the leading r is taken from the exact rHigh and the small rLow.
  // The polynomial 1/2 + r/6 + ... + r^16/18! as two Horner chains in r^2 (even and odd terms), which
  // run side by side.
  const long double r2 = r * r;
  long double even = kTaylor[16], odd = kTaylor[15];
  for (int n = 14; n >= 0; n -= 2) {
    even = even * r2 + kTaylor[n];
    if (n >= 1) odd = odd * r2 + kTaylor[n - 1];
  }
  const long double tail = r2 * (even + r * odd);
  const long double expm1 = rHigh + (rLow + tail);
  // 2^k scaling is exact for a normal result; std::ldexp rounds once into the subnormal range.
  return std::ldexp(1 + expm1, exponent);
}
