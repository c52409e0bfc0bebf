// Tests of the error methods: the names, the AR copies' noise against the model's autocovariances
// (closed form and impulse-response sums), the permutation copies and shift set, the campaign of
// each method for one and two threads, mc through the method path as the plain campaign, the noise
// diagnostics and the scale factor against independent sums, the hint lines' limit; copies of a best
// fit at p = 0 that move to their own minima, failed copies counted and the limit beyond which they
// fail the method, a direct fit that did not converge as the best fit, the diagnostics and the copies
// with the model's options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "error_methods.h"
#include "evaluation.h"
#include "evaluation_core.h"
#include "fit_campaign.h"
#include "limb_darkening_reference.h"
#include "message_catalogue.h"
#include "noise_test_support.h"
#include "results_export.h"
#include "report_layout.h"
#include "results_report.h"
#include "test_support.h"

namespace {

const long double kNaN = std::numeric_limits<long double>::quiet_NaN();

const ParameterVector kTruth = MakeParameterVector(2.75L, 11.24L, 0.6L, 0.2L, 0, 0.39L, 0.025L, 0);
const ParameterVector kStart = MakeParameterVector(2.752L, 12.0L, 0.55L, 0.22L, 0.01L, 0.38L, 0, 0);

// The file index of the point t-th in time (0-based) when the lines are shuffled: 7 t mod n + 1, a
// permutation for n not divisible by 7, which puts neighbours in time 7 lines apart.
int ShuffledIndex(int t, int n) { return 7 * t % n + 1; }

// n points evenly over 0.6 h around t0, in file order shuffled in time when `shuffled`, the true
// model plus AR(1) noise (phi; 0 for white) of marginal sigma `sigma` in time order, errors `sigma`.
std::unique_ptr<DataSet> Curve(int n, long double phi, long double sigma, std::uint64_t seed,
                               bool shuffled = false) {
  auto data = std::make_unique<DataSet>();
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  data->pointCount = n;
  long double x = sigma * normal(engine);
  for (int t = 0; t < n; ++t) {
    if (t > 0) x = phi * x + sigma * std::sqrt(1 - phi * phi) * normal(engine);
    const int i = shuffled ? ShuffledIndex(t, n) : t + 1;
    data->times[i] = 2.45L + 0.6L * t / (n - 1);
    data->fluxes[i] = ModelFlux(kTruth, data->times[i]) + x;
    data->fluxErrors[i] = sigma;
  }
  data->measuredFluxes = data->fluxes;
  return data;
}

EvaluationInputs Inputs(int count) {
  EvaluationInputs inputs;
  inputs.startValues = kStart;
  inputs.varySlope = true;
  inputs.varyQuadratic = true;
  inputs.variationCount = count;
  return inputs;
}

TEST(ErrorMethods, NamesAndWhatIsNoName) {
  const struct {
    const char* name;
    bool known;
    ErrorMethod method;
  } cases[] = {{"mc", true, ErrorMethod::kMonteCarlo},
               {"ar", true, ErrorMethod::kAutoregressive},
               {"permutation", true, ErrorMethod::kPermutation},
               {"MC", false, {}},
               {"", false, {}},
               {"perm", false, {}},
               {"ar ", false, {}}};
  for (const auto& c : cases) {
    const std::optional<ErrorMethod> method = ErrorMethodNamed(c.name);
    ASSERT_EQ(method.has_value(), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(*method, c.method) << c.name;
      EXPECT_STREQ(ErrorMethodName(*method), c.name);
    }
  }
}

// Many copies of one series: the noise (copy - model) / sigma, read in time order, has the model's
// autocovariances at every lag and already at the first point (the burn-in leaves no transient).
TEST(ArCopies, NoiseHasTheModelsAutocovariancesInTimeOrder) {
  constexpr int kN = 40;
  constexpr int kCopies = 4000;
  // File order shuffled in time, flux errors that differ from point to point.
  auto data = Curve(kN, 0, 0.01L, 3, true);
  for (int i = 1; i <= kN; ++i) data->fluxErrors[i] = 0.005L + 0.0002L * i;
  const ResidualSeries series = ResidualsInTimeOrder(*data, kTruth);
  for (int t = 1; t < kN; ++t) ASSERT_LT(data->times[series.order[t - 1]], data->times[series.order[t]]);

  const struct {
    ArModel model;
    std::vector<long double> expected;  // gamma(0..3)
  } cases[] = {
      // AR(1): gamma(h) = sigma_eps^2 phi^h / (1 - phi^2) = 0.7^h for sigma_eps^2 = 0.51.
      {Ar({0.7L}, 0.51L), {1, 0.7L, 0.49L, 0.343L}},
      {Ar({0.5L, 0.3L}, 1), ImpulseResponseAutocovariances(Ar({0.5L, 0.3L}, 1), 3, 2000)},
  };
  for (const auto& c : cases) {
    const CopyMaker make = ArCopies(series, c.model);
    MersenneTwisterRandom random;
    random.Seed(11);
    std::vector<long double> copy(kN + 1);
    std::vector<long double> sums(4, 0);
    long double firstSquares = 0;
    long long pairs[4] = {};
    for (int k = 1; k <= kCopies; ++k) {
      make(k, random, copy.data());
      std::vector<long double> x(kN);
      for (int t = 0; t < kN; ++t) {
        const int i = series.order[t];
        x[t] = (copy[i] - series.model[t]) / data->fluxErrors[i];
      }
      firstSquares += x[0] * x[0];
      for (int h = 0; h <= 3; ++h)
        for (int t = 0; t + h < kN; ++t) {
          sums[h] += x[t] * x[t + h];
          ++pairs[h];
        }
    }
    const long double gamma0 = c.expected[0];
    for (int h = 0; h <= 3; ++h)
      EXPECT_NEAR(sums[h] / pairs[h], c.expected[h], 0.04L * gamma0) << "order " << c.model.Order() << " lag " << h;
    EXPECT_NEAR(firstSquares / kCopies, gamma0, 0.1L * gamma0) << "order " << c.model.Order();
  }
}

// Least-squares residual of y against the columns (normal equations, Gauss-Jordan with partial
// pivoting): another way than the Gram-Schmidt basis under test.
std::vector<long double> LeastSquaresRemainder(const std::vector<std::vector<long double>>& columns,
                                               const std::vector<long double>& y) {
  const std::size_t k = columns.size(), n = y.size();
  std::vector<std::vector<long double>> a(k, std::vector<long double>(k + 1, 0));
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j)
      for (std::size_t t = 0; t < n; ++t) a[i][j] += columns[i][t] * columns[j][t];
    for (std::size_t t = 0; t < n; ++t) a[i][k] += columns[i][t] * y[t];
  }
  for (std::size_t c = 0; c < k; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < k; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    std::swap(a[c], a[pivot]);
    for (std::size_t r = 0; r < k; ++r) {
      if (r == c) continue;
      const long double f = a[r][c] / a[c][c];
      for (std::size_t j = c; j <= k; ++j) a[r][j] -= f * a[c][j];
    }
  }
  std::vector<long double> remainder = y;
  for (std::size_t j = 0; j < k; ++j)
    for (std::size_t t = 0; t < n; ++t) remainder[t] -= a[j][k] / a[j][j] * columns[j][t];
  return remainder;
}

