// What the campaign benchmarks share: the synthetic measurements they time (the eclipse model at
// 1000 times from 2.5 to 3.0 h plus normal noise of 0.002, Box-Muller on a seeded 64-bit twister,
// so the same everywhere, errors 0.002), the start values and inputs of their campaigns, the model
// options they compare, and the processor time they report.
#pragma once

#include <time.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "eclipse_model.h"
#include "exposure.h"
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

// Start values near, not at, the truth of the measurements.
inline ParameterVector StartValues() { return MakeParameterVector(2.752L, 11.0L, 0.70L, 0.075L, 0.01L, 0.38L, 0.02L, 0); }

// A campaign of `fits` fits from the start values, all eight parameters free.
inline EvaluationInputs Inputs(int fits) {
  EvaluationInputs inputs;
  inputs.startValues = inputs.startParameters = StartValues();
  inputs.variationCount = fits;
  inputs.varySlope = inputs.varyQuadratic = true;
  return inputs;
}

// The model options of the campaigns that time them ("plain" for none): an exposure of 0.002 h
// (4 cadences; "exposure": the default count for the start values' ingress, "exposure7": 7), limb
// darkening 0.4, 0.25 ("limb_darkening"), or the default exposure and limb darkening ("both").
inline ModelOptions BenchOptions(const std::string& which) {
  ModelOptions options;
  if (which == "exposure" || which == "both") {
    options.exposure = 0.002L;
    options.supersample = DefaultSupersample(options.exposure, IngressDuration(StartValues()));
  }
  if (which == "exposure7") {
    options.exposure = 0.002L;
    options.supersample = 7;
  }
  if (which == "limb_darkening" || which == "both") {
    options.u1 = 0.4L;
    options.u2 = 0.25L;
  }
  return options;
}

// Processor seconds of all the process's threads so far.
inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

}  // namespace campaign_measurements
