// Values with their spreads and UT clock texts: exact decimal rounding against glibc's printf,
// which converts the binary value exactly and rounds ties to even, and tables of ties and carries.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <random>
#include <string>

#include "spread_text.h"

namespace {

std::string Printf(long double x, int decimals) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, x);
  std::string s(buffer);
  if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

TEST(DecimalText, AgreesWithPrintfOnRandomValuesAndDecimals) {
  std::setlocale(LC_NUMERIC, "C");
  std::mt19937_64 random(20270103);
  for (int i = 0; i < 20000; ++i) {
    // Significands of all 64 bits, exponents from 2^-40 to 2^60, both signs.
    const std::uint64_t bits = random() | (1ULL << 63);
    const int exponent = static_cast<int>(random() % 101) - 40 - 64;
    long double x = static_cast<long double>(bits);
    for (int e = 0; e < -exponent; ++e) x /= 2;  // exact
    if (random() & 1) x = -x;
    const int decimals = static_cast<int>(random() % 20);
    ASSERT_EQ(DecimalText(x, decimals), Printf(x, decimals)) << "decimals " << decimals;
  }
}

TEST(DecimalText, TiesGoToEvenAndDecimalLookalikesAreNotTies) {
  const struct {
    long double x;
    int decimals;
    const char* text;
  } cases[] = {
      {0.125L, 2, "0.12"},  {0.375L, 2, "0.38"}, {2.5L, 0, "2"},     {3.5L, 0, "4"},
      {-2.5L, 0, "-2"},     {-0.004L, 2, "0.00"},   {0.5L, 0, "0"},     {1.5L, 0, "2"},
      // The long doubles of 1.005, 1.015 and 2.675 lie a little below, that of 0.045 a little above:
      // no ties. For 0.015, 0.025, 0.045 and 0.095 the product with 100 rounds to an exact half, so
      // that rounding the product to even goes the wrong way.
      {1.005L, 2, "1.00"},  {1.015L, 2, "1.01"}, {2.675L, 2, "2.67"}, {0.045L, 2, "0.05"},
      {0.015L, 2, "0.01"},  {0.025L, 2, "0.03"}, {0.095L, 2, "0.09"},
      // Negative decimals: multiples of ten and a hundred, ties to even.
      {125, -1, "120"},     {135, -1, "140"},    {12345, -2, "12300"}, {12350, -2, "12400"},
      {12250, -2, "12200"}, {49, -2, "0"},       {-51, -2, "-100"},
      {2459500.123456789L, 6, "2459500.123457"}, {12340.01234L, 4, "12340.0123"}};
  for (const auto& c : cases) EXPECT_EQ(DecimalText(c.x, c.decimals), c.text) << c.text;
}

TEST(SpreadDecimals, TwoSignificantDigitsOfTheRoundedSpread) {
  const struct {
    long double spread;
    int decimals;
  } cases[] = {{0.0044L, 4}, {0.0996L, 2}, {0.1L, 2},  {0.099L, 3}, {12, 0},   {120, -1},
               {9.96L, 0},   {9.94L, 1},   {1, 1},     {99.5L, -1}, {0.00001L, 6}, {1e-12L, 13}};
  for (const auto& c : cases) EXPECT_EQ(SpreadDecimals(c.spread, 7), c.decimals) << double(c.spread);
  EXPECT_EQ(SpreadDecimals(0, 7), 7);
  EXPECT_EQ(SpreadDecimals(-1, 3), 3);
  EXPECT_EQ(SpreadDecimals(__builtin_nanl(""), 5), 5);
}

TEST(ValueWithSpread, ValueAndSpreadAtTheSpreadsDecimals) {
  const ValueSpreadText t = ValueWithSpread(12340.01234L, 0.0044L, 1);
  EXPECT_EQ(t.value, "12340.0123");
  EXPECT_EQ(t.spread, "0.0044");
  EXPECT_EQ(ValueWithSpreadText(12340.01234L, 0.0044L, 1), "12340.0123 \xC2\xB1 0.0044");
  EXPECT_EQ(ValueWithSpreadText(2.75L, 0.0996L, 1, " +- "), "2.75 +- 0.10");
  EXPECT_EQ(ValueWithSpreadText(12345.6L, 123, 1, "/"), "12350/120");
  EXPECT_EQ(ValueWithSpreadText(2.75L, 0, 3, "/"), "2.750/0.000");  // no spread: the fallback
}

TEST(ClockText, RoundsBeforeCarryingIntoMinutesHoursAndDays) {
  const struct {
    long double seconds;
    int decimals;
    const char* text;
  } cases[] = {{12310.04L, 4, "03:25:10.0400"},
               {0, 0, "00:00:00"},
               {59.5L, 0, "00:01:00"},   // tie to even: 60 s
               {58.5L, 0, "00:00:58"},   // tie to even: 58 s
               {3599.5L, 0, "01:00:00"},
               {86399.99996L, 4, "00:00:00.0000"},  // rounds to the next midnight
               {86399.99994L, 4, "23:59:59.9999"},
               {-1, 0, "23:59:59"},
               {86400 + 3723.25L, 2, "01:02:03.25"},
               {45296.7891L, 3, "12:34:56.789"}};
  for (const auto& c : cases) EXPECT_EQ(ClockText(c.seconds, c.decimals), c.text) << c.text;
  EXPECT_EQ(ClockTextForSpread(12340.01234L, 0.0044L, 1), "03:25:40.0123");
  EXPECT_EQ(ClockTextForSpread(12340.01234L, 25, 1), "03:25:40");  // never coarser than seconds
}

}  // namespace
