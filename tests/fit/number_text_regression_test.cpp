// Number texts for any width and number of decimals: fields from 32 characters up once ran past
// IntegerText's buffer; a negative width must not turn into left alignment; a NaN prints the same
// whatever sign the arithmetic left in it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "number_text.h"

namespace {

TEST(IntegerTextWidth, FieldsOfAnyWidthAreFilledWithBlanks) {
  for (int width : {0, 1, 20, 31, 32, 33, 64, 1000, 100000}) {
    const std::string text = IntegerText(-1234567890123LL, width);
    const std::size_t expected = width > 14 ? static_cast<std::size_t>(width) : 14u;
    ASSERT_EQ(text.size(), expected) << width;
    EXPECT_EQ(text.substr(text.size() - 14), "-1234567890123") << width;
    EXPECT_EQ(text.find_first_not_of(' '), expected - 14) << width;
  }
  EXPECT_EQ(IntegerText(std::numeric_limits<long long>::min(), 21), " -9223372036854775808");
}

TEST(IntegerTextWidth, ANegativeWidthIsNoField) {
  EXPECT_EQ(IntegerText(42, -5), "42");
  EXPECT_EQ(IntegerText(42, std::numeric_limits<int>::min()), "42");
}

TEST(FixedTextWidth, WideFieldsAndManyDecimals) {
  EXPECT_EQ(FixedText(0.5L, 40, 2), std::string(36, ' ') + "0.50");
  EXPECT_EQ(FixedText(-0.5L, 200, 3).size(), 200u);
  const std::string many = FixedText(1, 0, 500);
  ASSERT_EQ(many.size(), 502u);
  EXPECT_EQ(many, "1." + std::string(500, '0'));
  // The largest extended real has 4933 digits before the point.
  EXPECT_EQ(FixedText(std::numeric_limits<long double>::max(), 10, 1).size(), 4933u + 2u);
}

TEST(FixedTextWidth, NegativeWidthOrDecimalsAreNone) {
  EXPECT_EQ(FixedText(2.5L, -10, 1), "2.5");
  EXPECT_EQ(FixedText(2.25L, 6, -3), "     2");
}

TEST(FixedTextWidth, NaNHasOneSpellingAndInfinityItsSign) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  EXPECT_EQ(FixedText(nan, 10, 3), "       nan");
  EXPECT_EQ(FixedText(-nan, 10, 3), "       nan");
  EXPECT_EQ(FixedText(std::copysign(nan, -1.0L), 0, 2), "nan");
  EXPECT_EQ(FixedText(std::numeric_limits<long double>::infinity(), 5, 2), "  inf");
  EXPECT_EQ(FixedText(-std::numeric_limits<long double>::infinity(), 5, 2), " -inf");
}

}  // namespace
