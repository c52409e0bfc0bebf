// The injected light curves of the coverage benchmarks.
// - The error methods' table, shared by coverage_bench (mc, ar, permutation) and
//   posterior_coverage_bench (the posterior), so that every method is measured on the very same
//   curves: a total occultation of a body of radius 0.2 (t0 = 2.75 h, v = 11.24, p = 0.6, Fs = 0,
//   Fp = 0.39, slope 0.025), 300 evenly spaced points over t0 +- 0.3 h.
// - The posterior's second geometry (OccultationCurve): any truth, evenly spaced points over twice
//   its tE.
// Both with white, AR(1) (phi = 0.7 from point to point) or mixed noise of marginal sigma, the error
// column saying sigma.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "eclipse_model.h"
#include "eclipse_posterior.h"

namespace coverage_curves {

constexpr int kPoints = 300;
constexpr long double kPhi = 0.7L;

inline ParameterVector Truth() { return MakeParameterVector(2.75L, 11.24L, 0.6L, 0.2L, 0.0L, 0.39L, 0.025L, 0.0L); }
// Start values a user might type: near, not at the truth.
inline ParameterVector Start() { return MakeParameterVector(2.753L, 12.0L, 0.55L, 0.22L, 0.01L, 0.38L, 0.0L, 0.0L); }

// kWhite and kAr1 draw exactly the numbers the table's curves were always made of; kMixed adds
// independent white and AR(1) parts of sigma / sqrt 2 each (marginal sigma again).
enum class Noise { kWhite, kAr1, kMixed };

// The seed of curve `index` (0-based) of a table whose first seed is `firstSeed`.
inline std::uint64_t Seed(Noise noise, std::uint64_t firstSeed, int index) {
  return firstSeed + static_cast<std::uint64_t>(index) +
         (noise == Noise::kAr1 ? 1000000 : noise == Noise::kMixed ? 2000000 : 0);
}

using Curve = LightCurve;

inline Curve MakeCurve(Noise noise, std::uint64_t seed, long double sigma) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  const ParameterVector truth = Truth();
  Curve c;
  if (noise == Noise::kMixed) {
    const long double part = sigma / std::sqrt(2.0L);
    long double red = part * normal(engine);  // stationary start
    for (int i = 1; i <= kPoints; ++i) {
      const long double t = truth[kT0] - 0.3L + 0.6L * (i - 1) / (kPoints - 1);
      if (i > 1) red = kPhi * red + part * std::sqrt(1 - kPhi * kPhi) * normal(engine);
      const long double white = part * normal(engine);
      c.times.push_back(t);
      c.fluxes.push_back(ModelFlux(truth, t) + red + white);
      c.errors.push_back(sigma);
    }
    return c;
  }
  const bool correlated = noise == Noise::kAr1;
  long double x = sigma * normal(engine);  // stationary start
  for (int i = 1; i <= kPoints; ++i) {
    const long double t = truth[kT0] - 0.3L + 0.6L * (i - 1) / (kPoints - 1);
    if (i > 1) x = correlated ? kPhi * x + sigma * std::sqrt(1 - kPhi * kPhi) * normal(engine) : sigma * normal(engine);
    c.times.push_back(t);
    c.fluxes.push_back(ModelFlux(truth, t) + x);
    c.errors.push_back(sigma);
  }
  return c;
}

// The curve of `truth` with `points` evenly spaced points over twice its tE, centred on t0. Its
// deviates are long doubles, drawn in an order of its own: not the table's curves.
inline Curve OccultationCurve(Noise noise, std::uint64_t seed, int points, long double sigma,
                              const ParameterVector& truth) {
  std::mt19937_64 random(seed);
  std::normal_distribution<long double> unit(0, 1);
  Curve c;
  const long double tE = 2 * std::sqrt((1 + truth[kRp]) * (1 + truth[kRp]) - truth[kP] * truth[kP]) / truth[kV];
  const long double white = noise == Noise::kWhite ? sigma : noise == Noise::kMixed ? sigma / std::sqrt(2.0L) : 0;
  const long double red = noise == Noise::kAr1 ? sigma : noise == Noise::kMixed ? sigma / std::sqrt(2.0L) : 0;
  long double state = red * unit(random);  // stationary from the first point
  for (int i = 0; i < points; ++i) {
    const long double t = truth[kT0] - tE + 2 * tE * i / (points - 1);
    if (i > 0) state = kPhi * state + red * std::sqrt(1 - kPhi * kPhi) * unit(random);
    c.times.push_back(t);
    c.errors.push_back(sigma);
    c.fluxes.push_back(ModelFlux(truth, t) + white * unit(random) + (red > 0 ? state : 0));
  }
  return c;
}

}  // namespace coverage_curves
