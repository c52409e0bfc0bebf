// The AR estimate corrected for what a weighted least-squares fit absorbs of the noise: the expected
// residual autocovariances against a dense O(N^3) computation of (I - H) Sigma (I - H)^T, the defining
// property of the corrected estimate, and a simulation of many fits to AR(1) noise of known truth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "long_double_assertions.h"
#include "noise_statistics.h"
#include "noise_test_support.h"

namespace {

ArModel Ar(std::vector<long double> coefficients, long double innovationVariance) {
  ArModel model;
  model.coefficients = std::move(coefficients);
  model.innovationVariance = innovationVariance;
  return model;
}

// A small linear model of an eclipse: a constant, a slope and a box-shaped dip over the middle fifth,
// with flux errors that differ from point to point (0.8 .. 1.2).
FitDesign EclipseLikeDesign(int n) {
  FitDesign design;
  design.columns.assign(3, std::vector<long double>(n));
  design.errors.resize(n);
  for (int t = 0; t < n; ++t) {
    design.columns[0][t] = 1;
    design.columns[1][t] = (t - n / 2.0L) / n;
    design.columns[2][t] = std::fabs(t - n / 2.0L) < n / 10.0L ? -1 : 0;
    design.errors[t] = 0.8L + 0.4L * ((t * 7) % 11) / 10;
  }
  return design;
}

// The residuals y - J beta of the weighted least-squares fit, solved by the normal equations.
std::vector<long double> WeightedResiduals(const FitDesign& design, const std::vector<long double>& y) {
  const std::size_t k = design.columns.size();
  const std::size_t n = y.size();
  std::vector<std::vector<long double>> normal(k, std::vector<long double>(k, 0));
  std::vector<long double> rhs(k, 0);
  for (std::size_t t = 0; t < n; ++t) {
    const long double w = 1 / (design.errors[t] * design.errors[t]);
    for (std::size_t a = 0; a < k; ++a) {
      rhs[a] += w * design.columns[a][t] * y[t];
      for (std::size_t b = 0; b < k; ++b) normal[a][b] += w * design.columns[a][t] * design.columns[b][t];
    }
  }
  const std::vector<long double> beta = SolveDense(normal, rhs);
  std::vector<long double> residuals(n);
  for (std::size_t t = 0; t < n; ++t) {
    residuals[t] = y[t];
    for (std::size_t a = 0; a < k; ++a) residuals[t] -= beta[a] * design.columns[a][t];
  }
  return residuals;
}

std::vector<long double> Normalised(const std::vector<long double>& residuals, const FitDesign& design) {
  std::vector<long double> z(residuals.size());
  for (std::size_t t = 0; t < z.size(); ++t) z[t] = residuals[t] / design.errors[t];
  return z;
}

struct Mean {
  long double sum = 0, sumSquares = 0;
  int count = 0;
  void Add(long double x) {
    sum += x;
    sumSquares += x * x;
    ++count;
  }
  long double Value() const { return sum / count; }
  long double StandardError() const {
    const long double m = Value();
    return std::sqrt((sumSquares / count - m * m) / (count - 1));
  }
};

}  // namespace

