// The start ball: the polar method's draws against the standard normal's probabilities, the Jacobi
// eigen decomposition by its defining equations, the repaired covariance by its factor's product and
// its smallest pivot, the ball's sample covariance against the matrix it came from, the support
// check, and the covariance of the durations against the delta method written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "eclipse_posterior.h"
#include "ensemble_sampler.h"
#include "long_double_assertions.h"
#include "start_ball.h"

namespace {

SquareMatrix Product(const SquareMatrix& l) {
  const std::size_t n = l.size();
  SquareMatrix c(n, std::vector<long double>(n, 0));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t k = 0; k < n; ++k) c[i][j] += l[i][k] * l[j][k];
  return c;
}

// The smallest Cholesky pivot of the correlation matrix of c (0 when not positive definite).
long double SmallestPivot(SquareMatrix c) {
  const std::size_t n = c.size();
  std::vector<long double> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = std::sqrt(c[i][i]);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) c[i][j] /= s[i] * s[j];
  long double smallest = 1;
  for (std::size_t j = 0; j < n; ++j) {
    long double d = c[j][j];
    for (std::size_t k = 0; k < j; ++k) d -= c[j][k] * c[j][k];
    if (!(d > 0)) return 0;
    smallest = std::fmin(smallest, d);
    c[j][j] = std::sqrt(d);
    for (std::size_t i = j + 1; i < n; ++i) {
      long double t = c[i][j];
      for (std::size_t k = 0; k < j; ++k) t -= c[i][k] * c[j][k];
      c[i][j] = t / c[j][j];
    }
  }
  return smallest;
}

// A covariance of four parameters on very different scales (t0 in hours ~1e-4, tE ~1e-3, Rp ~1e-3,
// Fs ~1e-5), positive definite by construction (diag(sigma) L L^T diag(sigma) with L lower
// triangular, positive diagonal), correlations up to 0.95.
SquareMatrix FitLikeCovariance() {
  const long double sigma[] = {1e-4L, 2e-3L, 1.5e-3L, 1e-5L};
  const long double l[4][4] = {{1, 0, 0, 0}, {0.1L, 0.99L, 0, 0}, {-0.2L, 0.95L, 0.25L, 0}, {0, 0.3L, 0.1L, 0.95L}};
  SquareMatrix c(4, std::vector<long double>(4, 0));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) c[i][j] += sigma[i] * l[i][k] * l[j][k] * sigma[j];
  return c;
}

}  // namespace

TEST(StartBall, PolarGaussianHasTheStandardNormalsProbabilities) {
  std::mt19937_64 random(11);
  PolarGaussian gaussian;
  const int n = 200000;
  long double sum = 0, squares = 0, fourth = 0;
  int withinOne = 0, withinTwo = 0;
  for (int i = 0; i < n; ++i) {
    const long double z = gaussian(random);
    sum += z;
    squares += z * z;
    fourth += z * z * z * z;
    withinOne += std::fabs(z) < 1;
    withinTwo += std::fabs(z) < 2;
  }
  // Each against 5 standard errors: mean 1/sqrt(n), variance sqrt(2/n), fourth moment sqrt(96/n),
  // a probability q sqrt(q (1 - q) / n).
  EXPECT_TRUE(Near(sum / n, 0, 5 / std::sqrt(static_cast<long double>(n))));
  EXPECT_TRUE(Near(squares / n, 1, 5 * std::sqrt(2.0L / n)));
  EXPECT_TRUE(Near(fourth / n, 3, 5 * std::sqrt(96.0L / n)));
  EXPECT_TRUE(Near(static_cast<long double>(withinOne) / n, 0.682689492137086L, 5 * std::sqrt(0.68L * 0.32L / n)));
  EXPECT_TRUE(Near(static_cast<long double>(withinTwo) / n, 0.954499736103642L, 5 * std::sqrt(0.955L * 0.045L / n)));
  // Reproducible from the seed.
  std::mt19937_64 again(11);
  PolarGaussian second;
  std::mt19937_64 first(11);
  PolarGaussian one;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(one(first), second(again));
}