// The squared length of the part of v (in time order, in units of the errors) outside the span of
// the design's columns divided by the points' errors.
long double SquaredOutsideTheDesign(const FitDesign& design, const ResidualSeries& series,
                                    const std::vector<long double>& v) {
  std::vector<std::vector<long double>> normalised = design.columns;
  for (auto& column : normalised)
    for (std::size_t t = 0; t < column.size(); ++t) column[t] /= series.errors[t];
  long double left = 0;
  for (long double r : LeastSquaresRemainder(normalised, v)) left += r * r;
  return left;
}

TEST(PermutationCopies, ModelPlusTheResidualsWithTheAbsorbedPartRestoredRotatedInTimeOrder) {
  // Copy k at the point t-th in time: the model there plus, from the point shifts[k-1] earlier in
  // time, its residual and a part that lies in the span of the fit's normalised derivative columns
  // (what the fit absorbs of the noise), drawn afresh for each copy.
  constexpr int kN = 60;
  auto data = Curve(kN, 0.0L, 0.01L, 5, true);
  EvaluationInputs inputs = Inputs(3);
  inputs.varyQuadratic = false;  // seven columns, well conditioned on 60 points
  const ResidualSeries series = ResidualsInTimeOrder(*data, kStart);
  const FitDesign design = DesignInTimeOrder(inputs, *data, kStart, series);
  ASSERT_EQ(design.columns.size(), 7u);
  const std::vector<int> shifts = {1, 5, 59};
  const CopyMaker make = PermutationCopies(series, shifts, design);
  MersenneTwisterRandom random;
  random.Seed(4);
  std::vector<long double> previous;
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    std::vector<long double> copy(kN + 1, kNaN);
    make(k, random, copy.data());
    std::vector<long double> absorbed(kN);  // normalised, at the point it came from
    long double size = 0;
    for (int t = 0; t < kN; ++t) {
      const int from = (t - shifts[k - 1] + kN) % kN;
      const int to = series.order[t];
      const long double residual =
          data->measuredFluxes[series.order[from]] - ModelFlux(kStart, data->times[series.order[from]]);
      absorbed[from] = (copy[to] - ModelFlux(kStart, data->times[to]) - residual) / series.errors[from];
      size += absorbed[from] * absorbed[from];
    }
    // Of the order of the noise in 7 of 60 directions, and in their span.
    ASSERT_GT(size, 0.1L);
    ASSERT_LT(size, 100.0L);
    EXPECT_LT(SquaredOutsideTheDesign(design, series, absorbed), 1e-16L * size);
    // Another draw for every copy.
    if (!previous.empty()) {
      EXPECT_FALSE(SameBits(previous[0], absorbed[0]));
    }
    previous = absorbed;
  }
}

TEST(AbsorbedWhiteNoise, RestoresTheResidualsToTheNoisesVarianceInEveryDirection) {
  // Under white noise of variance s^2 the residuals of a fit have the covariance s^2 (I - Q Q^T):
  // nothing along the design's columns. The absorbed part must supply exactly that: along every
  // direction of the columns' span its square is s^2 on average over many draws, as for white
  // noise (here the constant, the trend and a column that is one point of its own).
  constexpr int kN = 40;
  FitDesign design;
  design.errors.assign(kN, 0.5L);
  design.columns.assign(3, std::vector<long double>(kN));
  for (int t = 0; t < kN; ++t) {
    design.columns[0][t] = 1;
    design.columns[1][t] = t;
    design.columns[2][t] = t == 17 ? 1 : 0;  // a point of its own
  }
  const DesignBasis basis = OrthonormalDesignBasis(design);
  ASSERT_EQ(basis.rank, 3);
  std::mt19937_64 engine(8);
  NormalDeviates deviates([&engine] { return static_cast<long double>(engine() >> 11) / 9007199254740992.0L; });
  constexpr int kDraws = 20000;
  const long double scale = 1.5L;
  long double projected[3] = {0, 0, 0};
  long double atPoint17 = 0;
  for (int d = 0; d < kDraws; ++d) {
    const std::vector<long double> x = AbsorbedWhiteNoise(basis, design.errors, scale, deviates);
    ASSERT_EQ(x.size(), static_cast<std::size_t>(kN));
    // The constant, the trend and point 17 (normalised by the errors).
    long double sum = 0, trend = 0, trendNorm = 0;
    const long double meanT = (kN - 1) / 2.0L;
    for (int t = 0; t < kN; ++t) {
      sum += x[t] / 0.5L;
      trend += (t - meanT) * x[t] / 0.5L;
      trendNorm += (t - meanT) * (t - meanT);
    }
    const long double c = sum / std::sqrt(static_cast<long double>(kN));
    const long double l = trend / std::sqrt(trendNorm);
    projected[0] += c * c / kDraws;
    projected[1] += l * l / kDraws;
    atPoint17 += (x[17] / 0.5L) * (x[17] / 0.5L) / kDraws;
  }
  // White noise of variance scale^2 in these directions (the standard error of a mean of chi^2_1
  // over 20000 draws is 1 %; 5 % is five of them).
  EXPECT_NEAR(static_cast<double>(projected[0]), 2.25, 0.11);
  EXPECT_NEAR(static_cast<double>(projected[1]), 2.25, 0.11);
  EXPECT_NEAR(static_cast<double>(atPoint17), 2.25, 0.11);
  // A malformed design gives nothing.
  FitDesign bad = design;
  bad.errors[3] = 0;
  EXPECT_EQ(OrthonormalDesignBasis(bad).rank, 0);
  EXPECT_TRUE(AbsorbedWhiteNoise(OrthonormalDesignBasis(bad), bad.errors, scale, deviates).empty());
}

