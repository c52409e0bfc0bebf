// The Kalman likelihood of white plus Ornstein-Uhlenbeck noise against the dense Gaussian log
// density of the same covariance matrix, built here element by element and factorised by a
// Cholesky decomposition written here (O(N^3), C library exp and log: independent of the filter,
// its exponential and its logarithm); the pure AR(1) case against the Toeplitz matrix of the AR
// model's own autocovariances; and the failures, by the value -infinity itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "long_double_assertions.h"
#include "noise_statistics.h"
#include "ou_noise_likelihood.h"

namespace {

using Matrix = std::vector<std::vector<long double>>;
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

// ln N(r; 0, c) by Cholesky c = L L^T: -(|L^-1 r|^2 + 2 sum ln L_ii + N ln 2 pi) / 2.
long double DenseLogDensity(Matrix c, const std::vector<long double>& r) {
  const std::size_t n = r.size();
  for (std::size_t j = 0; j < n; ++j) {
    long double d = c[j][j];
    for (std::size_t k = 0; k < j; ++k) d -= c[j][k] * c[j][k];
    EXPECT_GT(d, 0.0L) << "the test's matrix is not positive definite at row " << j;
    c[j][j] = std::sqrt(d);
    for (std::size_t i = j + 1; i < n; ++i) {
      long double s = c[i][j];
      for (std::size_t k = 0; k < j; ++k) s -= c[i][k] * c[j][k];
      c[i][j] = s / c[j][j];
    }
  }
  long double quadratic = 0, logDeterminant = 0;
  std::vector<long double> z(n);
  for (std::size_t i = 0; i < n; ++i) {
    long double s = r[i];
    for (std::size_t k = 0; k < i; ++k) s -= c[i][k] * z[k];
    z[i] = s / c[i][i];
    quadratic += z[i] * z[i];
    logDeterminant += 2 * std::log(c[i][i]);
  }
  return -0.5L * (quadratic + logDeterminant + n * std::log(2 * 3.14159265358979323846264338327950288L));
}

Matrix OuCovariance(const std::vector<long double>& t, const std::vector<long double>& sigma,
                    const OuNoise& noise) {
  const std::size_t n = t.size();
  Matrix c(n, std::vector<long double>(n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      c[i][j] = noise.amplitude * noise.amplitude * std::exp(-std::fabs(t[i] - t[j]) / noise.timeScale) +
                (i == j ? noise.errorScale * noise.errorScale * sigma[i] * sigma[i] : 0);
  return c;
}

// Uneven times: cadence 2 min (in hours) with jitter, two gaps of 1 h and 5 h, and a repeated time.
std::vector<long double> UnevenTimes(int n, std::mt19937_64& engine) {
  std::uniform_real_distribution<long double> jitter(0.5L, 1.5L);
  std::vector<long double> t(n);
  long double now = 3.25L;
  for (int i = 0; i < n; ++i) {
    t[i] = now;
    if (i == n / 3) now += 1.0L;
    else if (i == 2 * n / 3) now += 5.0L;
    else if (i == n / 2) now += 0;  // the next point at the same time
    else now += jitter(engine) / 30;
  }
  return t;
}

}  // namespace

TEST(OuNoiseLikelihood, EqualsTheDenseGaussianLogDensityOfTheSameCovariance) {
  struct Case {
    int n;
    OuNoise noise;
  };
  // Time scales from a fraction of the cadence to beyond the span; white only; OU dominant.
  const Case cases[] = {
      {200, {1.0L, 0.004L, 0.1L}},   {200, {1.3L, 0.002L, 0.01L}}, {200, {0.7L, 0.01L, 30.0L}},
      {200, {1.0L, 0.0L, 1.0L}},     {150, {0.05L, 0.02L, 0.5L}},  {37, {2.0L, 0.003L, 0.002L}},
      {2, {1.0L, 0.004L, 0.1L}},     {1, {1.0L, 0.004L, 0.1L}},
  };
  std::mt19937_64 engine(17);
  std::normal_distribution<long double> normal(0, 1);
  std::uniform_real_distribution<long double> errorSpread(0.8L, 1.2L);
  long double worst = 0;
  for (const Case& c : cases) {
    const std::vector<long double> t = UnevenTimes(c.n, engine);
    std::vector<long double> sigma(c.n);
    for (auto& s : sigma) s = 0.004L * errorSpread(engine);
    const Matrix cov = OuCovariance(t, sigma, c.noise);
    const OuNoiseFactorisation factorisation(t, sigma, c.noise);
    ASSERT_TRUE(factorisation.Succeeded());
    // One factorisation, several residual vectors: noise-like ones and a zero vector (which checks
    // the log determinant alone).
    for (int trial = 0; trial < 3; ++trial) {
      std::vector<long double> r(c.n);
      for (auto& x : r) x = trial == 2 ? 0 : 0.006L * normal(engine);
      const long double dense = DenseLogDensity(cov, r);
      worst = std::max(worst, std::fabs(factorisation.LogLikelihood(r) / dense - 1));
      EXPECT_TRUE(NearRelative(factorisation.LogLikelihood(r), dense, 1e-12L))
          << "n " << c.n << ", s " << static_cast<double>(c.noise.errorScale) << ", A "
          << static_cast<double>(c.noise.amplitude) << ", tau " << static_cast<double>(c.noise.timeScale)
          << ", trial " << trial;
    }
  }
  std::printf("Kalman against dense: largest relative difference %.2Le\n", worst);
}

// Evenly spaced points without white noise: the OU process sampled at spacing dt is AR(1) with
// phi = exp(-dt / tau) and innovation variance A^2 (1 - phi^2), whose Toeplitz covariance
// ArAutocovariances gives.
TEST(OuNoiseLikelihood, PureAr1EqualsTheToeplitzMatrixOfArAutocovariances) {
  for (const long double phi : {0.3L, 0.7L, 0.95L}) {
    const int n = 200;
    const long double dt = 0.02L, amplitude = 0.003L;
    const OuNoise noise{1.0L, amplitude, -dt / std::log(phi)};
    ArModel model;
    model.coefficients = {std::exp(-dt / noise.timeScale)};
    model.innovationVariance = amplitude * amplitude * (1 - model.coefficients[0] * model.coefficients[0]);
    const std::vector<long double> gamma = ArAutocovariances(model, n - 1);
    ASSERT_EQ(gamma.size(), static_cast<std::size_t>(n));
    Matrix toeplitz(n, std::vector<long double>(n));
    std::vector<long double> t(n), sigma(n, 0), r(n);
    std::mt19937_64 engine(5);
    std::normal_distribution<long double> normal(0, amplitude);
    for (int i = 0; i < n; ++i) {
      t[i] = 100 + i * dt;
      r[i] = normal(engine);
      for (int j = 0; j < n; ++j) toeplitz[i][j] = gamma[std::abs(i - j)];
    }
    const OuNoiseFactorisation factorisation(t, sigma, noise);
    ASSERT_TRUE(factorisation.Succeeded());
    EXPECT_TRUE(NearRelative(factorisation.LogLikelihood(r), DenseLogDensity(toeplitz, r), 1e-12L))
        << "phi " << static_cast<double>(phi);
  }
}

TEST(OuNoiseLikelihood, AFailedFactorisationGivesMinusInfinity) {
  const std::vector<long double> t = {0, 0.1L, 0.2L}, sigma = {0.004L, 0.004L, 0.004L};
  const std::vector<long double> r = {0.001L, -0.002L, 0.0005L};
  struct Case {
    const char* what;
    std::vector<long double> t, sigma;
    OuNoise noise;
  };
  const Case cases[] = {
      {"no variance at all (A = 0, s = 0)", t, sigma, {0, 0, 1}},
      {"a point without error and no correlated part", t, {0.004L, 0, 0.004L}, {1, 0, 1}},
      {"a repeated time without white noise (singular)", {0, 0.1L, 0.1L}, sigma, {0, 0.003L, 1}},
      {"time scale 0", t, sigma, {1, 0.003L, 0}},
      {"negative time scale", t, sigma, {1, 0.003L, -1}},
      {"infinite time scale", t, sigma, {1, 0.003L, kInfinity}},
      {"negative amplitude", t, sigma, {1, -0.003L, 1}},
      {"negative error scale", t, sigma, {-1, 0.003L, 1}},
      {"NaN amplitude", t, sigma, {1, std::numeric_limits<long double>::quiet_NaN(), 1}},
      {"times going back", {0, 0.2L, 0.1L}, sigma, {1, 0.003L, 1}},
      {"a negative error", t, {0.004L, -0.004L, 0.004L}, {1, 0.003L, 1}},
  };
  for (const Case& c : cases) {
    const OuNoiseFactorisation factorisation(c.t, c.sigma, c.noise);
    EXPECT_EQ(factorisation.LogLikelihood(r), -kInfinity) << c.what;
  }
  // The same points with an admissible model are finite (the cases fail for their own reason).
  EXPECT_TRUE(std::isfinite(OuNoiseFactorisation(t, sigma, {1, 0.003L, 1}).LogLikelihood(r)));
  EXPECT_TRUE(std::isfinite(OuNoiseFactorisation(t, {0.004L, 0, 0.004L}, {1, 0.003L, 1}).LogLikelihood(r)));
  EXPECT_TRUE(std::isfinite(OuNoiseFactorisation({0, 0.1L, 0.1L}, sigma, {1, 0.003L, 1}).LogLikelihood(r)));
}

TEST(OuNoiseLikelihood, ResidualsThatDoNotFitThePointsAreABugNotAnImpossibility) {
  const OuNoiseFactorisation factorisation({0, 1, 2}, {1, 1, 1}, {1, 0.5L, 1});
  EXPECT_TRUE(std::isnan(factorisation.LogLikelihood({0.1L, 0.2L})));
  EXPECT_TRUE(std::isnan(factorisation.LogLikelihood({0.1L, std::numeric_limits<long double>::quiet_NaN(), 0})));
  EXPECT_TRUE(std::isnan(factorisation.LogLikelihood({0.1L, kInfinity, 0})));
}
