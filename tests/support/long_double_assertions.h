// Closeness checks that keep long double precision (EXPECT_NEAR compares in double).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>

inline ::testing::AssertionResult Near(long double actual, long double expected,
                                       long double tolerance) {
  // A difference equal to the tolerance still passes. A NaN on either side makes the comparison
  // false, so the check fails.
  if (std::fabs(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::setprecision(21) << actual << " differs from "
                                       << expected << " by " << std::fabs(actual - expected)
                                       << ", more than " << tolerance;
}

inline ::testing::AssertionResult NearRelative(long double actual, long double expected,
                                               long double relative) {
  // The bound scales with the expected value: 0.01 around 200 allows 2, while an expected 0 allows
  // no difference at all.
  return Near(actual, expected, relative * std::fabs(expected));
}