struct MethodRun {
  std::unique_ptr<CampaignResults> results = std::make_unique<CampaignResults>();
  std::unique_ptr<DataSet> data;
  EvaluationInputs inputs;
  DirectFitResult direct;
  bool ok = false;
};

MethodRun RunMethod(const DataSet& data, int count, MethodSettings method, int threads,
                    std::uint64_t seed = 9) {
  MethodRun run;
  run.data = std::make_unique<DataSet>(data);
  run.inputs = Inputs(count);
  run.direct = FitMeasurements(run.inputs, *run.data);
  MersenneTwisterRandom random;
  random.Seed(seed);
  CampaignOptions options;
  options.threads = threads;
  run.ok = RunMethodCampaign(run.inputs, *run.data, random, EvaluationOutput{}, "test.txt", *run.results,
                             options, method, run.direct);
  return run;
}

TEST(RunMethodCampaign, PermutationUsesEveryShiftWhenTheCountAllowsElseSpreadShifts) {
  TemporaryDirectory dir;
  constexpr int kN = 60;
  auto data = Curve(kN, 0.7L, 0.01L, 21, true);
  const struct {
    int count, fits, lastShift;
  } cases[] = {{100, kN - 1, kN - 1}, {kN - 1, kN - 1, kN - 1}, {10, 10, 10 * kN / 11}};
  for (const auto& c : cases) {
    MethodSettings method;
    method.method = ErrorMethod::kPermutation;
    MethodRun run = RunMethod(*data, c.count, method, 1);
    ASSERT_TRUE(run.direct.Ok());
    EXPECT_EQ(run.results->fitCount, c.fits) << c.count;
    EXPECT_EQ(run.inputs.variationCount, c.count) << "the inputs are not changed";
    EXPECT_EQ(run.results->noise.shiftCount, c.fits) << c.count;
    EXPECT_EQ(run.results->completedFits, c.fits) << c.count;
    // The last fit's copy stays behind as the varied fluxes: the residuals rotated by the last
    // shift, with a part in the span of the fit's normalised derivative columns restored.
    const ResidualSeries series = ResidualsInTimeOrder(*data, run.direct.parameters);
    const FitDesign design = DesignInTimeOrder(run.inputs, *data, run.direct.parameters, series);
    std::vector<long double> absorbed(kN);
    long double size = 0;
    for (int t = 0; t < kN; ++t) {
      const int from = (t - c.lastShift + kN) % kN;
      absorbed[from] = (run.data->variedFluxes[series.order[t]] - series.model[t] - series.residuals[from]) /
                       series.errors[from];
      size += absorbed[from] * absorbed[from];
    }
    EXPECT_GT(size, 0.01L) << c.count;
    EXPECT_LT(SquaredOutsideTheDesign(design, series, absorbed), 1e-12L * size) << c.count;
  }
}

TEST(RunMethodCampaign, ArAndPermutationGiveTheSameFitsForOneAndTwoThreads) {
  TemporaryDirectory dir;
  auto data = Curve(150, 0.7L, 0.01L, 17);
  for (const ErrorMethod m : {ErrorMethod::kAutoregressive, ErrorMethod::kPermutation}) {
    MethodSettings method;
    method.method = m;
    const MethodRun one = RunMethod(*data, 24, method, 1);
    const MethodRun two = RunMethod(*data, 24, method, 2);
    ASSERT_EQ(one.results->completedFits, 24) << ErrorMethodName(m);
    ASSERT_EQ(two.results->completedFits, 24) << ErrorMethodName(m);
    for (int k = 1; k <= 24; ++k) {
      for (int j = 1; j <= kParameterCount; ++j)
        EXPECT_TRUE(SameBits(one.results->fitted[k][j], two.results->fitted[k][j])) << ErrorMethodName(m) << k;
      EXPECT_TRUE(SameBits(one.results->fitChi2[k], two.results->fitChi2[k])) << ErrorMethodName(m) << k;
    }
    // The copies really differ from fit to fit, and each fit moved away from the best fit.
    EXPECT_NE(one.results->fitted[1][kT0], one.results->fitted[2][kT0]) << ErrorMethodName(m);
    EXPECT_NE(one.results->fitted[1][kT0], one.direct.parameters[kT0]) << ErrorMethodName(m);
  }
  // The AR model of these residuals of AR(1) noise with phi = 0.7 has a strong memory.
  MethodSettings ar;
  ar.method = ErrorMethod::kAutoregressive;
  const MethodRun run = RunMethod(*data, 2, ar, 1);
  ASSERT_TRUE(run.results->noise.ar.valid);
  ASSERT_GE(run.results->noise.ar.model.Order(), 1);
  EXPECT_GT(run.results->noise.ar.model.coefficients[0], 0.4L);
}

