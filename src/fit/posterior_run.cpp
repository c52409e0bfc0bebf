// The block loop of a sampler run, its stop rule, the burn-in and the thinning.
#include "posterior_run.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Samples in blocks, joining each block's steps to one growing chain and re-estimating the
// autocorrelation times over that whole chain. The sampler state passes from block to block, while
// the previous taus and the reading stride carry over from one estimate to the next. When the loop
// ends, the last taus set the burn-in and thinning, and the summary is taken from the thinned
// copy, with the full chain kept beside it.
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// tau of each parameter from every stride-th stored step (in steps of the sampler).
std::vector<long double> Taus(const Chain& chain, long double c, long long stride) {
  std::vector<long double> taus;
  // Rounded up so that a last partial stride still counts: 1001 stored steps at stride 4 give n =
  // 251, and the last read is step 1000, still inside the chain.
  const long long n = (chain.StoredSteps() + stride - 1) / stride;
  for (int j = 0; j < chain.dimension; ++j) {
    std::vector<std::vector<long double>> series(chain.walkers, std::vector<long double>(n));
    for (int w = 0; w < chain.walkers; ++w)
      for (long long s = 0; s < n; ++s) series[w][s] = chain.At(s * stride, w, j);
    // The estimate counts in entries of the series; stride and keepEvery turn it back into sampler
    // steps, so taus read at different strides can be compared.
    taus.push_back(EstimateAutocorrelationTime(series, c).tau * stride * chain.keepEvery);
  }
  return taus;
}

// A whole with no walkers is still empty and takes its shape from the first block; later blocks
// must have that same shape, which is not checked.
void Append(Chain& whole, const Chain& block) {
  if (whole.walkers == 0) {
    whole.walkers = block.walkers;
    whole.dimension = block.dimension;
    whole.keepEvery = block.keepEvery;
  }
  whole.positions.insert(whole.positions.end(), block.positions.begin(), block.positions.end());
  whole.logProbabilities.insert(whole.logProbabilities.end(), block.logProbabilities.begin(),
                                block.logProbabilities.end());
  whole.proposals += block.proposals;
  whole.acceptedProposals += block.acceptedProposals;
}

}  // namespace

// Both arrays are stored step by step, so a kept step is copied as one run of walkers x dimension
// positions and one of walkers log probabilities. A negative discard counts as 0 and a thin below
// 1 as 1; a discard past the end gives a chain with its shape but no steps. The proposal counts
// stay those of the whole input.
Chain ThinChain(const Chain& chain, long long discard, int thin) {
  Chain out;
  out.walkers = chain.walkers;
  out.dimension = chain.dimension;
  out.keepEvery = chain.keepEvery * (thin < 1 ? 1 : thin);
  out.proposals = chain.proposals;
  out.acceptedProposals = chain.acceptedProposals;
  const std::size_t stepSize = static_cast<std::size_t>(chain.walkers) * chain.dimension;
  for (long long s = std::max(discard, 0LL); s < chain.StoredSteps(); s += thin < 1 ? 1 : thin) {
    const auto from = chain.positions.begin() + static_cast<std::ptrdiff_t>(s * stepSize);
    out.positions.insert(out.positions.end(), from, from + static_cast<std::ptrdiff_t>(stepSize));
    const auto logs = chain.logProbabilities.begin() + static_cast<std::ptrdiff_t>(s * chain.walkers);
    out.logProbabilities.insert(out.logProbabilities.end(), logs, logs + chain.walkers);
  }
  return out;
}

PosteriorRun RunUntilConverged(const LogPosterior& logPosterior, const Move& move, SamplerState start,
                               const ConvergenceOptions& options) {
  PosteriorRun result;
  result.state = std::move(start);
  SamplerOptions sampler;
  sampler.threads = options.threads;
  sampler.randomSplit = options.randomSplit;
  std::vector<long double> previous;
  long long stride = 1;
  const long long block = std::max(options.blockSteps, 1LL);
  while (result.steps < options.maxSteps) {
    // The last block is cut to end at the cap: with blocks of 500 and a cap of 1200 the blocks are
    // 500, 500 and 200.
    sampler.steps = std::min(block, options.maxSteps - result.steps);
    SamplerRun run = Sample(logPosterior, move, std::move(result.state), sampler);
    result.termination = run.termination;
    result.state = std::move(run.state);
    Append(result.chain, run.chain);
    result.steps = result.chain.StoredSteps();
    // Leaves before the estimate, so tau still describes the chain up to the previous block, or is
    // empty after a first block.
    if (!Usable(run.termination)) break;
    result.tau = Taus(result.chain, options.c, stride);
    long double largest = 0, smallest = std::numeric_limits<long double>::infinity();
    // After the first block previous is empty and the sizes differ, so stopping takes at least two
    // estimates.
    bool known = true, steady = previous.size() == result.tau.size();
    for (std::size_t j = 0; j < result.tau.size(); ++j) {
      const long double t = result.tau[j];
      if (!std::isfinite(t) || !(t > 0)) known = false;
      else {
        largest = std::max(largest, t);
        smallest = std::min(smallest, t);
      }
      // The change is relative to the new tau: from 50 to 54 with tauChange 0.1, 4 < 5.4 is
      // steady. A NaN on either side compares false and so counts as unsteady.
      if (steady) steady = std::fabs(t - previous[j]) < options.tauChange * t;
    }
    previous = result.tau;
    // Serves the next block's estimate: a smallest tau of 43 over 8 gives stride 5. An unknown tau
    // leaves the stride as it was.
    if (known) stride = std::max(1LL, static_cast<long long>(smallest / options.strideInTau));
    if (known && steady && result.steps >= options.lengthInTau * largest) {
      result.converged = true;
      break;
    }
  }
  // The figures from the final taus.
  long double largest = 0, smallest = std::numeric_limits<long double>::infinity();
  bool known = !result.tau.empty();
  for (long double t : result.tau) {
    if (!std::isfinite(t) || !(t > 0)) known = false;
    else {
      largest = std::max(largest, t);
      smallest = std::min(smallest, t);
    }
  }
  result.lengthInTau = known ? result.steps / largest : kNaN;
  result.acceptanceFraction = result.chain.proposals > 0
                                  ? static_cast<long double>(result.chain.acceptedProposals) / result.chain.proposals
                                  : kNaN;
  if (known) {
    // A largest tau of 50.3 with burnInTau 2 drops 101 steps; the cap at the chain's length means
    // a short chain may leave no samples.
    result.burnIn = std::min(static_cast<long long>(std::ceil(options.burnInTau * largest)), result.steps);
    result.thin = std::max(1, static_cast<int>(std::floor(smallest / 2)));
  } else {
    // Without a tau the first half is dropped and nothing thinned: the figures are then a diagnosis.
    result.burnIn = result.steps / 2;
    result.thin = 1;
  }
  for (long double t : result.tau)
    result.effectiveSamples.push_back(static_cast<long double>(result.chain.walkers) *
                                      (result.steps - result.burnIn) / t);
  result.samples = ThinChain(result.chain, result.burnIn, result.thin);
  result.summary = SummariseChain(result.samples, 0, options.c);
  return result;
}