TEST(StartBall, JacobiEigenSatisfiesItsDefiningEquations) {
  const SquareMatrix a = {{4, 1, -2, 0.5L}, {1, 3, 0.25L, 0}, {-2, 0.25L, 5, 1}, {0.5L, 0, 1, 0.1L}};
  std::vector<long double> values;
  SquareMatrix vectors;
  SymmetricEigen(a, values, vectors);
  long double trace = 0;
  for (int j = 0; j < 4; ++j) {
    trace += values[j];
    for (int i = 0; i < 4; ++i) {
      long double av = 0;
      for (int k = 0; k < 4; ++k) av += a[i][k] * vectors[k][j];
      EXPECT_TRUE(Near(av, values[j] * vectors[i][j], 1e-17L)) << i << " " << j;
    }
    for (int k = 0; k < 4; ++k) {
      long double dot = 0;
      for (int i = 0; i < 4; ++i) dot += vectors[i][j] * vectors[i][k];
      EXPECT_TRUE(Near(dot, j == k ? 1 : 0, 1e-17L));
    }
  }
  EXPECT_TRUE(Near(trace, 12.1L, 1e-17L));
  // A 2 x 2 case with known eigenvalues 1 and 3.
  SymmetricEigen({{2, 1}, {1, 2}}, values, vectors);
  EXPECT_TRUE(Near(std::fmin(values[0], values[1]), 1, 1e-18L));
  EXPECT_TRUE(Near(std::fmax(values[0], values[1]), 3, 1e-18L));
}

TEST(StartBall, RepairKeepsAGoodMatrixAndMendsABadOne) {
  const SquareMatrix good = FitLikeCovariance();
  StartBallReport report;
  const SquareMatrix product = Product(RepairedCovarianceRoot(good, {1, 1, 1, 1}, report));
  EXPECT_FALSE(report.diagonalFallback);
  EXPECT_EQ(report.flooredEigenvalues, 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_TRUE(Near(product[i][j], good[i][j], 1e-16L * std::sqrt(good[i][i] * good[j][j])));

  // Singular: the third parameter 1.5 times the second (as with two parameters a fit cannot tell
  // apart), so that one eigenvalue is 0 up to rounding.
  SquareMatrix singular = good;
  for (int j = 0; j < 4; ++j) singular[2][j] = singular[j][2] = 1.5L * good[1][j];
  singular[2][2] = 2.25L * good[1][1];
  ASSERT_LT(SmallestPivot(singular), 1e-15L) << "the premise: singular";
  report = {};
  const SquareMatrix mended = Product(RepairedCovarianceRoot(singular, {1, 1, 1, 1}, report));
  EXPECT_EQ(report.flooredEigenvalues, 1);
  EXPECT_GT(SmallestPivot(mended), 1e-10L) << "the sampler's bound for a spanning ensemble";
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_TRUE(Near(mended[i][j], singular[i][j], 1e-7L * std::sqrt(singular[i][i] * singular[j][j])))
          << "the repair moves the matrix by about the floor only";

  // Not usable at all: a zero variance and a NaN.
  SquareMatrix broken = good;
  broken[3][3] = 0;
  broken[0][1] = std::nan("");
  report = {};
  const SquareMatrix diagonal = RepairedCovarianceRoot(broken, {1, 2, 3, 4e-6L}, report);
  EXPECT_TRUE(report.diagonalFallback);
  EXPECT_EQ(diagonal[0][0], std::sqrt(good[0][0]));
  EXPECT_EQ(diagonal[3][3], 4e-6L) << "the fallback where the variance is no use";
  EXPECT_EQ(diagonal[1][2], 0);
}

TEST(StartBall, BallHasTheCovarianceAndStaysInside) {
  const SquareMatrix c = FitLikeCovariance();
  const std::vector<long double> centre = {2.5L, 0.25L, 0.1L, 1};
  const int n = 20000;
  const Walkers ball = DrawStartBall(centre, c, {1, 1, 1, 1}, n, 5, nullptr);
  std::vector<long double> mean(4, 0);
  for (const auto& w : ball)
    for (int i = 0; i < 4; ++i) mean[i] += w[i] / n;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Near(mean[i], centre[i], 5 * std::sqrt(c[i][i] / n)));
    for (int j = 0; j <= i; ++j) {
      long double s = 0;
      for (const auto& w : ball) s += (w[i] - mean[i]) * (w[j] - mean[j]);
      const long double rho = s / (n - 1) / std::sqrt(c[i][i] * c[j][j]);
      const long double want = c[i][j] / std::sqrt(c[i][i] * c[j][j]);
      // The sample correlation's standard error (1 - rho^2) / sqrt(n), 5 of them (and 5 sqrt(2 / n)
      // for a variance).
      EXPECT_TRUE(Near(rho, want, i == j ? 5 * std::sqrt(2.0L / n) : 5 * (1 - want * want) / std::sqrt(n + 0.0L)))
          << i << " " << j;
    }
  }
  // Inside a half-space that cuts through the ball (the second parameter below 0.2515, 0.75 of its
  // sigma above the centre): every walker ends inside and some were drawn again.
  StartBallReport report;
  const Walkers limited = DrawStartBall(
      centre, c, {1, 1, 1, 1}, 64, 5, [](const std::vector<long double>& w) { return w[1] < 0.2515L; }, 1, &report);
  for (const auto& w : limited) EXPECT_LT(w[1], 0.2515L);
  EXPECT_GT(report.redrawn, 0);
  // The same seed, the same bytes.
  EXPECT_EQ(DrawStartBall(centre, c, {1, 1, 1, 1}, 64, 5, nullptr), DrawStartBall(centre, c, {1, 1, 1, 1}, 64, 5, nullptr));
  EXPECT_NE(DrawStartBall(centre, c, {1, 1, 1, 1}, 64, 5, nullptr), DrawStartBall(centre, c, {1, 1, 1, 1}, 64, 6, nullptr));
}