TEST(RunMethodCampaign, McIsThePlainCampaignBitForBit) {
  TemporaryDirectory dir;
  auto data = Curve(120, 0, 0.01L, 4);
  MethodSettings mc;
  const MethodRun viaMethod = RunMethod(*data, 15, mc, 2, 33);
  auto plainData = std::make_unique<DataSet>(*data);
  auto plain = std::make_unique<CampaignResults>();
  MersenneTwisterRandom random;
  random.Seed(33);
  RunFitCampaign(Inputs(15), *plainData, random, EvaluationOutput{}, "test.txt", *plain);
  ASSERT_EQ(viaMethod.results->completedFits, 15);
  ASSERT_EQ(plain->completedFits, 15);
  for (int k = 1; k <= 15; ++k)
    for (int j = 1; j <= kParameterCount; ++j)
      EXPECT_TRUE(SameBits(viaMethod.results->fitted[k][j], plain->fitted[k][j])) << k << " " << j;
  EXPECT_EQ(viaMethod.results->fitCount, 15);
}

// Reduced chi² and beta written out independently: sums over the residuals of the direct fit in
// time order, bins of M points from the start.
TEST(DiagnoseResiduals, ReducedChi2BetaAndTheScaleFactorAgainstIndependentSums) {
  TemporaryDirectory dir;
  auto data = Curve(300, 0.7L, 0.01L, 8, true);
  const EvaluationInputs inputs = Inputs(2);
  const DirectFitResult direct = FitMeasurements(inputs, *data);
  ASSERT_TRUE(direct.Ok());
  NoiseSummary noise;
  DiagnoseResiduals(inputs, *data, direct.parameters, direct.Ok(), noise);

  std::vector<long double> z;  // in time order
  for (int t = 0; t < 300; ++t) {
    const int i = ShuffledIndex(t, 300);
    z.push_back((data->measuredFluxes[i] - ModelFlux(direct.parameters, data->times[i])) / 0.01L);
  }
  long double squares = 0;
  for (long double v : z) squares += v * v;
  const long double reducedChi2 = squares / (300 - 8);
  EXPECT_NEAR(noise.reducedChi2, reducedChi2, 1e-15L * reducedChi2);

  long double tE = 0, tD = 0, fwhm = 0;
  EclipseDurations(direct.parameters, tE, tD, fwhm);
  const long double ingress = (tE - tD) / 2 / (0.6L / 299);
  long double mean = 0;
  for (long double v : z) mean += v;
  mean /= 300;
  long double s1 = 0;
  for (long double v : z) s1 += (v - mean) * (v - mean);
  s1 = std::sqrt(s1 / 300);
  long double betaSum = 0;
  int sizes = 0;
  for (int m = std::max(1L, std::lround(static_cast<double>(ingress / 2))); m <= std::lround(static_cast<double>(2 * ingress)); ++m) {
    const int bins = 300 / m;
    if (bins < 2) continue;
    std::vector<long double> means(bins, 0);
    for (int b = 0; b < bins; ++b) {
      for (int t = 0; t < m; ++t) means[b] += z[b * m + t];
      means[b] /= m;
    }
    long double bm = 0;
    for (long double v : means) bm += v;
    bm /= bins;
    long double sm = 0;
    for (long double v : means) sm += (v - bm) * (v - bm);
    sm = std::sqrt(sm / bins);
    betaSum += sm / (s1 / std::sqrt(static_cast<long double>(m)) * std::sqrt(bins / (bins - 1.0L)));
    ++sizes;
  }
  ASSERT_GT(sizes, 3);
  const long double beta = betaSum / sizes;
  EXPECT_NEAR(noise.beta, beta, 1e-12L);
  EXPECT_GT(beta, 1.2L);  // AR(1) noise with phi = 0.7 over bins of 10 and more points

  // --scale-errors: every flux error times max(1, sqrt(reduced chi²)) * max(1, beta), the direct
  // fit's errors with them.
  const long double factor = std::max(1.0L, std::sqrt(reducedChi2)) * std::max(1.0L, beta);
  MethodSettings scaled;
  scaled.scaleErrors = true;
  const MethodRun run = RunMethod(*data, 3, scaled, 1);
  EXPECT_TRUE(run.results->noise.scaled);
  EXPECT_NEAR(run.results->noise.scaleFactor, factor, 1e-12L * factor);
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(run.data->fluxErrors[i], 0.01L * run.results->noise.scaleFactor);
  EXPECT_NEAR(run.direct.errors[kT0], direct.errors[kT0] * factor, 1e-12L * direct.errors[kT0] * factor);

  const struct {
    long double beta, reducedChi2, factor;
  } factors[] = {{1.5L, 2.25L, 2.25L}, {0.8L, 0.5L, 1}, {kNaN, 4, 2}, {1.3L, kNaN, 1.3L}, {kNaN, kNaN, 1}};
  for (const auto& f : factors)
    EXPECT_EQ(ErrorScaleFactor(f.beta, f.reducedChi2), f.factor) << static_cast<double>(f.beta);
}

TEST(NoiseHintLines, OnlyAboveTheLimitAndOnlyThenInTheReport) {
  const struct {
    long double beta, reducedChi2;
    std::vector<std::string> lines;
  } cases[] = {
      {1.2L, 1.2L, {}},
      {kNaN, kNaN, {}},
      {1.21L, 0.9L,
       {"Hinweis: beta = 1.21 > 1.2: die Residuen sind zeitlich korreliert; unabhängige Variationen "
        "unterschätzen dann die Fehler."}},
      {0.5L, 1.856L,
       {"Hinweis: chi²(reduziert) des Fits der Messwerte = 1.86 > 1.2: die Messwerte streuen stärker, als "
        "ihre Fehler angeben."}},
  };
  auto data = Curve(60, 0, 0.01L, 2);
  EvaluationInputs inputs = Inputs(1);
  auto results = std::make_unique<CampaignResults>();
  results->completedFits = 1;
  results->fitted[1] = kTruth;
  EclipseDurations(kTruth, results->tE[1], results->tD[1], results->fwhm[1]);
  ComputeStatistics(1, *results);
  const std::vector<std::string> plainScreen = ReportScreenLines(inputs, *data, *results);
  const std::vector<std::string> plainFile = ReportFileLines(inputs, *data, *results);
  for (const auto& c : cases) {
    results->noise.beta = c.beta;
    results->noise.reducedChi2 = c.reducedChi2;
    EXPECT_EQ(NoiseHintLines(results->noise), c.lines) << static_cast<double>(c.beta);
    // The report: exactly the plain report, then the hint lines (in the file before its blank line).
    std::vector<std::string> screen = plainScreen;
    for (const std::string& line : c.lines) screen.push_back(" " + line);
    EXPECT_EQ(ReportScreenLines(inputs, *data, *results), screen);
    std::vector<std::string> file = plainFile;
    file.insert(file.end() - 1, c.lines.begin(), c.lines.end());
    EXPECT_EQ(ReportFileLines(inputs, *data, *results), file);
  }
}

