// The run that stops when its chain is long enough: blocks continue each other (the same bytes as one
// run), the stop rule on a correlated Gaussian of known covariance (converged, 60 taus long, quantiles
// within their Monte-Carlo error of the truth), a cap that is reported as not converged, and the
// burn-in and thinning of the samples.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ensemble_sampler.h"
#include "long_double_assertions.h"
#include "posterior_run.h"

namespace {

// N(mu, L L^T) in 3 dimensions, correlations up to 0.9.
class Gaussian3 : public LikelihoodPiece {
 public:
  long double LogLikelihood(const std::vector<long double>& x) const override {
    long double z[3], sum = 0;
    for (int i = 0; i < 3; ++i) {
      long double s = x[i] - kMean[i];
      for (int k = 0; k < i; ++k) s -= kL[i][k] * z[k];
      z[i] = s / kL[i][i];
      sum += z[i] * z[i];
    }
    return -0.5L * sum;
  }
  static constexpr long double kMean[3] = {1, -2, 0.5L};
  static constexpr long double kL[3][3] = {{1, 0, 0}, {0.9L, 0.4358898943540674L, 0}, {-0.3L, 0.2L, 2}};
};

LogPosterior Posterior() {
  LogPosterior p;
  p.SetLikelihood(std::make_shared<Gaussian3>());
  return p;
}

Walkers Ball(int walkers, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<long double> normal(0, 0.1L);
  Walkers w(walkers, std::vector<long double>(3));
  for (auto& x : w)
    for (auto& v : x) v = normal(random);
  return w;
}

}  // namespace

TEST(PosteriorRun, BlocksGiveTheSameChainAsOneRun) {
  const LogPosterior posterior = Posterior();
  ConvergenceOptions options;
  options.blockSteps = 70;   // 70 + 70 + 70 + 40
  options.maxSteps = 250;
  options.lengthInTau = 1e9;  // never converged: the cap ends it
  const PosteriorRun blocks = RunUntilConverged(posterior, StretchMove(), StartState(Ball(12, 1), 9), options);
  SamplerOptions one;
  one.steps = 250;
  const SamplerRun single = Sample(posterior, StretchMove(), StartState(Ball(12, 1), 9), one);
  ASSERT_EQ(single.termination, SamplerTermination::kCompleted);
  EXPECT_EQ(blocks.steps, 250);
  EXPECT_FALSE(blocks.converged);
  EXPECT_EQ(blocks.chain.positions, single.chain.positions);
  EXPECT_EQ(blocks.chain.logProbabilities, single.chain.logProbabilities);
  EXPECT_EQ(blocks.chain.acceptedProposals, single.chain.acceptedProposals);
  EXPECT_EQ(blocks.state.walkers, single.state.walkers);
  EXPECT_EQ(blocks.state.random, single.state.random);
}

TEST(PosteriorRun, StopsWhenLongEnoughAndSummarisesTheThinnedSamples) {
  const LogPosterior posterior = Posterior();
  ConvergenceOptions options;
  options.blockSteps = 200;
  options.maxSteps = 20000;
  const PosteriorRun run = RunUntilConverged(posterior, StretchMove(), StartState(Ball(16, 2), 4), options);
  ASSERT_EQ(run.termination, SamplerTermination::kCompleted);
  ASSERT_TRUE(run.converged);
  long double largest = 0, smallest = 1e300L;
  for (long double t : run.tau) {
    largest = std::fmax(largest, t);
    smallest = std::fmin(smallest, t);
  }
  // A 3-d Gaussian: tau of the stretch move some tens of steps; the stop came at a block's end.
  EXPECT_GT(smallest, 2);
  EXPECT_GE(run.steps, 60 * largest);
  EXPECT_EQ(run.steps % 200, 0);
  EXPECT_LT(run.steps, 20000);
  EXPECT_TRUE(Near(run.lengthInTau, run.steps / largest, 1e-15L * run.steps));
  EXPECT_EQ(run.burnIn, static_cast<long long>(std::ceil(2 * largest)));
  EXPECT_EQ(run.thin, static_cast<int>(std::floor(smallest / 2)));
  EXPECT_GT(run.acceptanceFraction, 0.2L);
  EXPECT_LT(run.acceptanceFraction, 0.9L);
  // The samples: every thin-th step after the burn-in.
  const long long kept = (run.steps - run.burnIn + run.thin - 1) / run.thin;
  ASSERT_EQ(run.samples.StoredSteps(), kept);
  EXPECT_EQ(run.samples.At(1, 3, 2), run.chain.At(run.burnIn + run.thin, 3, 2));
  EXPECT_EQ(run.samples.keepEvery, run.thin);
  // Quantiles against the truth, each within 5 of its Monte-Carlo standard errors from the effective
  // sample size: sqrt(q (1 - q)) / phi(z_q) sigma / sqrt(n_eff).
  const long double sigma[3] = {1, 1, std::sqrt(0.09L + 0.04L + 4)};
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    const ParameterSummary& p = run.summary.parameters[j];
    EXPECT_TRUE(NearRelative(run.effectiveSamples[j], 16 * (run.steps - run.burnIn) / run.tau[j], 1e-15L));
    const long double error = 5 * sigma[j] / std::sqrt(run.effectiveSamples[j]);
    EXPECT_TRUE(Near(p.quantile50, Gaussian3::kMean[j], error * 1.2533L));
    EXPECT_TRUE(Near(p.quantile16, Gaussian3::kMean[j] - 0.994457883209753L * sigma[j], error * 1.5045L));
    EXPECT_TRUE(Near(p.quantile84, Gaussian3::kMean[j] + 0.994457883209753L * sigma[j], error * 1.5045L));
  }
}

TEST(PosteriorRun, CapIsReportedAsNotConvergedAndTooShort) {
  ConvergenceOptions options;
  options.blockSteps = 50;
  options.maxSteps = 100;  // far below 60 taus
  const PosteriorRun run = RunUntilConverged(Posterior(), StretchMove(), StartState(Ball(16, 2), 4), options);
  EXPECT_EQ(run.termination, SamplerTermination::kCompleted);
  EXPECT_FALSE(run.converged);
  EXPECT_EQ(run.steps, 100);
  EXPECT_LT(run.lengthInTau, 60);
}

TEST(PosteriorRun, RefusedStartEndsTheRunAtOnce) {
  ConvergenceOptions options;
  const PosteriorRun run = RunUntilConverged(Posterior(), StretchMove(), StartState(Ball(4, 2), 4), options);
  EXPECT_EQ(run.termination, SamplerTermination::kTooFewWalkers);
  EXPECT_FALSE(run.converged);
  EXPECT_EQ(run.steps, 0);
  EXPECT_EQ(run.samples.StoredSteps(), 0);
}

TEST(PosteriorRun, ThinChainKeepsEveryThinthStepAfterTheDiscarded) {
  Chain chain;
  chain.walkers = 2;
  chain.dimension = 1;
  for (int s = 0; s < 10; ++s)
    for (int w = 0; w < 2; ++w) {
      chain.positions.push_back(10 * s + w);
      chain.logProbabilities.push_back(-s);
    }
  const Chain thinned = ThinChain(chain, 3, 3);  // steps 3, 6, 9
  ASSERT_EQ(thinned.StoredSteps(), 3);
  EXPECT_EQ(thinned.positions, (std::vector<long double>{30, 31, 60, 61, 90, 91}));
  EXPECT_EQ(thinned.logProbabilities, (std::vector<long double>{-3, -3, -6, -6, -9, -9}));
  EXPECT_EQ(thinned.keepEvery, 3);
}
