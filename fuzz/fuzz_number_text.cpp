// Fuzzes the number parsers and number texts against the C library's conversions:
// - ParseReal accepts a text exactly when strtold reads all of it as a finite decimal number after
//   leading blanks (no hexadecimal, infinity or NaN spellings, no other leading white space), with
//   the same value; a refusal names a position inside the text or just after it.
// - ParseInteger accepts exactly the decimal or "$"-hexadecimal texts inside the 32-bit range,
//   with strtoll's value.
// - FixedText and IntegerText equal snprintf's "%*.*Lf" and "%*lld" for every width and number of
//   decimals (a NaN without its sign), and never overrun, however wide the field.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "number_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckParseReal(const std::string& text) {
  long double value = 0;
  const int position = ParseReal(text, value);
  Check(position >= 0 && position <= static_cast<int>(text.size()) + 1);

  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  const std::string rest = text.substr(start);
  bool expected = !rest.empty() && !std::isspace(static_cast<unsigned char>(rest[0])) &&
                  rest.find_first_of("xXiInNpP") == std::string::npos && rest.find('\0') == std::string::npos;
  long double cValue = 0;
  if (expected) {
    char* end = nullptr;
    cValue = std::strtold(rest.c_str(), &end);
    expected = end == rest.c_str() + rest.size() && std::isfinite(cValue);
  }
  Check((position == 0) == expected);
  if (expected) Check(std::memcmp(&value, &cValue, 10) == 0 || value == cValue);
}

void CheckParseInteger(const std::string& text) {
  std::int32_t value = 0;
  const int position = ParseInteger(text, value);
  Check(position >= 0 && position <= static_cast<int>(text.size()) + 1);

  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string digits = text.substr(i);
  std::string sign;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) sign = digits.substr(0, 1), digits.erase(0, 1);
  const bool hex = !digits.empty() && digits[0] == '$';
  if (hex) digits.erase(0, 1);
  bool expected = !digits.empty();
  for (char c : digits)
    expected = expected && (hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '9');
  long long cValue = 0;
  if (expected) {
    errno = 0;
    const std::string number = sign + digits;
    cValue = std::strtoll(number.c_str(), nullptr, hex ? 16 : 10);
    expected = errno == 0 && cValue >= INT32_MIN && cValue <= INT32_MAX;
  }
  Check((position == 0) == expected);
  if (expected) Check(value == cValue);
}

std::string CText(const char* format, int width, int decimals, long double x) {
  const int n = std::snprintf(nullptr, 0, format, width, decimals, x);
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), format, width, decimals, x);
  s.resize(static_cast<std::size_t>(n));
  return s;
}

void CheckFixedText(long double x, int width, int decimals) {
  const std::string text = FixedText(x, width, decimals);
  // A negative width is no field at all (not printf's left alignment), negative decimals are none.
  const std::string expected = CText("%*.*Lf", width < 0 ? 0 : width, decimals < 0 ? 0 : decimals,
                                     std::isnan(x) ? std::fabs(x) : x);
  Check(text == expected);
}

void CheckIntegerText(long long k, int width) {
  const std::string text = IntegerText(k, width);
  std::string expected;
  const int n = std::snprintf(nullptr, 0, "%*lld", width < 0 ? 0 : width, k);
  expected.assign(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(expected.data(), expected.size(), "%*lld", width < 0 ? 0 : width, k);
  expected.resize(static_cast<std::size_t>(n));
  Check(text == expected);
}

template <typename T>
T Take(const std::uint8_t*& data, std::size_t& size) {
  T value{};
  const std::size_t n = size < sizeof value ? size : sizeof value;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckParseReal(text);
  CheckParseInteger(text);

  // The same bytes as a number and a field: any bit pattern of an extended real, widths and
  // decimals mostly small (cheap) and now and then far beyond any buffer.
  const std::uint8_t* p = data;
  std::size_t left = size;
  long double x = 0;
  const std::size_t bytes = left < 10 ? left : 10;
  std::memcpy(&x, p, bytes);
  p += bytes;
  left -= bytes;
  const std::uint16_t widthBits = Take<std::uint16_t>(p, left);
  const std::uint8_t decimalBits = Take<std::uint8_t>(p, left);
  int width = static_cast<std::int16_t>(widthBits) % 400;
  if ((widthBits & 0x8000) != 0 && (widthBits & 0x4000) != 0) width = 20000 + (widthBits & 0x3FFF);
  const int decimals = static_cast<std::int8_t>(decimalBits) % 80;
  CheckFixedText(x, width, decimals);
  long long k = 0;
  std::memcpy(&k, &x, sizeof k);
  CheckIntegerText(k, width);
  return 0;
}