// A central passage (p = 0 in truth): the direct fit ends at p near 0, where the model depends on p
// only through p², so the fitter's derivative in p nearly vanishes and every damped step from there
// gains almost nothing. The copies must still move to their own minima: the spread of t0 is then the
// direct fit's covariance error (t0 is uncorrelated with p by the symmetry), not a frozen 0.
std::unique_ptr<DataSet> CentralCurve(std::uint64_t seed) {
  const ParameterVector truth = MakeParameterVector(2.75L, 11.24L, 0, 0.2L, 0, 0.39L, 0, 0);
  auto data = std::make_unique<DataSet>();
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  constexpr int kN = 300;
  data->pointCount = kN;
  for (int i = 1; i <= kN; ++i) {
    data->times[i] = 2.45L + 0.6L * (i - 1) / (kN - 1);
    data->fluxes[i] = ModelFlux(truth, data->times[i]) + 0.004L * normal(engine);
    data->fluxErrors[i] = 0.004L;
  }
  data->measuredFluxes = data->fluxes;
  return data;
}

TEST(RunMethodCampaign, CopiesOfABestFitAtPZeroMoveToTheirOwnMinima) {
  TemporaryDirectory dir;
  const std::unique_ptr<DataSet> data = CentralCurve(5);
  for (const ErrorMethod m : {ErrorMethod::kAutoregressive, ErrorMethod::kPermutation}) {
    MethodRun run;
    run.data = std::make_unique<DataSet>(*data);
    run.inputs = Inputs(60);
    run.inputs.startValues[kP] = 0.3L;
    run.inputs.varySlope = run.inputs.varyQuadratic = false;
    run.inputs.startValues[kM] = 0;
    run.direct = FitMeasurements(run.inputs, *run.data);
    ASSERT_TRUE(run.direct.Ok());
    ASSERT_LT(std::fabs(run.direct.parameters[kP]), 1e-4L) << "the premise: the best fit ends at p near 0";
    MethodSettings method;
    method.method = m;
    MersenneTwisterRandom random;
    random.Seed(3);
    run.ok = RunMethodCampaign(run.inputs, *run.data, random, EvaluationOutput{}, "", *run.results, {}, method,
                               run.direct);
    ASSERT_TRUE(run.ok) << ErrorMethodName(m);
    ASSERT_TRUE(CampaignComplete(*run.results)) << ErrorMethodName(m);
    ComputeStatistics(run.results->fitCount, *run.results);
    const long double spread = run.results->parameterSpreads[kT0];
    const long double error = run.direct.errors[kT0];
    EXPECT_GT(spread, 0.5L * error) << ErrorMethodName(m) << ": " << static_cast<double>(spread * 3600) << " s against "
                                    << static_cast<double>(error * 3600) << " s";
    EXPECT_LT(spread, 2 * error) << ErrorMethodName(m);
    EXPECT_GT(run.results->parameterSpreads[kV], 0.1L * run.direct.errors[kV]) << ErrorMethodName(m);
    EXPECT_GT(run.results->fwhmSpread, 0) << ErrorMethodName(m);
  }
}

// The copies' values: the measured fluxes, with a NaN at one point for the fits in `bad`, which
// then fail (chi² not finite), and a small shift of the level that differs from copy to copy.
CopyMaker CopiesFailingAt(const DataSet& data, std::vector<int> bad) {
  return [&data, bad](std::int32_t k, RandomSource&, long double* copy) {
    for (int i = 1; i <= data.pointCount; ++i) copy[i] = data.measuredFluxes[i] + 1e-4L * (k % 7);
    for (const int b : bad)
      if (b == k) copy[17] = kNaN;
  };
}