TEST(StartBall, MendedBallIsAcceptedByTheSampler) {
  // The ill-conditioned matrix as it comes from a fit of strongly correlated parameters: correlation
  // 1 - 1e-14 between two of them. The ball from it must span the space, as the sampler requires.
  SquareMatrix c = FitLikeCovariance();
  c[1][2] = c[2][1] = std::sqrt(c[1][1] * c[2][2]) * (1 - 1e-14L);
  const std::vector<long double> centre = {2.5L, 0.25L, 0.1L, 1};
  const Walkers ball = DrawStartBall(centre, c, {1, 1, 1, 1}, 16, 3, nullptr);
  LogPosterior flat;
  SamplerOptions options;
  options.steps = 1;
  EXPECT_EQ(Sample(flat, StretchMove(), StartState(ball, 1), options).termination, SamplerTermination::kCompleted);
  // The premise: the same matrix's own Cholesky factor (written here) gives a ball the sampler refuses.
  SquareMatrix l(4, std::vector<long double>(4, 0));
  for (int j = 0; j < 4; ++j) {
    long double d = c[j][j];
    for (int k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
    l[j][j] = std::sqrt(std::fmax(d, 0.0L));
    for (int i = j + 1; i < 4; ++i) {
      long double t = c[i][j];
      for (int k = 0; k < j; ++k) t -= l[i][k] * l[j][k];
      l[i][j] = l[j][j] > 0 ? t / l[j][j] : 0;
    }
  }
  std::mt19937_64 random(3);
  std::normal_distribution<long double> normal;
  Walkers raw(16, centre);
  for (auto& w : raw) {
    long double z[4];
    for (auto& x : z) x = normal(random);
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k <= i; ++k) w[i] += l[i][k] * z[k];
  }
  EXPECT_EQ(Sample(flat, StretchMove(), StartState(raw, 1), options).termination, SamplerTermination::kDegenerateStart);
}

TEST(StartBall, SamplingCovarianceIsTheDeltaMethodsOfTheDurations) {
  // A spread in v alone: var(tE) = (tE / v)^2 var(v), var(tD) = (tD / v)^2 var(v), cov = tE tD / v^2 var(v).
  FreeFlags free{};
  for (int i : {kT0, kV, kP, kRp}) free[i] = true;
  const ParameterVector model = MakeParameterVector(2.5L, 8, 0.3L, 0.1L, 1, 0.02L, 0, 0);
  const PosteriorLayout layout(free, model, NoiseKind::kWhite);
  Matrix covariance{};
  covariance[kV][kV] = 0.01L;
  covariance[kT0][kT0] = 1e-8L;
  const SquareMatrix sampled = SamplingCovariance(layout, model, {1, 0, 1}, covariance, {0.05L});
  ASSERT_EQ(sampled.size(), 5u);
  const long double tE = 2 * std::sqrt(1.21L - 0.09L) / 8, tD = 2 * std::sqrt(0.81L - 0.09L) / 8;
  EXPECT_TRUE(NearRelative(sampled[1][1], tE * tE / 64 * 0.01L, 1e-8L));
  EXPECT_TRUE(NearRelative(sampled[2][2], tD * tD / 64 * 0.01L, 1e-8L));
  EXPECT_TRUE(NearRelative(sampled[1][2], tE * tD / 64 * 0.01L, 1e-8L));
  EXPECT_TRUE(NearRelative(sampled[0][0], 1e-8L, 1e-10L));
  EXPECT_TRUE(Near(sampled[0][1], 0, 1e-20L));
  EXPECT_TRUE(Near(sampled[3][3], 0, 1e-20L));
  EXPECT_EQ(sampled[4][4], 0.05L * 0.05L);
}