// N = 60 points, the three columns plus a fourth that is a combination of two of them (dropped as
// dependent); Sigma from the impulse-response sums, H = X (X^T X)^-1 X^T of the normalised columns.
TEST(ExpectedResidualAutocovariances, AgreeWithTheDenseProjectionOfTheNoiseCovariance) {
  const int n = 60;
  const int maxLag = 10;
  FitDesign design = EclipseLikeDesign(n);
  std::vector<long double> dependent(n);
  for (int t = 0; t < n; ++t) dependent[t] = 2 * design.columns[0][t] - 3 * design.columns[2][t];
  design.columns.push_back(dependent);

  std::vector<std::vector<long double>> x(n, std::vector<long double>(3));
  for (int t = 0; t < n; ++t)
    for (int j = 0; j < 3; ++j) x[t][j] = design.columns[j][t] / design.errors[t];
  std::vector<std::vector<long double>> gram(3, std::vector<long double>(3, 0));
  for (int t = 0; t < n; ++t)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) gram[a][b] += x[t][a] * x[t][b];
  std::vector<std::vector<long double>> inverse(3, std::vector<long double>(3));
  for (int c = 0; c < 3; ++c) {
    std::vector<long double> unit(3, 0);
    unit[c] = 1;
    const std::vector<long double> column = SolveDense(gram, unit);
    for (int r = 0; r < 3; ++r) inverse[r][c] = column[r];
  }
  std::vector<std::vector<long double>> residualMaker(n, std::vector<long double>(n));  // I - H
  for (int s = 0; s < n; ++s)
    for (int t = 0; t < n; ++t) {
      long double h = 0;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) h += x[s][a] * inverse[a][b] * x[t][b];
      residualMaker[s][t] = (s == t ? 1 : 0) - h;
    }

  for (const ArModel& model : {Ar({0.5L, 0.3L}, 0.7L), Ar({}, 1.3L), Ar({-0.6L}, 1), Ar({0.95L}, 0.1L)}) {
    const std::vector<long double> gamma = ImpulseResponseAutocovariances(model, n, 20000);
    std::vector<std::vector<long double>> left(n, std::vector<long double>(n, 0));  // (I - H) Sigma
    for (int s = 0; s < n; ++s)
      for (int t = 0; t < n; ++t)
        for (int u = 0; u < n; ++u) left[s][t] += residualMaker[s][u] * gamma[std::abs(u - t)];
    const std::vector<long double> expected = ExpectedResidualAutocovariances(design, model, maxLag);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(maxLag + 1));
    for (int h = 0; h <= maxLag; ++h) {
      long double sum = 0;
      for (int t = 0; t + h < n; ++t)
        for (int u = 0; u < n; ++u) sum += left[t][u] * residualMaker[u][t + h];  // (I - H) symmetric
      EXPECT_TRUE(Near(expected[h], sum / n, 1e-15L * gamma[0]))
          << "order " << model.Order() << ", lag " << h;
    }
  }
  EXPECT_TRUE(ExpectedResidualAutocovariances(design, Ar({1.1L}, 1), 3).empty());
  const ArEstimate estimate = FitArModelToResiduals(std::vector<long double>(n, 0.5L), design);
  EXPECT_EQ(estimate.designRank, 3);
}

// The corrected model is the fixed point it is defined by: the residual autocovariances it predicts
// equal the observed ones at lags 0..p.
TEST(FitArModelToResiduals, PredictsTheObservedResidualAutocovariances) {
  const int n = 300;
  const FitDesign design = EclipseLikeDesign(n);
  NormalDeviates deviates(MersenneUniform(31));
  const ArModel truth = Ar({0.7L}, 0.51L);
  std::vector<long double> y = SimulateAr(truth, n, ArDecayLength(truth, 1e-10L), deviates);
  for (int t = 0; t < n; ++t) y[t] *= design.errors[t];
  const std::vector<long double> residuals = WeightedResiduals(design, y);
  const ArEstimate estimate = FitArModelToResiduals(residuals, design);
  ASSERT_TRUE(estimate.valid);
  ASSERT_EQ(estimate.correction, NoiseCorrection::kResidualProjection);
  EXPECT_EQ(estimate.designRank, 3);
  const int p = estimate.model.Order();
  ASSERT_GE(p, 1);
  const std::vector<long double> observed = Autocovariances(Normalised(residuals, design), p);
  const std::vector<long double> predicted = ExpectedResidualAutocovariances(design, estimate.model, p);
  for (int h = 0; h <= p; ++h)
    EXPECT_TRUE(Near(predicted[h], observed[h], 1e-8L * observed[0])) << "lag " << h;
}

TEST(FitArModelToResiduals, RefusesWhatCannotBeEstimated) {
  FitDesign three;  // three independent columns on three points: no degree of freedom left
  three.columns = {{1, 1, 1}, {-1, 0, 1}, {0, 1, 0}};
  three.errors = {1, 1, 1};
  EXPECT_FALSE(FitArModelToResiduals({0.1L, -0.2L, 0.1L}, three).valid);
  const FitDesign larger = EclipseLikeDesign(20);
  EXPECT_FALSE(FitArModelToResiduals(std::vector<long double>(19, 0.1L), larger).valid);
  EXPECT_FALSE(FitArModelToResiduals(std::vector<long double>(20, 0), larger).valid);
  FitDesign zeroError = larger;
  zeroError.errors[4] = 0;
  EXPECT_FALSE(FitArModelToResiduals(std::vector<long double>(20, 0.1L), zeroError).valid);
}

