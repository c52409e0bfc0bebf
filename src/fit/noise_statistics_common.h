// What the sources of the noise statistics share (noise_statistics.cpp, time_averaging.cpp).
// Internal to them.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

namespace noise_statistics_common {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

inline bool AllFinite(const std::vector<long double>& values) {
  for (long double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace noise_statistics_common
