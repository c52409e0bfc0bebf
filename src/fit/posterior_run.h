// A sampler run that decides its own length: the ensemble sampler is run in blocks, the
// autocorrelation time of every parameter is estimated after each block over the whole chain so
// far, and the run stops once the chain is at least lengthInTau times the largest tau long and no
// tau changed by more than tauChange (relative) since the previous block, or at maxSteps. Then the
// burn-in (burnInTau times the largest tau) is dropped and the rest thinned by half the smallest tau,
// as emcee's documentation advises; the reported quantiles are those of the thinned samples, so that
// they are what anyone gets from the samples written out.
//
// The direct sums of the tau estimate cost walkers x n x window per parameter, and the window grows
// with tau; so once a tau is known, the next estimates read every k-th step only, k the smallest tau
// divided by strideInTau (8): that divides the work by k^2 and biases the estimate by well under 1 %
// (for an AR(1) series, k tau_k / tau - 1 ~ (2 k / tau)^2 / 12).
//
// A block continues the previous block's state, so the chain equals that of one run of the same total
// length, and is the same bytes for every thread count.
#pragma once

#include <cstdint>
#include <vector>

#include "chain_summary.h"
#include "ensemble_sampler.h"
#include "log_posterior.h"

struct ConvergenceOptions {
  long long blockSteps = 500;    // steps between two estimates of tau
  long long maxSteps = 20000;    // the cap
  long double lengthInTau = 60;  // the chain must be this many largest taus long
  long double tauChange = 0.1L;  // and no tau may have moved by more than this share
  long double burnInTau = 2;     // burn-in: this many largest taus
  long double c = 5;             // the window constant of the tau estimate
  long double strideInTau = 8;   // the estimates read every (smallest tau / this)-th step
  int threads = 1;
  bool randomSplit = true;
};

struct PosteriorRun {
  SamplerTermination termination = SamplerTermination::kNotRun;  // the sampler's, of the last block
  bool converged = false;        // the stop rule was met before the cap
  long long steps = 0;           // chain length in full steps
  std::vector<long double> tau;  // per parameter, in steps (over the whole chain, the last estimate), NaN when unknown
  long double lengthInTau = 0;   // steps / largest tau
  long long burnIn = 0;          // steps dropped
  int thin = 1;                  // every thin-th step after the burn-in is kept in `samples`
  long double acceptanceFraction = 0;     // over the whole run
  std::vector<long double> effectiveSamples;  // walkers (steps - burnIn) / tau, per parameter
  Chain chain;                   // every step of the run
  Chain samples;                 // after the burn-in, thinned
  ChainSummary summary;          // of `samples`: quantiles, mean, spread
  SamplerState state;            // after the last step (to go on sampling)
};

// The chain of one run without its first `discard` steps, keeping every thin-th one after that.
Chain ThinChain(const Chain& chain, long long discard, int thin);

PosteriorRun RunUntilConverged(const LogPosterior& logPosterior, const Move& move, SamplerState start,
                               const ConvergenceOptions& options);
