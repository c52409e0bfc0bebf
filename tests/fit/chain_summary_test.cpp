// The chain summary on series of known autocorrelation time: AR(1) series x_t = phi x_{t-1} + e_t
// have tau = (1 + phi) / (1 - phi) (19 for phi = 0.9), simulated by SimulateAr; a 100-step chain
// must be reported too short; quantiles on values whose order statistics are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "chain_summary.h"
#include "long_double_assertions.h"
#include "noise_statistics.h"
#include "noise_test_support.h"

namespace {

// A one-parameter chain of `walkers` independent AR(1) series of `steps` values each, every
// `keepEvery`-th value stored, as the sampler would have stored them.
Chain Ar1Chain(long double phi, int walkers, int steps, int keepEvery, std::uint64_t seed) {
  NormalDeviates deviates(MersenneUniform(seed));
  const ArModel model = Ar({phi}, 1);
  std::vector<std::vector<long double>> series;
  for (int w = 0; w < walkers; ++w) series.push_back(SimulateAr(model, steps, ArDecayLength(model, 1e-10L), deviates));
  Chain chain;
  chain.walkers = walkers;
  chain.dimension = 1;
  chain.keepEvery = keepEvery;
  for (int s = keepEvery - 1; s < steps; s += keepEvery)
    for (int w = 0; w < walkers; ++w) {
      chain.positions.push_back(series[w][s]);
      chain.logProbabilities.push_back(0);
    }
  return chain;
}

}  // namespace

TEST(ChainSummary, AutocorrelationTimeOfAr1SeriesWithin20Percent) {
  struct Case {
    long double phi;
    int keepEvery;
  };
  for (const Case c : {Case{0.5L, 1}, Case{0.9L, 1}, Case{0.9L, 2}, Case{0.97L, 1}}) {
    const long double truth = (1 + c.phi) / (1 - c.phi);  // 3, 19, 19, 65.7 steps
    const int walkers = 32, steps = 20000;
    const Chain chain = Ar1Chain(c.phi, walkers, steps, c.keepEvery, 11);
    const ChainSummary summary = SummariseChain(chain, 0);
    ASSERT_EQ(summary.parameters.size(), 1u);
    const ParameterSummary& p = summary.parameters[0];
    EXPECT_TRUE(NearRelative(p.tau, truth, 0.2L)) << "phi " << static_cast<double>(c.phi) << " keep "
                                                  << c.keepEvery;
    std::printf("AR(1) phi %.2Lf, every %d-th value: tau %.2Lf (truth %.2Lf), window %d\n", c.phi,
                c.keepEvery, p.tau, truth, p.window);
    // The window is the first lag M >= 5 tau (in stored samples), so it is at least 5 tau.
    EXPECT_GE(p.window * c.keepEvery, 5 * p.tau * 0.999L);
    EXPECT_TRUE(p.longEnough);
    EXPECT_TRUE(summary.longEnough);
    EXPECT_TRUE(NearRelative(p.lengthInTau, steps / p.tau, 1e-15L));
    EXPECT_TRUE(NearRelative(p.effectiveSamples, walkers * static_cast<long double>(steps) / p.tau, 1e-15L));
  }
}

TEST(ChainSummary, AHundredStepChainIsReportedTooShort) {
  const Chain chain = Ar1Chain(0.9L, 32, 100, 1, 3);
  const ChainSummary summary = SummariseChain(chain, 0);
  EXPECT_FALSE(summary.longEnough);
  EXPECT_FALSE(summary.parameters[0].longEnough);
  EXPECT_LT(summary.parameters[0].lengthInTau, 50);
  std::printf("100 steps of AR(1) phi 0.9: tau %.2Lf, %.2Lf tau long\n", summary.parameters[0].tau,
              summary.parameters[0].lengthInTau);
  // The same series 20,000 steps long pass (the verdict is the length's, not the estimator's).
  EXPECT_TRUE(SummariseChain(Ar1Chain(0.9L, 32, 20000, 1, 3), 0).longEnough);
}

TEST(ChainSummary, DiscardedStepsAreLeftOut) {
  // The first 1000 stored steps at 100 and the rest white noise about 0: after discarding them, the
  // median is near 0; without, the 84 % quantile is 100 (1000 of 3000 values).
  Chain chain;
  chain.walkers = 4;
  chain.dimension = 1;
  std::mt19937_64 engine(1);
  std::normal_distribution<long double> normal(0, 1);
  for (int s = 0; s < 3000; ++s)
    for (int w = 0; w < 4; ++w) {
      chain.positions.push_back(s < 1000 ? 100 : normal(engine));
      chain.logProbabilities.push_back(0);
    }
  EXPECT_EQ(SummariseChain(chain, 0).parameters[0].quantile84, 100);
  const ChainSummary after = SummariseChain(chain, 1000);
  EXPECT_EQ(after.storedSteps, 2000);
  EXPECT_LT(std::fabs(after.parameters[0].quantile50), 0.1L);
  EXPECT_TRUE(NearRelative(after.parameters[0].tau, 1, 0.2L));  // white noise: tau = 1
}

TEST(ChainSummary, QuantilesInterpolateBetweenOrderStatistics) {
  std::vector<long double> values;
  for (int i = 0; i <= 100; ++i) values.push_back(i);
  std::shuffle(values.begin(), values.end(), std::mt19937_64(2));
  // h = 100 q: the order statistics 16, 50 and 84 (q is not exact in binary: a rounding's worth).
  EXPECT_TRUE(Near(Quantile(values, 0.16L), 16, 1e-15L));
  EXPECT_EQ(Quantile(values, 0.5L), 50);
  EXPECT_TRUE(Near(Quantile(values, 0.84L), 84, 1e-15L));
  EXPECT_EQ(Quantile({3, 1}, 0.5L), 2);
  EXPECT_EQ(Quantile({3, 1, 2, 10}, 0.25L), 1.75L);  // h = 0.75 between 1 and 2
  EXPECT_EQ(Quantile({7}, 0.84L), 7);
  EXPECT_TRUE(std::isnan(Quantile({}, 0.5L)));
}

TEST(ChainSummary, ConstantSeriesHaveNoAutocorrelationTimeAndAreNeverLongEnough) {
  Chain chain;
  chain.walkers = 4;
  chain.dimension = 1;
  chain.positions.assign(4 * 1000, 2.5L);
  chain.logProbabilities.assign(4 * 1000, 0);
  const ChainSummary summary = SummariseChain(chain, 0);
  EXPECT_TRUE(std::isnan(summary.parameters[0].tau));
  EXPECT_FALSE(summary.longEnough);
  EXPECT_EQ(summary.parameters[0].quantile16, 2.5L);
  EXPECT_TRUE(std::isnan(summary.acceptanceFraction));  // no proposals counted
  chain.proposals = 400;
  chain.acceptedProposals = 100;
  EXPECT_EQ(SummariseChain(chain, 0).acceptanceFraction, 0.25L);
}