TEST(RunFitCampaign, AFailedCopyIsCountedAndLeftOutMoreThanATenthFailTheCampaign) {
  TemporaryDirectory dir;
  auto data = Curve(120, 0, 0.01L, 4);
  EvaluationInputs inputs = Inputs(20);
  const DirectFitResult direct = FitMeasurements(inputs, *data);
  ASSERT_TRUE(direct.Ok());
  inputs.startValues = direct.parameters;
  auto run = [&](const std::vector<int>& bad, std::vector<CoreMessage>& messages, CampaignResults& results) {
    DataSet copy = *data;
    MersenneTwisterRandom random;
    random.Seed(1);
    EvaluationOutput output;
    output.messages = [&messages](const CoreMessage& m, MessageDestination) { messages.push_back(m); };
    CampaignOptions options;
    options.copies = CopiesFailingAt(*data, bad);
    options.threads = 2;
    return RunFitCampaign(inputs, copy, random, output, "", results, options);
  };
  std::vector<CoreMessage> none;
  auto clean = std::make_unique<CampaignResults>();
  ASSERT_TRUE(run({}, none, *clean));
  ASSERT_EQ(clean->completedFits, 20);
  EXPECT_EQ(clean->failedCopies, 0);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(MostFailedCopies(20), 2);
  const struct {
    std::vector<int> bad;
    bool complete;
  } cases[] = {{{3}, true}, {{1, 20}, true}, {{2, 5, 9}, false}, {{4, 6, 8, 10, 12}, false}};
  for (const auto& c : cases) {
    std::vector<CoreMessage> messages;
    auto results = std::make_unique<CampaignResults>();
    const bool ok = run(c.bad, messages, *results);
    const int failed = static_cast<int>(c.bad.size());
    EXPECT_EQ(ok, c.complete) << failed;
    EXPECT_EQ(CampaignComplete(*results), c.complete) << failed;
    EXPECT_EQ(results->fitCount, 20);
    EXPECT_EQ(results->failedCopies, failed);
    // Every copy was fitted; the good ones stand in order in the first slots, as the clean run's.
    ASSERT_EQ(results->completedFits, 20 - failed);
    int slot = 0;
    for (int k = 1; k <= 20; ++k) {
      if (std::find(c.bad.begin(), c.bad.end(), k) != c.bad.end()) continue;
      ++slot;
      for (int j = 1; j <= kParameterCount; ++j)
        EXPECT_TRUE(SameBits(results->fitted[slot][j], clean->fitted[k][j])) << failed << " " << k;
      EXPECT_TRUE(SameBits(results->fwhm[slot], clean->fwhm[k])) << k;
    }
    // No line per failed copy; beyond the limit the count, the first failed copy's reason and
    // campaign.failed.
    if (c.complete) {
      EXPECT_TRUE(messages.empty()) << failed;
    } else {
      ASSERT_EQ(messages.size(), 3u) << failed;
      EXPECT_EQ(messages[0], Say("campaign.too_many_failed_copies",
                                 {{"failed", std::to_string(failed)}, {"copies", "20"}, {"most", "2"}}));
      EXPECT_EQ(Text(messages[0]), "Die Fits von " + std::to_string(failed) +
                                       " der 20 Kopien sind fehlgeschlagen, mehr als die zulässigen 2 (ein Zehntel)");
      EXPECT_EQ(messages[1], Say("campaign.fit_not_finite", {{"fit", std::to_string(c.bad.front())}}));
      EXPECT_EQ(messages[2], Say("campaign.failed"));
    }
  }
}

TEST(RunMethodCampaign, FailedCopiesInTheReportAndTheJson) {
  NoiseSummary noise;
  noise.method = ErrorMethod::kAutoregressive;
  noise.copyCount = 200;
  const struct {
    int failed;
    std::vector<std::string> lines;
  } cases[] = {
      {0, {"Fehlerverfahren ar: Monte-Carlo mit AR(0)-Rauschen nach den Residuen"}},
      {1,
       {"Fehlerverfahren ar: Monte-Carlo mit AR(0)-Rauschen nach den Residuen",
        "1 von 200 Kopien ließ sich nicht fitten und fehlt in der Statistik"}},
      {7,
       {"Fehlerverfahren ar: Monte-Carlo mit AR(0)-Rauschen nach den Residuen",
        "7 von 200 Kopien ließen sich nicht fitten und fehlen in der Statistik"}},
  };
  for (const auto& c : cases) {
    noise.failedCopies = c.failed;
    EXPECT_EQ(MethodReportLines(noise), c.lines) << c.failed;
  }
  // The JSON: the copies and the failed ones with ar and permutation, nothing of them with mc.
  auto data = Curve(60, 0, 0.01L, 2);
  EvaluationInputs inputs = Inputs(10);
  auto results = std::make_unique<CampaignResults>();
  results->fitCount = 10;
  results->completedFits = 9;
  results->failedCopies = 1;
  results->fitted[1] = kTruth;
  ComputeStatistics(10, *results);
  DirectFitResult direct;
  for (const ErrorMethod m : {ErrorMethod::kMonteCarlo, ErrorMethod::kAutoregressive, ErrorMethod::kPermutation}) {
    results->noise = NoiseSummary{};
    results->noise.method = m;
    results->noise.copyCount = 10;
    results->noise.failedCopies = 1;
    const std::string json = EvaluationJson(inputs, 1, *data, *results, {}, direct, "");
    const bool copies = m != ErrorMethod::kMonteCarlo;
    EXPECT_EQ(json.find("\"copies\":10,\"failedCopies\":1,\"fromUnconvergedFit\":false") != std::string::npos, copies)
        << ErrorMethodName(m);
    EXPECT_EQ(json.find("failedCopies") != std::string::npos, copies) << ErrorMethodName(m);
    // One failed copy of ten is within the limit: no failure.
    EXPECT_NE(json.find("\"failure\":null"), std::string::npos) << ErrorMethodName(m);
  }
  results->noise.fromUnconvergedFit = true;
  EXPECT_NE(EvaluationJson(inputs, 1, *data, *results, {}, direct, "").find("\"fromUnconvergedFit\":true}"),
            std::string::npos);
  // Two failed copies of ten are more than a tenth: the campaign's lines are the failure.
  results->failedCopies = 2;
  results->completedFits = 8;
  EXPECT_NE(EvaluationJson(inputs, 1, *data, *results, {"Die Fits ...", "fehlgeschlagen!"}, direct, "")
                .find("\"failure\":\"Die Fits ...\\nfehlgeschlagen!\""),
            std::string::npos);
}

