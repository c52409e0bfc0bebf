// Injected single chords of a point-like star (shared by the chord test and the chord benchmark):
// the occultation's model (p and Rp held as the occultation kind holds them: p at 0.5, Rp small) with
// an exposure as long as the spacing of the points, white noise, and a Gaussian prior on v whose
// mean is itself drawn around the truth with the prior's sigma (as a speed known to a few per cent
// is), evaluated with the posterior through Evaluate; whether the 16-84 % ranges of t0 and of the
// chord's duration hold the truth.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "evaluation.h"
#include "evaluation_core.h"
#include "event_geometry.h"

namespace chord {

// t0 2 h, chord 0.05 h (v = 2 sqrt(1 - p^2) / 0.05), the star 0.9 of the light, the occulter 0.1.
// The star's radius 0.01: its fade lasts 2 Rp / v = 0.0006 h, a seventh of the exposure, so the
// star is point-like to the data; the exposure's 9 sub-samples (0.00044 h apart) still see the
// fade, which the direct fit's derivatives need (with Rp 0.001 that takes 101, and ten times the
// time).
inline ParameterVector Truth() {
  return MakeParameterVector(2.0L, 2 * std::sqrt(1 - 0.25L) / 0.05L, 0.5L, 0.01L, 0.1L, 0.9L, 0, 0);
}
constexpr long double kSpacing = 0.004L;    // h, also the exposure
constexpr long double kSigma = 0.08L;       // of the flux
constexpr long double kPriorShare = 0.03L;  // the prior's sigma relative to v
constexpr int kPoints = 80;

struct Outcome {
  bool evaluated = false;
  bool t0Holds = false, durationHolds = false;
  long long steps = 0;
};

inline Outcome Evaluate(std::uint64_t seed, int threads, long long maxSteps) {
  const ParameterVector truth = Truth();
  std::mt19937_64 engine(seed);
  std::normal_distribution<long double> normal(0, 1);
  std::uniform_real_distribution<long double> phase(0, 1);
  EvaluationRequest request;
  request.model.exposure = kSpacing;
  request.model.supersample = 9;
  const long double first = truth[kT0] - kPoints / 2 * kSpacing + phase(engine) * kSpacing;
  for (int i = 0; i < kPoints; ++i) {
    const long double t = first + i * kSpacing;
    request.times.push_back(t);
    request.fluxes.push_back(OptionsModelFlux(request.model, truth, t) + kSigma * normal(engine));
    request.errors.push_back(kSigma);
  }
  // The start off the truth as a found start would be, the prior's mean drawn around the truth.
  request.start = truth;
  request.start[kT0] += 0.3L * kSpacing;
  request.start[kV] *= 1.02L;
  request.held[kP] = request.held[kRp] = true;
  request.seed = seed;
  request.threads = threads;
  request.method.method = ErrorMethod::kPosterior;
  request.method.posterior.noise = NoiseKind::kWhite;
  request.method.posterior.maxSteps = maxSteps;
  const long double sigma = kPriorShare * truth[kV];
  request.method.posterior.priors = {{kV, true, truth[kV] + sigma * normal(engine), sigma, "v"}};
  Outcome out;
  const EvaluationResult result = ::Evaluate(request);
  if (!result.Usable()) return out;
  out.evaluated = true;
  out.steps = result.campaign->noise.posterior.steps;
  const CampaignResults& c = *result.campaign;
  const int n = c.statisticsFitCount;
  std::vector<long double> t0(n + 1), duration(n + 1);
  for (int k = 1; k <= n; ++k) {
    t0[k] = c.fitted[k][kT0];
    duration[k] = OccultationFromModel(c.fitted[k]).chordDuration;
  }
  const Quantiles qt = QuantilesOf(t0.data(), n), qd = QuantilesOf(duration.data(), n);
  const long double trueDuration = OccultationFromModel(truth).chordDuration;
  out.t0Holds = qt.p16 <= truth[kT0] && truth[kT0] <= qt.p84;
  out.durationHolds = qd.p16 <= trueDuration && trueDuration <= qd.p84;
  return out;
}

}  // namespace chord
