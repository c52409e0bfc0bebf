// The natural logarithm: exact scaling by powers of two, then the atanh series of the mantissa.
#include "natural_log.h"

#include <cmath>
#include <limits>

namespace {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

// 2^(2^i) for i = 0..13: a finite long double is below 2^16384, so dividing by these greedily from the
// largest leaves a mantissa in [1, 2) after at most 14 exact steps.
constexpr long double kBinaryPowers[14] = {0x1p1L,   0x1p2L,    0x1p4L,    0x1p8L,   0x1p16L,
                                           0x1p32L,  0x1p64L,   0x1p128L,  0x1p256L, 0x1p512L,
                                           0x1p1024L, 0x1p2048L, 0x1p4096L, 0x1p8192L};
constexpr long double kSmallestNormal = 0x1p-16382L;
constexpr long double kSqrt2 = 0xb.504f333f9de6484p-3L;
// ln 2 split so that e * kLn2High is exact for every binary exponent e of a long double (|e| < 2^15:
// kLn2High has 44 significant bits), and kLn2Low carries the next 64 bits.
constexpr long double kLn2High = 0xb.17217f7d1cfp-4L;
constexpr long double kLn2Low = 0xf.35793c7673007e6p-53L;
// 2 / (2j + 1) for j = 1..13: ln((1 + s) / (1 - s)) = 2s + s * R(s^2), R(z) = sum_j 2 z^j / (2j + 1).
// With |s| <= (sqrt 2 - 1) / (sqrt 2 + 1) the first term left out is below 2^-70 of the result.
constexpr long double kAtanhCoefficients[13] = {
    2.0L / 3,  2.0L / 5,  2.0L / 7,  2.0L / 9,  2.0L / 11, 2.0L / 13, 2.0L / 15,
    2.0L / 17, 2.0L / 19, 2.0L / 21, 2.0L / 23, 2.0L / 25, 2.0L / 27};

}  // namespace

long double NaturalLog(long double x) {
  if (std::isnan(x) || x < 0) return kNaN;
  if (x == 0) return -kInfinity;
  if (x == kInfinity) return kInfinity;
  // x = m * 2^e with m in [1, 2), by exact scaling.
  long double m = x;
  int e = 0;
  if (m >= 2) {
    for (int i = 13; i >= 0; --i) {
      if (m >= kBinaryPowers[i]) {
        m /= kBinaryPowers[i];
        e += 1 << i;
      }
    }
  } else if (m < 1) {
    if (m < kSmallestNormal) {
      m *= 0x1p64L;
      e -= 64;
    }
    for (int i = 13; i >= 0; --i) {
      if (m * kBinaryPowers[i] < 1) {
        m *= kBinaryPowers[i];
        e -= 1 << i;
      }
    }
    m *= 2;
    e -= 1;
  }
  if (m > kSqrt2) {
    m *= 0.5L;
    e += 1;
  }
  // m = 1 + f with f exact; ln(1 + f) = f - (f^2/2 - s (f^2/2 + R)), s = f / (2 + f): the leading f is
  // exact and the correction small, so the rounding errors stay below one unit in the last place.
  const long double f = m - 1;
  const long double s = f / (2 + f);
  const long double z = s * s;
  long double r = kAtanhCoefficients[12];
  for (int j = 11; j >= 0; --j) r = r * z + kAtanhCoefficients[j];
  r *= z;
  const long double hfsq = 0.5L * f * f;
  const long double k = e;
  return k * kLn2High - ((hfsq - (s * (hfsq + r) + k * kLn2Low)) - f);
}
