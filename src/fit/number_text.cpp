// Locale-independent number parsing and fixed-point formatting.
#include "number_text.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>
#include <utility>

namespace {

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int ParseAnswerReal(const std::string& text, long double& value) {
  std::string copy = text;
  for (char& c : copy)
    if (c == ',') c = '.';
  return ParseReal(copy, value);
}

int ParseReal(const std::string& text, long double& value) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return static_cast<int>(i) + 1;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return static_cast<int>(i) + 1;
  }
  if (i < n) return static_cast<int>(i) + 1;
  value = strtold_l(text.c_str() + start, nullptr, CLocale());
  // A number beyond the range of an extended real is no number either.
  if (!std::isfinite(value)) return static_cast<int>(n) + 1;
  return 0;
}

int ParseInteger(const std::string& text, std::int32_t& value) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < n && text[i] == '$';
  if (hex) ++i;
  const long long limit = negative ? 2147483648LL : 2147483647LL;
  long long magnitude = 0;
  std::size_t digits = 0;
  for (; i < n; ++i, ++digits) {
    const int d = hex ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (d < 0) break;
    magnitude = magnitude * (hex ? 16 : 10) + d;
    if (magnitude > limit) return static_cast<int>(i) + 1;
  }
  if (digits == 0 || i < n) return static_cast<int>(i) + 1;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return 0;
}

bool OverflowsInteger(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  if (text[i] == '+') ++i;
  if (i == text.size() || text.find_first_not_of("0123456789", i) != std::string::npos) return false;
  std::int32_t value = 0;
  return ParseInteger(text, value) != 0;
}

namespace {

// `digits` right-aligned in a field of at least `width` characters.
std::string RightAligned(std::string digits, int width) {
  if (width > 0 && static_cast<std::size_t>(width) > digits.size())
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  return digits;
}

}  // namespace

std::string FixedText(long double x, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  // A NaN is printed without the sign that the arithmetic happened to leave in it.
  if (std::isnan(x)) return RightAligned("nan", width);
  // The field is padded here rather than by printf, so that neither a negative width (left
  // alignment to printf) nor a huge one (beyond printf's int count) can change or break the text.
  char buffer[128];
  const locale_t previous = uselocale(CLocale());
  const int length = std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, x);
  uselocale(previous);
  if (length < 0) throw std::length_error("FixedText: number text too long");
  if (length < static_cast<int>(sizeof buffer)) return RightAligned(std::string(buffer, length), width);
  std::string big(static_cast<std::size_t>(length) + 1, '\0');
  const locale_t again = uselocale(CLocale());
  std::snprintf(big.data(), big.size(), "%.*Lf", decimals, x);
  uselocale(again);
  big.resize(static_cast<std::size_t>(length));
  return RightAligned(std::move(big), width);
}

std::string IntegerText(long long k, int width) {
  char buffer[32];
  const int length = std::snprintf(buffer, sizeof buffer, "%lld", k);
  return RightAligned(std::string(buffer, static_cast<std::size_t>(length)), width);
}

long double RoundHalfEven(long double x) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even throughout.
  return std::nearbyintl(x);
}

namespace {

constexpr int kExactTenExponent = 27;

// 10^0 ... 10^27, exact: each is 2^n 5^n with 5^n < 2^64.
constexpr auto kExactPowersOfTen = [] {
  std::array<long double, kExactTenExponent + 1> powers{};
  powers[0] = 1;
  for (int n = 1; n <= kExactTenExponent; ++n) powers[n] = powers[n - 1] * 10;
  return powers;
}();
constexpr long double kLargestExactPowerOfTen = kExactPowersOfTen[kExactTenExponent];

}  // namespace

long double PowerOfTen(int n) {
  long double power = 1;
  if (n >= 0) {
    for (; n > kExactTenExponent; n -= kExactTenExponent) power *= kLargestExactPowerOfTen;
    return power * kExactPowersOfTen[n];
  }
  for (; n < -kExactTenExponent; n += kExactTenExponent) power /= kLargestExactPowerOfTen;
  return power / kExactPowersOfTen[-n];
}

int DecimalExponent(long double x) {
  // x = m 2^k with 1/2 <= m < 1, so (k - 1) log10(2) <= log10(x) < k log10(2): a first guess
  // within one of the answer, then comparisons with the powers themselves.
  int k = 0;
  std::frexp(x, &k);
  int e = static_cast<int>(std::floor((k - 1) * 0.30102999566398119521L));
  while (PowerOfTen(e) > x) --e;
  while (PowerOfTen(e + 1) <= x) ++e;
  return e;
}