// A direct fit that stopped without converging still gives ar and permutation their best fit (its
// residuals and derivatives), with a line saying so; one that never got anywhere does not.
TEST(RunMethodCampaign, ADirectFitThatDidNotConvergeStillServesAsTheBestFit) {
  TemporaryDirectory dir;
  auto data = Curve(150, 0, 0.01L, 12);
  const EvaluationInputs inputs = Inputs(20);
  const DirectFitResult converged = FitMeasurements(inputs, *data);
  ASSERT_TRUE(converged.Ok());
  const struct {
    DirectFitOutcome outcome;
    bool runs;
  } cases[] = {{DirectFitOutcome::kNoConvergence, true},
               {DirectFitOutcome::kSingularAtMinimum, true},
               {DirectFitOutcome::kNoCovariance, true},
               {DirectFitOutcome::kSingular, false},
               {DirectFitOutcome::kNoStep, false},
               {DirectFitOutcome::kNotFinite, false}};
  for (const ErrorMethod m : {ErrorMethod::kAutoregressive, ErrorMethod::kPermutation}) {
    for (const auto& c : cases) {
      // Where a fit stopped short of the minimum: a little off it, without errors.
      DirectFitResult direct = converged;
      direct.outcome = c.outcome;
      direct.parameters[kT0] += 0.2L * converged.errors[kT0];
      direct.parameters[kRp] += 0.2L * converged.errors[kRp];
      for (int j = 1; j <= kParameterCount; ++j) direct.errors[j] = kNaN;
      auto copy = std::make_unique<DataSet>(*data);
      auto results = std::make_unique<CampaignResults>();
      std::vector<CoreMessage> messages;
      EvaluationOutput output;
      output.messages = [&messages](const CoreMessage& message, MessageDestination) { messages.push_back(message); };
      MethodSettings method;
      method.method = m;
      MersenneTwisterRandom random;
      random.Seed(4);
      const bool ok = RunMethodCampaign(inputs, *copy, random, output, "", *results, {}, method, direct);
      const std::string name = ErrorMethodName(m);
      ASSERT_FALSE(messages.empty()) << name;
      if (c.runs) {
        EXPECT_TRUE(ok) << name;
        EXPECT_EQ(results->noise.refusal, NoiseSummary::Refusal::kNone) << name;
        EXPECT_TRUE(results->noise.fromUnconvergedFit) << name;
        EXPECT_EQ(messages[0], Say("method.unconverged_direct_fit", {{"method", name}})) << name;
        EXPECT_TRUE(CampaignComplete(*results)) << name;
        ComputeStatistics(results->fitCount, *results);
        // The copies' minima lie around the data's, within the spread.
        EXPECT_LT(std::fabs(results->parameterMeans[kT0] - converged.parameters[kT0]),
                  results->parameterSpreads[kT0]) << name;
      } else {
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(results->noise.refusal, NoiseSummary::Refusal::kNoDirectFit) << name;
        EXPECT_EQ(messages[0], Say("method.no_direct_fit", {{"method", name}})) << name;
        EXPECT_EQ(results->completedFits, 0) << name;
      }
    }
  }
}

// A transit-like passage of a small dark body over a limb-darkened star (Rp = 8 occulter radii),
// every flux from the brute-force integral over the star's disk, with white noise at the stated
// errors. Fitted with the law, the diagnostics must be those of that fit: the hint's reduced chi²
// is the fit's chi² over N minus the free parameters, and no hint (the plain model, which has no
// limb darkening, is far off these points).
TEST(DiagnoseResiduals, UseTheModelWithItsOptions) {
  const ParameterVector truth = MakeParameterVector(2.75L, 40, 2, 8, 0, 1, 0, 0);
  const long double u1 = 0.4L, u2 = 0.25L;
  constexpr int kN = 240;
  constexpr long double kNoise = 3e-4L;
  EvaluationRequest request;
  std::mt19937_64 engine(21);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int i = 0; i < kN; ++i) {
    const long double t = 2.2L + 1.1L * i / (kN - 1);
    const long double s = (t - truth[kT0]) * truth[kV];
    const long double d = std::sqrt(truth[kP] * truth[kP] + s * s);
    request.times.push_back(t);
    request.fluxes.push_back(truth[kFs] + truth[kFp] * (1 - ld_reference::LostFraction(d / truth[kRp], 1 / truth[kRp], u1, u2)) +
                             kNoise * normal(engine));
    request.errors.push_back(kNoise);
  }
  request.start = MakeParameterVector(2.751L, 38, 2.2L, 7.8L, 0, 1.001L, 0, 0);
  request.model.u1 = u1;
  request.model.u2 = u2;
  request.variationCount = 30;
  request.seed = 8;
  for (const ErrorMethod m : {ErrorMethod::kMonteCarlo, ErrorMethod::kAutoregressive}) {
    request.method.method = m;
    const EvaluationResult result = Evaluate(request);
    ASSERT_TRUE(result.direct.Ok()) << ErrorMethodName(m);
    ASSERT_EQ(result.outcome, EvaluationOutcome::kCompleted) << ErrorMethodName(m);
    const NoiseSummary& noise = result.campaign->noise;
    const long double fitReducedChi2 = result.direct.chi2 / (kN - 6);
    EXPECT_NEAR(noise.reducedChi2, fitReducedChi2, 1e-9L * fitReducedChi2) << ErrorMethodName(m);
    EXPECT_LT(noise.reducedChi2, 1.2L) << ErrorMethodName(m);
    EXPECT_LT(noise.beta, 1.2L) << ErrorMethodName(m);
    EXPECT_TRUE(NoiseHintLines(noise).empty()) << ErrorMethodName(m);
    // The premise: the plain model at the same parameters is far off the points.
    long double plain = 0;
    for (int i = 0; i < kN; ++i) {
      const long double r = (request.fluxes[i] - ModelFlux(result.direct.parameters, request.times[i])) / kNoise;
      plain += r * r;
    }
    ASSERT_GT(plain / (kN - 6), 3) << ErrorMethodName(m);
  }
  // The ar copies are the model with the law plus noise: their fits lie around the direct fit's
  // Rp and t0, within the spread (copies of the plain model would pull them off).
  request.method.method = ErrorMethod::kAutoregressive;
  const EvaluationResult result = Evaluate(request);
  for (const int j : {kT0, kRp, kV})
    EXPECT_LT(std::fabs(result.campaign->parameterMeans[j] - result.direct.parameters[j]),
              result.campaign->parameterSpreads[j]) << j;
  // --scale-errors takes the same diagnostics: white noise at its stated errors is not scaled up much.
  request.method.scaleErrors = true;
  const EvaluationResult scaled = Evaluate(request);
  EXPECT_TRUE(scaled.campaign->noise.scaled);
  EXPECT_LT(scaled.campaign->noise.scaleFactor, 1.2L);
}

