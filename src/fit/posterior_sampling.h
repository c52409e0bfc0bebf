// One posterior evaluation of a light curve, as the program and the coverage benchmark run it: the
// layout of the sampled vector (in duration terms where the fit is clearly a non-grazing eclipse,
// otherwise in the model's own v and p), the flat prior in the model's parameters, the user's priors
// on model parameters, the noise priors and likelihood, the start ball around the direct fit, the
// run until the chain is long enough, and the draws the reports are made of.
//
// Why the fallback: the duration parameters (tE, tD) exist only while the body passes wholly inside
// the unit disk. For a grazing fit (no inner contacts) or Rp >= 1 there is no tD: v and p are then
// sampled directly, whose signs the light curve does not know (the model depends on v^2 and p^2):
// the draws give |v| and |p|, and the user's priors read those. A non-grazing fit is sampled in
// (tE, tD), whose support ends at the grazing edge: a posterior reaching across it is cut there
// (v and p sampled directly would cross it, but correlate so strongly that the chain crawls:
// autocorrelation times of 800-1700 steps on 300 points at sigma 0.004, against 60-200).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eclipse_posterior.h"
#include "levenberg_marquardt.h"
#include "posterior_run.h"
#include "start_ball.h"

// A prior on one model parameter (index 1..8, in the model's units: t0 in hours): Gaussian
// N(first, second^2) or uniform on [first, second].
struct ModelPriorSpec {
  int index = 0;
  bool gaussian = true;
  long double first = 0, second = 0;
  std::string echo;  // how it is echoed (as the user wrote it, in the file's units)
};

struct PosteriorSetup {
  LightCurve data;  // any order: sorted by time (ties in the given order) for the noise model
  FreeFlags free{};
  ParameterVector best;        // the direct fit: the start ball's centre, and the held values
  Matrix covariance{};         // of the model parameters (1-based); not finite: a diagonal ball
  NoiseKind noise = NoiseKind::kWhiteAndOu;
  ModelOptions options;
  std::vector<ModelPriorSpec> priors;
  std::uint64_t seed = 0;
  int threads = 1;
  int walkers = 32;
  ConvergenceOptions convergence;
};

struct PosteriorSampling {
  bool sampled = false;         // a usable chain
  bool reparametrised = false;  // sampled in (tE, tD)
  SamplerTermination termination = SamplerTermination::kNotRun;
  std::vector<std::string> names;  // of theta's entries
  PosteriorRun run;
  // The draws after the burn-in, thinned, step by step and walker by walker: the model vector (v
  // and p positive) and the noise of each.
  std::vector<ParameterVector> models;
  std::vector<OuNoise> noises;
};

PosteriorSampling SamplePosterior(const PosteriorSetup& setup);

// At most `count` of `total` draws, evenly spread: the indices floor(k total / count).
std::vector<std::size_t> EvenlySpread(std::size_t total, std::size_t count);
