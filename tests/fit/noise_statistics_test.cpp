// AR estimation (autocovariances, Levinson-Durbin, the AICc order choice), the model's own
// autocovariances, simulation with burn-in, the time-averaging factor beta, the permutation shifts and
// the reduced chi², each against hand-computed values, brute force or series of known truth.
#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "long_double_assertions.h"
#include "noise_statistics.h"
#include "noise_test_support.h"

namespace {

std::vector<long double> Simulate(const ArModel& model, int count, std::uint64_t seed) {
  NormalDeviates deviates(MersenneUniform(seed));
  return SimulateAr(model, count, ArDecayLength(model, 1e-10L), deviates);
}

// The time-averaging factor as first written: one bin after another, every bin size in turn.
TimeAveraging LiteralTimeAveragingFactor(const std::vector<long double>& z, long double durationPoints) {
  TimeAveraging result;
  result.beta = std::numeric_limits<long double>::quiet_NaN();
  const long long n = static_cast<long long>(z.size());
  if (!(durationPoints > 0) || n < 2) return result;
  for (long double x : z)
    if (!std::isfinite(x)) return result;
  const long double cap = n;
  const long long lowest = std::max(1LL, static_cast<long long>(std::min(durationPoints / 2, cap) + 0.5L));
  const long long highest = std::min(n / 2, static_cast<long long>(std::min(2 * durationPoints, cap) + 0.5L));
  long double mean = 0;
  for (long double x : z) mean += x;
  mean /= n;
  long double variance = 0;
  for (long double x : z) variance += (x - mean) * (x - mean);
  const long double sigma1 = std::sqrt(variance / n);
  if (!(sigma1 > 0)) return result;
  long double sum = 0;
  for (long long m = lowest; m <= highest; ++m) {
    const long long bins = n / m;
    std::vector<long double> means(bins);
    long double meanOfMeans = 0;
    for (long long b = 0; b < bins; ++b) {
      long double s = 0;
      for (long long i = b * m; i < (b + 1) * m; ++i) s += z[i];
      means[b] = s / m;
      meanOfMeans += means[b];
    }
    meanOfMeans /= bins;
    long double spread = 0;
    for (long double x : means) spread += (x - meanOfMeans) * (x - meanOfMeans);
    const long double sigmaM = std::sqrt(spread / bins);
    const long double white = sigma1 / std::sqrt(static_cast<long double>(m)) *
                              std::sqrt(static_cast<long double>(bins) / (bins - 1));
    result.binSizes.push_back(static_cast<int>(m));
    result.binBetas.push_back(sigmaM / white);
    sum += sigmaM / white;
  }
  if (!result.binSizes.empty()) result.beta = sum / result.binSizes.size();
  return result;
}

TEST(TimeAveragingFactor, HasTheBitsOfTheBinByBinSumsOnAnyThreadCount) {
  // Series lengths that leave partial groups of four bins and a remainder, durations from one point
  // to beyond half the series, white and correlated noise with an offset.
  std::mt19937_64 engine(77);
  std::normal_distribution<double> normal(0.0, 1.0);
  int compared = 0;
  for (const int n : {2, 3, 9, 17, 101, 1000, 4099}) {
    std::vector<long double> z(n);
    long double previous = 0;
    for (long double& x : z) x = previous = 0.6L * previous + static_cast<long double>(normal(engine)) + 0.01L;
    for (const long double duration : {0.4L, 1.0L, 2.6L, 7.3L, 20.0L, 0.3L * n, 1.0L * n}) {
      const TimeAveraging literal = LiteralTimeAveragingFactor(z, duration);
      for (const int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(testing::Message() << n << " points, duration " << static_cast<double>(duration)
                                        << ", " << threads << " threads");
        const TimeAveraging fast = TimeAveragingFactor(z, duration, threads);
        ASSERT_EQ(fast.binSizes, literal.binSizes);
        ASSERT_EQ(std::memcmp(&fast.beta, &literal.beta, 10), 0);
        for (std::size_t k = 0; k < literal.binBetas.size(); ++k)
          ASSERT_EQ(std::memcmp(&fast.binBetas[k], &literal.binBetas[k], 10), 0) << k;
        compared += static_cast<int>(literal.binBetas.size());
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

}  // namespace

TEST(Autocovariances, HandComputedAboutZeroWithTheOneOverNNormalisation) {
  const std::vector<long double> gamma = Autocovariances({1, 2, -1, 0.5L}, 5);
  const std::vector<long double> expected = {6.25L / 4, -0.5L / 4, 0, 0.5L / 4, 0, 0};
  ASSERT_EQ(gamma.size(), expected.size());
  for (std::size_t h = 0; h < expected.size(); ++h) EXPECT_EQ(gamma[h], expected[h]) << "lag " << h;
}

TEST(LevinsonDurbin, HandComputedTinyExample) {
  // gamma = (1, 1/2, 1/5): kappa_1 = 1/2, v_1 = 3/4; kappa_2 = (1/5 - 1/4) / (3/4) = -1/15,
  // phi = (1/2 + 1/30, -1/15) = (8/15, -1/15), v_2 = 3/4 (1 - 1/225) = 168/225.
  const LevinsonDurbinResult result = LevinsonDurbin({1, 0.5L, 0.2L}, 2);
  ASSERT_EQ(result.validOrders, 3);
  EXPECT_TRUE(result.models[0].coefficients.empty());
  EXPECT_EQ(result.models[0].innovationVariance, 1.0L);
  ASSERT_EQ(result.models[1].Order(), 1);
  EXPECT_EQ(result.models[1].coefficients[0], 0.5L);
  EXPECT_EQ(result.models[1].innovationVariance, 0.75L);
  ASSERT_EQ(result.models[2].Order(), 2);
  EXPECT_TRUE(Near(result.models[2].coefficients[0], 8.0L / 15, 1e-18L));
  EXPECT_TRUE(Near(result.models[2].coefficients[1], -1.0L / 15, 1e-18L));
  EXPECT_TRUE(Near(result.models[2].innovationVariance, 168.0L / 225, 1e-18L));
  ASSERT_EQ(result.reflection.size(), 2u);
  EXPECT_TRUE(Near(result.reflection[1], -1.0L / 15, 1e-18L));
}

TEST(LevinsonDurbin, StopsAtTheFirstOrderThatIsNotStationary) {
  struct Case {
    std::vector<long double> gamma;
    int validOrders;
  };
  // (1, 0.9, 0.2): kappa_2 = (0.2 - 0.81) / 0.19 < -1. (1, 1): kappa_1 = 1. gamma(0) <= 0: nothing.
  for (const Case& c : {Case{{1, 0.9L, 0.2L}, 2}, Case{{1, 1, 0.5L}, 1}, Case{{0, 0}, 0},
                        Case{{-1, 0}, 0}}) {
    const LevinsonDurbinResult result = LevinsonDurbin(c.gamma, 2);
    EXPECT_EQ(result.validOrders, c.validOrders) << "gamma(1) = " << static_cast<double>(c.gamma[1]);
    EXPECT_EQ(result.models.size(), static_cast<std::size_t>(c.validOrders));
  }
}

TEST(ArCriterion, IsAiccOfTheInnovationVariance) {
  // N ln v + 2k + 2k(k+1)/(N-k-1), k = p + 1, against libquadmath's logarithm.
  const long double expected = static_cast<long double>(300 * logq(static_cast<__float128>(0.51L))) + 4 +
                               2.0L * 2 * 3 / (300 - 2 - 1);
  EXPECT_TRUE(Near(ArCriterion(0.51L, 1, 300), expected, 1e-15L));
  EXPECT_TRUE(std::isnan(ArCriterion(0.51L, 1, 3)));  // N - k - 1 = 0
  EXPECT_TRUE(std::isnan(ArCriterion(0, 1, 300)));
}

// The order choice against an independent brute force: every order's Yule-Walker system solved
// densely, its innovation variance gamma(0) - sum phi_i gamma(i), AICc with libquadmath's logarithm.
TEST(FitArModel, ChoosesTheOrderOfSmallestAiccAsABruteForceSolutionDoes) {
  const std::vector<long double> series = Simulate(Ar({0.5L, 0.3L}, 1), 400, 11);
  const std::vector<long double> gamma = Autocovariances(series, 10);
  const ArEstimate estimate = FitArModel(series);
  ASSERT_TRUE(estimate.valid);
  ASSERT_EQ(estimate.criterion.size(), 11u);
  int best = 0;
  std::vector<long double> bestPhi;
  long double bestCriterion = 0;
  for (int p = 0; p <= 10; ++p) {
    std::vector<std::vector<long double>> a(p, std::vector<long double>(p));
    std::vector<long double> b(p);
    for (int i = 0; i < p; ++i) {
      for (int j = 0; j < p; ++j) a[i][j] = gamma[std::abs(i - j)];
      b[i] = gamma[i + 1];
    }
    const std::vector<long double> phi = SolveDense(a, b);
    long double v = gamma[0];
    for (int i = 0; i < p; ++i) v -= phi[i] * gamma[i + 1];
    const long double k = p + 1;
    const long double criterion = static_cast<long double>(400 * logq(static_cast<__float128>(v))) +
                                  2 * k + 2 * k * (k + 1) / (400 - k - 1);
    EXPECT_TRUE(Near(estimate.criterion[p], criterion, 1e-12L)) << "order " << p;
    if (p == 0 || criterion < bestCriterion) {
      best = p;
      bestPhi = phi;
      bestCriterion = criterion;
    }
  }
  ASSERT_EQ(estimate.model.Order(), best);
  for (int i = 0; i < best; ++i) EXPECT_TRUE(Near(estimate.model.coefficients[i], bestPhi[i], 1e-15L));
  // The premise of the comparison: the brute force did not pick white noise.
  EXPECT_GE(best, 2);
}

// Long series of known AR models: the coefficients within six asymptotic standard errors
// (at most sqrt(1.5 / N) for these models, also when AICc picks a higher order), the higher
// coefficients near zero, the innovation variance within six standard errors sqrt(2 / N).
TEST(FitArModel, RecoversKnownModelsFromLongSimulatedSeries) {
  const int n = 100000;
  const long double bound = 6 * std::sqrt(1.5L / n);
  for (const ArModel& truth : {Ar({0.7L}, 0.51L), Ar({0.5L, 0.3L}, 2), Ar({0.6L, -0.4L, 0.2L}, 0.3L)}) {
    const ArEstimate estimate = FitArModel(Simulate(truth, n, 3 + truth.Order()));
    ASSERT_TRUE(estimate.valid);
    EXPECT_EQ(estimate.correction, NoiseCorrection::kNone);
    ASSERT_GE(estimate.model.Order(), truth.Order());
    for (int i = 0; i < estimate.model.Order(); ++i) {
      const long double expected = i < truth.Order() ? truth.coefficients[i] : 0;
      EXPECT_TRUE(Near(estimate.model.coefficients[i], expected, bound)) << "order " << truth.Order();
    }
    EXPECT_TRUE(NearRelative(estimate.model.innovationVariance, truth.innovationVariance,
                             6 * std::sqrt(2.0L / n)));
  }
}

TEST(FitArModel, OrderRangeAndUnusableSeries) {
  const std::vector<long double> series = Simulate(Ar({0.7L}, 1), 500, 5);
  const ArEstimate forced = FitArModel(series, 3, 3);
  ASSERT_TRUE(forced.valid);
  EXPECT_EQ(forced.model.Order(), 3);
  EXPECT_TRUE(std::isnan(forced.criterion[2]));
  EXPECT_FALSE(FitArModel({1, 2}).valid);
  EXPECT_FALSE(FitArModel({0, 0, 0, 0, 0}).valid);
  EXPECT_FALSE(FitArModel({1, std::numeric_limits<long double>::quiet_NaN(), 1, 1, 1}).valid);
  // Five points allow orders up to N - 3 = 2.
  EXPECT_EQ(FitArModel({1, -2, 3, 0.5L, -1}, 10).criterion.size(), 3u);
}

TEST(ArAutocovariances, AgreeWithTheImpulseResponseSums) {
  const ArModel ar1 = Ar({0.7L}, 0.51L);
  const std::vector<long double> gamma1 = ArAutocovariances(ar1, 6);
  ASSERT_EQ(gamma1.size(), 7u);
  long double power = 1;
  for (int h = 0; h <= 6; ++h, power *= 0.7L)
    EXPECT_TRUE(NearRelative(gamma1[h], power, 1e-17L)) << "lag " << h;  // 0.51 / (1 - 0.49) = 1
  for (const ArModel& model : {Ar({0.5L, 0.3L}, 2), Ar({0.6L, -0.4L, 0.2L}, 0.3L),
                               Ar({1.2L, -0.5L, 0.1L, -0.05L}, 1), Ar({0.1L}, 0)}) {
    const std::vector<long double> gamma = ArAutocovariances(model, 12);
    const std::vector<long double> reference = ImpulseResponseAutocovariances(model, 12, 5000);
    ASSERT_EQ(gamma.size(), reference.size());
    for (int h = 0; h <= 12; ++h)
      EXPECT_TRUE(Near(gamma[h], reference[h], 1e-16L * reference[0] + 1e-300L)) << "lag " << h;
  }
  EXPECT_TRUE(ArAutocovariances(Ar({1.0L}, 1), 3).empty());
  EXPECT_TRUE(ArAutocovariances(Ar({0.5L, 0.6L}, 1), 3).empty());  // a root outside the unit circle
}

TEST(ArDecayLength, StepsUntilTheImpulseResponseStaysBelowTheTolerance) {
  // 0.5^33 > 1e-10 > 0.5^34.
  EXPECT_EQ(ArDecayLength(Ar({0.5L}, 1), 1e-10L), 34);
  EXPECT_EQ(ArDecayLength(Ar({}, 1), 1e-10L), 0);
  // psi = 1, 0, 0.5, 0, 0.25, ...: zeros alone do not end the memory of an AR(2); the first two
  // values in a row below 1e-3 are psi_19 = 0 and psi_20 = 0.5^10.
  EXPECT_EQ(ArDecayLength(Ar({0, 0.5L}, 1), 1e-3L), 19);
  EXPECT_EQ(ArDecayLength(Ar({2}, 1), 1e-10L), 1000000);
}

TEST(SimulateAr, BurnInDiscardsTheLeadingValuesOfTheSameSeries) {
  const ArModel model = Ar({0.6L, 0.2L}, 1.5L);
  NormalDeviates withBurnIn(MersenneUniform(42));
  NormalDeviates without(MersenneUniform(42));
  const std::vector<long double> tail = SimulateAr(model, 50, 37, withBurnIn);
  const std::vector<long double> whole = SimulateAr(model, 87, 0, without);
  ASSERT_EQ(tail.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(tail[i], whole[37 + i]);
  // The first value of the unburnt series is one innovation: sqrt(1.5) times the first deviate.
  NormalDeviates again(MersenneUniform(42));
  EXPECT_EQ(whole[0], std::sqrt(1.5L) * again.Next());
}

// AR(1) with phi = 0.7 and unit marginal variance. The sample autocorrelations of 200,000 values lie
// within six standard errors of phi^h (Bartlett: var = ((1 + phi^2)(1 - phi^2h) / (1 - phi^2)
// - 2h phi^2h) / N), the variance within six standard errors (2 (1 + phi^2) / (1 - phi^2) / N).
// With the burn-in the first value of a series already has the marginal variance: its mean square
// over 4000 series lies within six standard errors (sqrt(2 / 4000)) of 1, while without burn-in it
// would be the innovation variance 0.51.
TEST(SimulateAr, AutocorrelationAndStationarityOfAnAr1Series) {
  const long double phi = 0.7L;
  const ArModel model = Ar({phi}, 1 - phi * phi);
  const int n = 200000;
  const std::vector<long double> x = Simulate(model, n, 99);
  const std::vector<long double> gamma = Autocovariances(x, 5);
  EXPECT_TRUE(Near(gamma[0], 1, 6 * std::sqrt(2 * (1 + phi * phi) / (1 - phi * phi) / n)));
  long double power = 1;
  for (int h = 1; h <= 5; ++h) {
    power *= phi;
    const long double p2 = power * power;
    const long double variance = ((1 + phi * phi) * (1 - p2) / (1 - phi * phi) - 2 * h * p2) / n;
    EXPECT_TRUE(Near(gamma[h] / gamma[0], power, 6 * std::sqrt(variance))) << "lag " << h;
  }
  NormalDeviates deviates(MersenneUniform(123));
  const int burnIn = ArDecayLength(model, 1e-10L);
  long double meanSquare = 0;
  for (int i = 0; i < 4000; ++i) {
    const long double first = SimulateAr(model, 1, burnIn, deviates)[0];
    meanSquare += first * first;
  }
  meanSquare /= 4000;
  EXPECT_TRUE(Near(meanSquare, 1, 6 * std::sqrt(2.0L / 4000)));
}

TEST(TimeAveragingFactor, HandComputedBins) {
  // z = (1, 1, -1, -1, 1, 1, -1, -1), sigma_1 = 1; duration 2 points: bin sizes 1..4.
  // M = 1: the values themselves, beta = 1 * sqrt(7/8); M = 2: means (1, -1, 1, -1), sigma_M = 1,
  // beta = sqrt(2) sqrt(3/4); M = 3 and 4: two equal bin means, beta = 0.
  const TimeAveraging result = TimeAveragingFactor({1, 1, -1, -1, 1, 1, -1, -1}, 2);
  ASSERT_EQ(result.binSizes, (std::vector<int>{1, 2, 3, 4}));
  const std::vector<long double> expected = {std::sqrt(7.0L / 8), std::sqrt(1.5L), 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(result.binBetas[i], expected[i], 1e-18L)) << i;
  EXPECT_TRUE(Near(result.beta, (expected[0] + expected[1]) / 4, 1e-18L));
  // Half durations round up: 2.6 points give bin sizes round(1.3) = 1 to round(5.2) = 5, cut to the
  // four that leave two whole bins; 1 point gives round(0.5) = 1 to 2.
  EXPECT_EQ(TimeAveragingFactor({1, 1, -1, -1, 1, 1, -1, -1}, 2.6L).binSizes.size(), 4u);
  EXPECT_EQ(TimeAveragingFactor({1, 1, -1, -1, 1, 1, -1, -1}, 1).binSizes, (std::vector<int>{1, 2}));
  EXPECT_TRUE(std::isnan(TimeAveragingFactor({1, -1, 1}, 5).beta));  // a bin size of 3 leaves one bin
  EXPECT_TRUE(std::isnan(TimeAveragingFactor({1, -1, 1, 2}, 0).beta));
  EXPECT_TRUE(std::isnan(TimeAveragingFactor({2, 2, 2, 2}, 1).beta));  // sigma_1 = 0
}

// 200,000 points, bin sizes 10..40 (duration 20 points), so at least 5000 bins: each beta_M estimates
// the ratio of the bin means' spread to the white-noise one with a standard error of about
// beta_M / sqrt(2 Nb) <= beta_M / 100; the bound is eight of those (the bin means of correlated noise
// are slightly correlated themselves). White noise: beta = 1. AR(1) with phi = 0.7: the variance of a
// bin mean is sigma^2 / M [1 + 2 sum_{h<M} (1 - h/M) phi^h], beta_M its square root.
TEST(TimeAveragingFactor, WhiteAndAr1NoiseAgainstTheory) {
  const int n = 200000;
  for (const long double phi : {0.0L, 0.7L}) {
    const std::vector<long double> z = Simulate(Ar({phi}, 1 - phi * phi), n, 2024);
    const TimeAveraging result = TimeAveragingFactor(z, 20);
    ASSERT_EQ(result.binSizes.size(), 31u);
    long double theoryMean = 0;
    for (std::size_t i = 0; i < result.binSizes.size(); ++i) {
      const int m = result.binSizes[i];
      long double sum = 1, power = 1;
      for (int h = 1; h < m; ++h) {
        power *= phi;
        sum += 2 * (1 - static_cast<long double>(h) / m) * power;
      }
      const long double theory = std::sqrt(sum);
      theoryMean += theory / result.binSizes.size();
      EXPECT_TRUE(NearRelative(result.binBetas[i], theory, 8 / std::sqrt(2.0L * (n / m))))
          << "phi " << static_cast<double>(phi) << ", M " << m;
    }
    EXPECT_TRUE(NearRelative(result.beta, theoryMean, 8 / std::sqrt(2.0L * (n / 40))));
    if (phi > 0) {
      EXPECT_GT(result.beta, 1.9L);  // about 2.4: clearly beyond the hint's 1.2
    }
  }
}

TEST(PermutationShifts, EveryShiftWhenTheCountAllows) {
  EXPECT_EQ(PermutationShifts(5, 4), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(PermutationShifts(5, 100), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(PermutationShifts(2, 1), (std::vector<int>{1}));
  EXPECT_TRUE(PermutationShifts(1, 10).empty());
  EXPECT_TRUE(PermutationShifts(10, 0).empty());
}

// Fewer copies than shifts: `count` distinct shifts in 1..N-1, increasing, with gaps of floor or ceil
// of N / (count + 1), starting at floor(N / (count + 1)): spread over the series, not its first shifts.
TEST(PermutationShifts, SpreadEvenlyWhenThereAreMoreShiftsThanCopies) {
  struct Case {
    int n, count;
  };
  for (const Case c : {Case{1000, 200}, Case{1000, 998}, Case{1001, 999}, Case{100000, 1000}, Case{3, 1},
                       Case{300, 7}}) {
    const std::vector<int> shifts = PermutationShifts(c.n, c.count);
    ASSERT_EQ(shifts.size(), static_cast<std::size_t>(c.count)) << c.n << " " << c.count;
    const int gap = c.n / (c.count + 1);
    EXPECT_EQ(shifts.front(), gap);
    EXPECT_GE(shifts.front(), 1);
    EXPECT_LE(shifts.back(), c.n - 1);
    EXPECT_GE(shifts.back(), c.n - 1 - gap);
    for (std::size_t i = 1; i < shifts.size(); ++i) {
      const int step = shifts[i] - shifts[i - 1];
      EXPECT_TRUE(step == gap || step == gap + 1) << c.n << " " << c.count << " at " << i;
    }
    EXPECT_EQ(std::set<int>(shifts.begin(), shifts.end()).size(), shifts.size());
  }
}

TEST(ShiftedResidualCopy, RotatesTheResidualsForwardOntoTheModel) {
  const std::vector<long double> model = {10, 20, 30, 40};
  const std::vector<long double> residuals = {1, 2, 3, 4};
  struct Case {
    long long shift;
    std::vector<long double> copy;
  };
  for (const Case& c : {Case{0, {11, 22, 33, 44}}, Case{1, {14, 21, 32, 43}}, Case{5, {14, 21, 32, 43}},
                        Case{-1, {12, 23, 34, 41}}, Case{3, {12, 23, 34, 41}}})
    EXPECT_EQ(ShiftedResidualCopy(model, residuals, c.shift), c.copy) << "shift " << c.shift;
  EXPECT_TRUE(ShiftedResidualCopy(model, {1, 2, 3}, 1).empty());
  EXPECT_TRUE(ShiftedResidualCopy({}, {}, 1).empty());
}

TEST(ReducedChi2OfResiduals, SumOfSquaresOverTheDegreesOfFreedom) {
  EXPECT_EQ(ReducedChi2OfResiduals({1, 2, -2}, 1), 4.5L);
  EXPECT_EQ(ReducedChi2OfResiduals({1, 2, -2}, 0), 3.0L);
  EXPECT_TRUE(std::isnan(ReducedChi2OfResiduals({1, 2, -2}, 3)));
}
