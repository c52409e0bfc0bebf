// Exact decimal rounding of long doubles, values with their spreads and UT clock texts.
#include "spread_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "number_text.h"

namespace {

using U128 = unsigned __int128;

constexpr int kMinDecimals = -18;
constexpr int kMaxDecimals = 19;

U128 TenTo(int n) {
  U128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Rounds the quotient num / den (den > 0) to the nearest integer, halves to even.
U128 RoundedQuotient(U128 num, U128 den) {
  const U128 q = num / den;
  const U128 r = num % den;
  const U128 twice = r * 2;  // r < den <= 2^127, so 2 r < 2^128
  if (twice > den || (twice == den && (q & 1) != 0)) return q + 1;
  return q;
}

// |x| * 10^n rounded to an integer, halves to even, for finite |x| < 2^63 and n in kMinDecimals ..
// kMaxDecimals. x = M 2^-s with the 64-bit integer significand M.
U128 ScaledMagnitude(long double x, int n) {
  x = std::fabs(x);
  if (x == 0) return 0;
  int exponent = 0;
  const long double fraction = std::frexp(x, &exponent);  // x = fraction 2^exponent, exact
  const std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const int s = 64 - exponent;  // x = m 2^-s, s >= 1 because x < 2^63
  if (n >= 0) {
    const U128 product = static_cast<U128>(m) * TenTo(n);  // < 2^64 10^19 < 2^128
    if (s >= 128) return 0;  // x < 2^-64, so x 10^19 < 1/2
    const U128 den = static_cast<U128>(1) << s;
    return RoundedQuotient(product, den);
  }
  if (s > 64) return 0;  // x < 1, x 10^n <= 0.1
  const U128 den = TenTo(-n) << s;  // 10^18 2^64 < 2^128
  return RoundedQuotient(m, den);
}

std::string Digits(U128 value) {
  if (value == 0) return "0";
  char buffer[48];
  int length = 0;
  while (value != 0) {
    buffer[length++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  std::string out;
  for (int i = length - 1; i >= 0; --i) out += buffer[i];
  return out;
}

// Integer text of the scaled magnitude with the point placed `decimals` digits from the right.
std::string PlacePoint(U128 scaled, int decimals) {
  std::string digits = Digits(scaled);
  if (decimals <= 0) {
    if (scaled != 0) digits.append(static_cast<std::size_t>(-decimals), '0');
    return digits;
  }
  const std::size_t d = static_cast<std::size_t>(decimals);
  if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
  digits.insert(digits.size() - d, ".");
  return digits;
}

int Clamp(int n, int lo, int hi) { return n < lo ? lo : (n > hi ? hi : n); }

}  // namespace

std::string DecimalText(long double x, int decimals) {
  decimals = Clamp(decimals, kMinDecimals, kMaxDecimals);
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (!(std::fabs(x) < 0x1p63L)) return FixedText(x, 0, decimals < 0 ? 0 : decimals);
  const U128 scaled = ScaledMagnitude(x, decimals);
  const std::string text = PlacePoint(scaled, decimals);
  return (x < 0 && scaled != 0) ? "-" + text : text;
}

int SpreadDecimals(long double spread, int fallback) {
  if (!(spread > 0) || !std::isfinite(spread) || !(spread < 0x1p63L)) return fallback;
  int n = Clamp(1 - DecimalExponent(spread), kMinDecimals, kMaxDecimals);
  // DecimalExponent can be one off next to a power of ten, and rounding can carry into a third
  // digit (9.96 -> 10.0): move until the rounded spread has two digits.
  for (int guard = 0; guard < 4; ++guard) {
    const U128 q = ScaledMagnitude(spread, n);
    if (q >= 100 && n > kMinDecimals) {
      --n;
    } else if (q < 10 && n < kMaxDecimals) {
      ++n;
    } else {
      break;
    }
  }
  return n;
}

ValueSpreadText ValueWithSpread(long double value, long double spread, int fallbackDecimals) {
  ValueSpreadText out;
  out.decimals = SpreadDecimals(spread, fallbackDecimals);
  out.value = DecimalText(value, out.decimals);
  out.spread = DecimalText(spread, out.decimals);
  return out;
}

std::string ValueWithSpreadText(long double value, long double spread, int fallbackDecimals,
                                const std::string& separator) {
  const ValueSpreadText t = ValueWithSpread(value, spread, fallbackDecimals);
  return t.value + separator + t.spread;
}

std::string ClockText(long double secondsOfDay, int decimals) {
  decimals = Clamp(decimals, 0, kMaxDecimals);
  if (std::isnan(secondsOfDay)) return "nan";
  if (std::isinf(secondsOfDay)) return secondsOfDay > 0 ? "inf" : "-inf";
  // Whole days are taken off first (exactly: a multiple of 86400 s below 2^63 s), so that the
  // rounding below works on less than a day.
  long double days = std::floor(secondsOfDay / 86400);
  long double rest = secondsOfDay - days * 86400;  // may round; it is the value that is printed
  if (rest < 0) rest += 86400;
  if (!(rest < 86400)) rest -= 86400;
  if (!(rest >= 0 && rest < 86400)) rest = 0;
  const U128 unit = TenTo(decimals);
  U128 scaled = ScaledMagnitude(rest, decimals);
  const U128 day = 86400 * unit;
  if (scaled >= day) scaled -= day;
  const U128 whole = scaled / unit;
  const U128 fraction = scaled % unit;
  const int h = static_cast<int>(whole / 3600);
  const int m = static_cast<int>(whole / 60 % 60);
  const int s = static_cast<int>(whole % 60);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, m, s);
  std::string out(buffer);
  if (decimals > 0) {
    std::string f = Digits(fraction);
    f.insert(0, static_cast<std::size_t>(decimals) - f.size(), '0');
    out += "." + f;
  }
  return out;
}

std::string ClockTextForSpread(long double secondsOfDay, long double spreadSeconds, int fallbackDecimals) {
  int decimals = SpreadDecimals(spreadSeconds, fallbackDecimals);
  if (decimals < 0) decimals = 0;
  return ClockText(secondsOfDay, decimals);
}
