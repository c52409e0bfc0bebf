// Injected light curves of known truth and their posterior, shared by the end-to-end test and the
// coverage benchmark: the model plus white noise from a fixed seed, the direct fit by the
// Levenberg-Marquardt fitter from the truth, the start ball from the fit's covariance, and the run
// until the chain is long enough (white noise with a free error scale).
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "eclipse_model.h"
#include "eclipse_posterior.h"
#include "ensemble_sampler.h"
#include "levenberg_marquardt.h"
#include "posterior_run.h"
#include "posterior_sampling.h"
#include "start_ball.h"

namespace injection {

constexpr long double kSigma = 0.002L;

// A non-grazing occultation: tE = 0.480 h, tD = 0.196 h, ingress 0.142 h, depth 0.05 (25 sigma).
// How well Rp's range covers depends on the geometry (the data fix tE, tD and the depth well, Rp and
// p only through the shape of ingress and egress); the coverage measured on this one and on others
// is in the error methods' documentation.
inline ParameterVector Truth() { return MakeParameterVector(0.013L, 5, 0.5L, 0.3L, 1, 0.05L, 0, 0); }

// Evenly spaced points over twice the eclipse's duration tE, centred on t0, from `truth`.
inline LightCurve InjectedCurve(std::uint64_t seed, int points, long double sigma = kSigma,
                                const ParameterVector& truth = Truth()) {
  std::mt19937_64 random(seed);
  std::normal_distribution<long double> noise(0, sigma);
  LightCurve c;
  const long double tE = 2 * std::sqrt((1 + truth[kRp]) * (1 + truth[kRp]) - truth[kP] * truth[kP]) / truth[kV];
  for (int i = 0; i < points; ++i) {
    const long double t = truth[kT0] - tE + 2 * tE * i / (points - 1);
    c.times.push_back(t);
    c.errors.push_back(sigma);
    c.fluxes.push_back(ModelFlux(truth, t) + noise(random));
  }
  return c;
}

// The direct fit of the first `freeCount` parameters (t0, v, p, Rp, Fs and Fp by default) from
// `start`, to chi² changes below 1e-9 relative (at most 200 calls); the covariance from a last call
// with lambda 0. False when the fitter fails.
inline bool Fit(const LightCurve& c, const ParameterVector& start, ParameterVector& fitted, Matrix& covariance,
                int freeCount = 6) {
  std::vector<long double> t(1, 0), y(1, 0), e(1, 0);
  t.insert(t.end(), c.times.begin(), c.times.end());
  y.insert(y.end(), c.fluxes.begin(), c.fluxes.end());
  e.insert(e.end(), c.errors.begin(), c.errors.end());
  const int n = static_cast<int>(c.times.size());
  fitted = start;
  ParameterList lista{};
  for (int i = 1; i <= kParameterCount; ++i) lista[i] = i;
  Matrix curvature{};
  FitterState state;
  long double chi2 = 10, lambda = -1, previous = 0;
  bool ok = true;
  for (int call = 0; call < 200; ++call) {
    MRQMIN(t.data(), y.data(), e.data(), n, fitted, kParameterCount, lista, freeCount, covariance, curvature, chi2,
           lambda, ok, state);
    if (!ok) return false;
    if (call > 0 && chi2 <= previous && previous - chi2 < 1e-9L * chi2) break;
    previous = chi2;
  }
  lambda = 0;
  MRQMIN(t.data(), y.data(), e.data(), n, fitted, kParameterCount, lista, freeCount, covariance, curvature, chi2,
         lambda, ok, state);
  return ok;
}

// The first `freeCount` parameters free: t0, v, p, Rp, Fs and Fp by default.
inline FreeFlags EclipseFree(int freeCount = 6) {
  FreeFlags f{};
  for (int i = 1; i <= freeCount; ++i) f[i] = true;
  return f;
}

struct CurveResult {
  bool sampled = false;  // fitted, started and run to a usable chain
  PosteriorRun run;
};

inline CurveResult SampleCurve(const LightCurve& c, std::uint64_t seed, int threads, int walkers,
                               const ConvergenceOptions& base, const ParameterVector& truth = Truth()) {
  CurveResult result;
  ParameterVector fitted;
  Matrix covariance{};
  if (!Fit(c, truth, fitted, covariance)) return result;
  const PosteriorLayout layout(EclipseFree(), fitted, NoiseKind::kWhite);
  const LogPosterior posterior = EclipsePosterior(layout, c, ModelOptions());
  std::vector<long double> centre;
  if (!layout.Pack(fitted, {1, 0, 1}, centre)) return result;
  // The error scale's spread for N points: about 1 / sqrt(2 N).
  const long double scaleSpread = 1 / std::sqrt(2.0L * c.times.size());
  const SquareMatrix ball = SamplingCovariance(layout, fitted, {1, 0, 1}, covariance, {scaleSpread});
  const std::vector<long double> fallback(layout.Dimension(), 1e-3L);
  const Walkers start = DrawStartBall(centre, ball, fallback, walkers, seed,
                                      [&](const std::vector<long double>& x) { return std::isfinite(posterior(x)); });
  ConvergenceOptions options = base;
  options.threads = threads;
  result.run = RunUntilConverged(posterior, StretchMove(), StartState(start, seed), options);
  result.sampled = Usable(result.run.termination);
  return result;
}

// The posterior as the program samples it (SamplePosterior) from the direct fit of the curve, the
// first `freeCount` parameters free, fitted from `start`.
inline PosteriorSampling SampleCurveAsProgram(const LightCurve& c, NoiseKind noise, std::uint64_t seed, int threads,
                                              const ConvergenceOptions& options,
                                              const ParameterVector& start = Truth(), int freeCount = 6) {
  PosteriorSetup setup;
  Matrix covariance{};
  if (!Fit(c, start, setup.best, covariance, freeCount)) return {};
  setup.covariance = covariance;
  setup.data = c;
  setup.free = EclipseFree(freeCount);
  setup.noise = noise;
  setup.seed = seed;
  setup.threads = threads;
  setup.convergence = options;
  return SamplePosterior(setup);
}

}  // namespace injection