// Coverage with white noise, from injected curves with a known truth (as bench/coverage_bench makes
// them: 300 points over 0.6 h, flux error 0.01, start values near the truth, both trends free): the
// share of curves whose 16-84 % range of the copies' fits holds the true FWHM, and t0 for ar. Ideal
// about 68 %; fixed seeds, so the figures are the same on every run. The band is wide (60 curves
// scatter by about 6 %), yet it tells the copies' own minima from the campaign's first-step stop:
// stopped there, ar's copies held FWHM for 48 % of these curves (now 73 %, permutation 72 %, and t0
// with ar 70 %).
TEST(Coverage, PermutationSpreadOfT0IsTheCovarianceErrorUnderWhiteNoise) {
  // Under white noise with true errors the direct fit's covariance error of t0 is the right width
  // (a linear fit's exact standard error): the permutation copies' half 16-84 % range of t0 must
  // come out at about that width on average. Residuals rotated alone gave about 0.8 of it: the fit
  // absorbed the part of the noise along its derivative columns, and a shift moves the rest away
  // from the columns it could have reached.
  const ParameterVector start = MakeParameterVector(2.753L, 12.0L, 0.55L, 0.22L, 0.01L, 0.38L, 0, 0);
  constexpr int kCurves = 24, kPoints = 300, kCopies = 100;
  auto results = std::make_unique<CampaignResults>();
  long double ratioSum = 0;
  for (int c = 0; c < kCurves; ++c) {
    const std::unique_ptr<DataSet> data = Curve(kPoints, 0, 0.004L, 501 + c);
    EvaluationInputs inputs = Inputs(kCopies);
    inputs.startValues = start;
    DirectFitResult direct = FitMeasurements(inputs, *data);
    ASSERT_TRUE(direct.Ok()) << c;
    const long double covarianceError = direct.errors[kT0];
    MethodSettings method;
    method.method = ErrorMethod::kPermutation;
    MersenneTwisterRandom random;
    random.Seed(7 + c);
    CampaignOptions options;
    options.threads = 4;
    RunMethodCampaign(inputs, *data, random, EvaluationOutput{}, "", *results, options, method, direct);
    ASSERT_TRUE(CampaignComplete(*results)) << c;
    const int used = results->completedFits;
    std::vector<long double> t0(used + 1);
    for (int k = 1; k <= used; ++k) t0[k] = results->fitted[k][kT0];
    const Quantiles q = QuantilesOf(t0.data(), used);
    ratioSum += (q.p84 - q.p16) / 2 / covarianceError;
  }
  // The curves' ratios scatter by about 0.15 each: the mean of 24 by about 0.03.
  const long double mean = ratioSum / kCurves;
  EXPECT_GE(mean, 0.9L) << static_cast<double>(mean);
  EXPECT_LE(mean, 1.15L) << static_cast<double>(mean);
}

TEST(Coverage, ArAndPermutationHoldTheTrueFwhmInAboutTwoThirdsOfWhiteNoiseCurves) {
  const ParameterVector truth = MakeParameterVector(2.75L, 11.24L, 0.6L, 0.2L, 0, 0.39L, 0.025L, 0);
  const ParameterVector start = MakeParameterVector(2.753L, 12.0L, 0.55L, 0.22L, 0.01L, 0.38L, 0, 0);
  long double tE = 0, tD = 0, trueFwhm = 0;
  EclipseDurations(truth, tE, tD, trueFwhm);
  constexpr int kCurves = 60, kPoints = 300, kCopies = 100;
  int curves[2] = {}, fwhmInside[2] = {}, t0Inside[2] = {};
  auto results = std::make_unique<CampaignResults>();
  for (int c = 0; c < kCurves; ++c) {
    const std::unique_ptr<DataSet> data = Curve(kPoints, 0, 0.01L, 1 + c);
    EvaluationInputs inputs = Inputs(kCopies);
    inputs.startValues = start;
    const DirectFitResult direct = FitMeasurements(inputs, *data);
    ASSERT_TRUE(direct.Ok()) << c;
    for (const int m : {0, 1}) {
      MethodSettings method;
      method.method = m == 0 ? ErrorMethod::kAutoregressive : ErrorMethod::kPermutation;
      DataSet copy = *data;
      DirectFitResult fit = direct;
      MersenneTwisterRandom random;
      random.Seed(3 * (1 + c) + m);
      CampaignOptions options;
      options.threads = 4;
      RunMethodCampaign(inputs, copy, random, EvaluationOutput{}, "", *results, options, method, fit);
      ASSERT_TRUE(CampaignComplete(*results)) << c << " " << m;
      const int used = results->completedFits;
      std::vector<long double> t0(used + 1);
      for (int k = 1; k <= used; ++k) t0[k] = results->fitted[k][kT0];
      const Quantiles fwhm = QuantilesOf(results->fwhm.data(), used);
      const Quantiles time = QuantilesOf(t0.data(), used);
      ++curves[m];
      fwhmInside[m] += fwhm.p16 <= trueFwhm && trueFwhm <= fwhm.p84;
      t0Inside[m] += time.p16 <= truth[kT0] && truth[kT0] <= time.p84;
    }
  }
  for (const int m : {0, 1}) {
    ASSERT_EQ(curves[m], kCurves);
    const double fwhmShare = 100.0 * fwhmInside[m] / kCurves;
    EXPECT_GE(fwhmShare, 55) << (m == 0 ? "ar" : "permutation") << " FWHM " << fwhmShare << " %, t0 " << 100.0 * t0Inside[m] / kCurves << " %";
    EXPECT_LE(fwhmShare, 85) << (m == 0 ? "ar" : "permutation");
  }
  const double t0Share = 100.0 * t0Inside[0] / kCurves;
  EXPECT_GE(t0Share, 55) << "ar";
  EXPECT_LE(t0Share, 85) << "ar";
}

}  // namespace
