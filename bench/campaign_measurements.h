// The synthetic measurements the campaign benchmarks time: the eclipse model at 1000 times from
// 2.5 to 3.0 h plus normal noise of 0.002 (Box-Muller on a seeded 64-bit twister, so the same
// everywhere), errors 0.002.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "eclipse_model.h"
#include "inputs_and_data.h"

namespace campaign_measurements {

constexpr int kPoints = 1000;
constexpr std::uint64_t kSeed = 20140421;

inline const DataSet& Measurements() {
  static const std::unique_ptr<DataSet> data = [] {
    auto d = std::make_unique<DataSet>();
    const ParameterVector truth =
        MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
    std::mt19937_64 engine(kSeed);
    auto uniform = [&engine] {
      return (static_cast<long double>(engine() >> 11) + 0.5L) / 9007199254740992.0L;  // 2^53
    };
    for (int i = 1; i <= kPoints; ++i) {
      const long double u1 = uniform();
      const long double u2 = uniform();
      const long double normal = std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586477L * u2);
      d->times[i] = 2.5L + 0.5L * (i - 1) / (kPoints - 1);
      d->measuredFluxes[i] = ModelFlux(truth, d->times[i]) + 0.002L * normal;
      d->fluxes[i] = d->measuredFluxes[i];
      d->fluxErrors[i] = 0.002L;
    }
    d->pointCount = kPoints;
    return d;
  }();
  return *data;
}

}  // namespace campaign_measurements
