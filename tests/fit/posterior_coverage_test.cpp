// The posterior end to end on injected light curves of known truth (posterior_injection.h): the
// share of curves whose 16-84 % range holds the truth of t0 and Rp, and the same chain for 1 and 2
// threads. The heavier coverage run is bench/posterior_coverage_bench.
#include <gtest/gtest.h>

#include <cstdio>

#include "posterior_injection.h"

namespace {

constexpr int kPoints = 250;

// The cap keeps the test short: 3000 steps are about 30 taus (tau ~ 90 steps here), not the 60 of
// the stop rule, but 32 walkers x 2900 steps after the burn-in still give about 1000 effective
// samples, plenty for 16 and 84 % quantiles. The benchmark runs to the stop rule.
ConvergenceOptions TestOptions() {
  ConvergenceOptions options;
  options.blockSteps = 500;
  options.maxSteps = 3000;
  return options;
}

}  // namespace

// Coverage of the 16-84 % ranges. Each curve's range holds the truth with probability q = 0.68 if
// the posterior is right, independently between curves (independent noise), so the count out of 30
// is binomial: mean 20.4, standard deviation sqrt(30 q (1 - q)) = 2.55. The band 12..27 (40 % to
// 90 %) lies 3.3 standard deviations below and 2.6 above the mean (P(X <= 11) ~ 0.03 %, P(X >= 28)
// ~ 0.3 % for q = 0.68), so a correct sampler passes it whatever the seed; error bars too small by a
// factor 2 (q = 0.38: mean 11.5) or too large by 2 (q = 0.95: mean 28.6) fail it in most seeds.
// q itself is measured by the benchmark on 300 curves of the same geometry: 65.7 % for t0 and
// 66.7 % for Rp (+- 2.7 %). This seed gives 17 and 20 of 30.
TEST(PosteriorCoverage, RangesOfT0AndRpHoldTheTruthInAboutTwoThirdsOfInjectedCurves) {
  const ParameterVector truth = injection::Truth();
  const int curves = 30;
  int sampled = 0, converged = 0, holdsT0 = 0, holdsRp = 0;
  long double largestTau = 0;
  long long steps = 0;
  for (int k = 0; k < curves; ++k) {
    const injection::CurveResult r =
        injection::SampleCurve(injection::InjectedCurve(1000 + k, kPoints), 77 + k, 1, 32, TestOptions());
    if (!r.sampled) continue;
    ++sampled;
    converged += r.run.converged;
    steps += r.run.steps;
    for (long double t : r.run.tau) largestTau = std::fmax(largestTau, t);
    EXPECT_GT(r.run.acceptanceFraction, 0.1L) << k;
    EXPECT_LT(r.run.acceptanceFraction, 0.9L) << k;
    const ParameterSummary& t0 = r.run.summary.parameters[0];
    const ParameterSummary& rp = r.run.summary.parameters[3];
    holdsT0 += t0.quantile16 <= truth[kT0] && truth[kT0] <= t0.quantile84;
    holdsRp += rp.quantile16 <= truth[kRp] && truth[kRp] <= rp.quantile84;
  }
  std::printf("curves %d, sampled %d, converged %d, mean steps %lld, largest tau %.1f; "
              "16-84 %% ranges holding the truth: t0 %d, Rp %d\n",
              curves, sampled, converged, sampled ? steps / sampled : 0, static_cast<double>(largestTau),
              holdsT0, holdsRp);
  EXPECT_EQ(sampled, curves) << "a failed curve counts against the method, it is not dropped";
  EXPECT_GE(holdsT0, 12);
  EXPECT_LE(holdsT0, 27);
  EXPECT_GE(holdsRp, 12);
  EXPECT_LE(holdsRp, 27);
}

TEST(PosteriorCoverage, SameChainForOneAndTwoThreads) {
  const LightCurve c = injection::InjectedCurve(5, kPoints);
  ConvergenceOptions options = TestOptions();
  options.maxSteps = 1000;
  const injection::CurveResult one = injection::SampleCurve(c, 3, 1, 32, options);
  const injection::CurveResult two = injection::SampleCurve(c, 3, 2, 32, options);
  ASSERT_TRUE(one.sampled);
  ASSERT_TRUE(two.sampled);
  // Equal values bit for bit (== on long double; the chain holds no NaN and no signed zero that
  // could hide a difference); the bytes beyond the 80 bits of each value are padding.
  EXPECT_EQ(one.run.chain.positions, two.run.chain.positions);
  EXPECT_EQ(one.run.chain.logProbabilities, two.run.chain.logProbabilities);
  EXPECT_EQ(one.run.tau, two.run.tau);
  EXPECT_EQ(one.run.summary.parameters[0].quantile50, two.run.summary.parameters[0].quantile50);
}
