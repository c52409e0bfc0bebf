// Fixed-point and integer text with their field widths, and rounding halves to even.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "number_text.h"

namespace {

TEST(FixedText, RightAlignedWithTheGivenDecimalsAndNeverCut) {
  const struct {
    long double x;
    int width, decimals;
    const char* text;
  } cases[] = {
      {2.5L, 9, 6, " 2.500000"},
      {-0.5L, 9, 6, "-0.500000"},       // fills the field
      {11.24L, 9, 6, "11.240000"},
      {11.24L, 8, 6, "11.240000"},      // widened, not cut
      {0.25L, 10, 7, " 0.2500000"},
      {507.6L, 10, 1, "     507.6"},
      {137.5L, 5, 2, "137.50"},
      {0.95L, 5, 2, " 0.95"},
      {2.5L, 1, 0, "2"},                // halves to even
      {3.5L, 1, 0, "4"},
      {0, 9, 6, " 0.000000"},
      {12345.0L, 3, 0, "12345"},
  };
  // The values 2.5 and 3.5 are exact in binary, so those rows are true ties: 2.5 prints as 2 and
  // 3.5 as 4. A decimal such as 0.95 is stored rounded and could not test the tie rule.
  for (const auto& c : cases) {
    EXPECT_EQ(FixedText(c.x, c.width, c.decimals), c.text)
        << static_cast<double>(c.x) << " " << c.width << " " << c.decimals;
  }
  // A number longer than any small buffer is written whole.
  const std::string big = FixedText(std::ldexp(1.0L, 700), 0, 2);  // 2^700 = 5.2601...e210
  // A number near 5.26e210 has 211 digits before the point; the point and two decimals add 3.
  EXPECT_EQ(big.size(), 211u + 3u);
  EXPECT_EQ(big.substr(0, 5), "52601");
  EXPECT_EQ(big.substr(big.size() - 3), ".00");
}

TEST(IntegerText, RightAlignedInAtLeastTheWidth) {
  const struct {
    long long k;
    int width;
    const char* text;
  } cases[] = {
      {100, 4, " 100"}, {7, 4, "   7"},   {1000, 4, "1000"}, {12345, 4, "12345"},
      {100, 0, "100"},  {-3, 3, " -3"},   {0, 1, "0"},       {1000, 0, "1000"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntegerText(c.k, c.width), c.text) << c.k << " " << c.width;
  EXPECT_EQ(IntegerText(42), "42");
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const struct {
    long double x, rounded;
  } cases[] = {{0.5L, 0},  {1.5L, 2},  {2.5L, 2},   {-0.5L, 0}, {-1.5L, -2},
               {2.4L, 2},  {2.6L, 3},  {-2.6L, -3}, {7, 7},     {1e20L, 1e20L}};
  // EXPECT_EQ treats -0 and 0 as equal, so the row for -0.5 does not fix the sign of the zero.
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.rounded) << static_cast<double>(c.x);
}

// The correctly rounded 10^n, from the C library's exact decimal conversion.
long double ParsedPowerOfTen(int n) {
  return std::strtold(("1e" + std::to_string(n)).c_str(), nullptr);
}

TEST(PowerOfTen, ExactUpTo27AndCorrectlyRoundedDownTo27Below) {
  // 10^27 = 2^27 * 5^27, and 5^27 still fits a 64-bit mantissa while 5^28 does not, so 27 is the
  // last exact power. The loop's final multiplication makes 10^28, which stays within 128 bits.
  unsigned __int128 exact = 1;
  for (int n = 0; n <= 27; ++n, exact *= 10) {
    EXPECT_EQ(PowerOfTen(n), static_cast<long double>(exact)) << n;
    // Casting back to the integer also catches a reference that was itself rounded on its way to
    // long double.
    EXPECT_EQ(static_cast<unsigned __int128>(PowerOfTen(n)), exact) << n;
    EXPECT_EQ(PowerOfTen(-n), ParsedPowerOfTen(-n)) << -n;
  }
}

TEST(PowerOfTen, StaysCloseOverTheWholeRangeAndOverflowsWhereTenToNDoes) {
  // The range starts at the lowest power of ten that is a normal number; below it, lost mantissa
  // bits would make the relative bound unreachable.
  for (int n = -4931; n <= 4932; n += 13) {
    const long double expected = ParsedPowerOfTen(n);
    EXPECT_LE(std::fabs(PowerOfTen(n) - expected), 1e-17L * expected) << n;
  }
  EXPECT_EQ(PowerOfTen(4933), std::numeric_limits<long double>::infinity());
  // 10^-4952 is less than half the smallest subnormal, about 3.6e-4951, so it rounds to zero.
  EXPECT_EQ(PowerOfTen(-4952), 0.0L);
  EXPECT_GT(PowerOfTen(-4950), 0.0L);
}

TEST(DecimalExponent, CountsTheDigitsByComparison) {
  for (int n = -27; n <= 27; ++n) {
    const long double power = ParsedPowerOfTen(n);
    EXPECT_EQ(DecimalExponent(power), n) << n;
    // The neighbour just below a power must already drop to n - 1, which a rounded logarithm could
    // miss.
    EXPECT_EQ(DecimalExponent(std::nextafter(power, 0.0L)), n - 1) << n;
    EXPECT_EQ(DecimalExponent(power * 9.5L), n) << n;
  }
  EXPECT_EQ(DecimalExponent(0.05L), -2);
  EXPECT_EQ(DecimalExponent(999.9L), 2);
  EXPECT_EQ(DecimalExponent(std::numeric_limits<long double>::max()), 4932);
  EXPECT_EQ(DecimalExponent(std::numeric_limits<long double>::denorm_min()), -4951);
  EXPECT_EQ(DecimalExponent(std::numeric_limits<long double>::min()), -4932);
}

}  // namespace