// 400 curves of 200 points with AR(1) noise (phi = 0.7, marginal sigma 1 in units of the flux errors),
// each fitted by weighted least squares with the three columns. The fit absorbs a share of about
// k (1 + phi) / (1 - phi) / N = 8.5 % of the noise's long-run variance, so phi and the marginal
// sigma from the residuals come out low by many standard errors of their means over 400 curves. The
// corrected estimates must be closer to the truth by more than four standard errors of the two means.
// (The innovation variance is a short-term quantity, hardly touched by a fit of three smooth columns:
// raw and corrected agree there, and it is not compared.)
TEST(FitArModelToResiduals, CorrectedEstimatesOfSimulatedFitsAreCloserToTheTruth) {
  const int n = 200;
  const int curves = 400;
  const long double phi = 0.7L;
  const ArModel truth = Ar({phi}, 1 - phi * phi);
  const FitDesign design = EclipseLikeDesign(n);
  NormalDeviates deviates(MersenneUniform(2718));
  const int burnIn = ArDecayLength(truth, 1e-10L);
  // For AR(1) fits: phi and the marginal standard deviation; with the order chosen by
  // AICc: the lag-1 autocorrelation and the marginal standard deviation of the chosen model.
  Mean phiRaw, phiCorrected, marginalRaw, marginalCorrected;
  Mean rhoRaw, rhoCorrected, chosenMarginalRaw, chosenMarginalCorrected;
  int projected = 0;
  for (int curve = 0; curve < curves; ++curve) {
    std::vector<long double> y = SimulateAr(truth, n, burnIn, deviates);
    for (int t = 0; t < n; ++t) y[t] *= design.errors[t];
    const std::vector<long double> residuals = WeightedResiduals(design, y);
    const ArEstimate raw = FitArModel(Normalised(residuals, design), 1, 1);
    const ArEstimate corrected = FitArModelToResiduals(residuals, design, 1, 1);
    ASSERT_TRUE(raw.valid && corrected.valid);
    if (corrected.correction == NoiseCorrection::kResidualProjection) ++projected;
    phiRaw.Add(raw.model.coefficients[0]);
    phiCorrected.Add(corrected.model.coefficients[0]);
    marginalRaw.Add(std::sqrt(ArAutocovariances(raw.model, 0)[0]));
    marginalCorrected.Add(std::sqrt(ArAutocovariances(corrected.model, 0)[0]));

    const ArEstimate rawChosen = FitArModel(Normalised(residuals, design));
    const ArEstimate correctedChosen = FitArModelToResiduals(residuals, design);
    ASSERT_TRUE(rawChosen.valid && correctedChosen.valid);
    const std::vector<long double> rawGamma = ArAutocovariances(rawChosen.model, 1);
    const std::vector<long double> correctedGamma = ArAutocovariances(correctedChosen.model, 1);
    rhoRaw.Add(rawGamma[1] / rawGamma[0]);
    rhoCorrected.Add(correctedGamma[1] / correctedGamma[0]);
    chosenMarginalRaw.Add(std::sqrt(rawGamma[0]));
    chosenMarginalCorrected.Add(std::sqrt(correctedGamma[0]));
  }
  EXPECT_EQ(projected, curves);
  struct Comparison {
    const char* name;
    const Mean& raw;
    const Mean& corrected;
    long double truth;
  };
  for (const Comparison& c : {Comparison{"phi", phiRaw, phiCorrected, phi},
                              Comparison{"marginal sigma", marginalRaw, marginalCorrected, 1},
                              Comparison{"lag-1 autocorrelation (AICc order)", rhoRaw, rhoCorrected, phi},
                              Comparison{"marginal sigma (AICc order)", chosenMarginalRaw,
                                         chosenMarginalCorrected, 1}}) {
    const long double rawError = std::fabs(c.raw.Value() - c.truth);
    const long double correctedError = std::fabs(c.corrected.Value() - c.truth);
    const long double margin =
        4 * std::sqrt(c.raw.StandardError() * c.raw.StandardError() +
                      c.corrected.StandardError() * c.corrected.StandardError());
    std::printf("%-36s truth %.4Lf  uncorrected %.4Lf  corrected %.4Lf  (standard errors %.4Lf, %.4Lf)\n",
                c.name, c.truth, c.raw.Value(), c.corrected.Value(), c.raw.StandardError(),
                c.corrected.StandardError());
    EXPECT_LT(correctedError + margin, rawError) << c.name;
  }
}
