// The ensemble sampler on targets whose answer is known: a correlated Gaussian of given covariance
// in 6 dimensions, its mean, spread, correlations and quantiles checked within bounds from the
// effective sample size; negative controls that the same checks must reject; the same bytes for
// 1, 2 and 4 threads; the refusals and terminations; the stretch move's own distribution; and the
// log posterior's pieces.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chain_summary.h"
#include "ensemble_sampler.h"
#include "log_posterior.h"
#include "long_double_assertions.h"
#include "natural_log.h"

namespace {

using Matrix = std::vector<std::vector<long double>>;
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
constexpr int kDimension = 6;

// A Gaussian N(mu, L L^T) in 6 dimensions with correlations between -0.8 and 0.9 and spreads from 1
// to 1.8: ln p = -|L^-1 (x - mu)|^2 / 2 by forward substitution.
struct Gaussian {
  std::vector<long double> mean = {1.5L, -2.0L, 0.25L, 10.0L, 0.0L, -0.75L};
  Matrix cholesky = {{1.0L, 0, 0, 0, 0, 0},
                     {0.8L, 0.6L, 0, 0, 0, 0},
                     {-0.5L, 0.3L, 0.8L, 0, 0, 0},
                     {0.2L, -0.4L, 0.1L, 0.9L, 0, 0},
                     {0.0L, 0.5L, 0.5L, 0.2L, 0.7L, 0},
                     {1.5L, 0.0L, -0.9L, 0.3L, 0.2L, 0.4L}};
  Matrix Covariance(long double scale = 1) const {
    Matrix c(kDimension, std::vector<long double>(kDimension, 0));
    for (int i = 0; i < kDimension; ++i)
      for (int j = 0; j < kDimension; ++j)
        for (int k = 0; k < kDimension; ++k) c[i][j] += scale * scale * cholesky[i][k] * cholesky[j][k];
    return c;
  }
};

class GaussianLikelihood : public LikelihoodPiece {
 public:
  long double LogLikelihood(const std::vector<long double>& x) const override {
    long double sum = 0;
    std::vector<long double> z(kDimension);
    for (int i = 0; i < kDimension; ++i) {
      long double s = x[i] - target_.mean[i];
      for (int k = 0; k < i; ++k) s -= target_.cholesky[i][k] * z[k];
      z[i] = s / target_.cholesky[i][i];
      sum += z[i] * z[i];
    }
    return -0.5L * sum;
  }

 private:
  Gaussian target_;
};

LogPosterior GaussianPosterior() {
  LogPosterior posterior;
  posterior.SetLikelihood(std::make_shared<GaussianLikelihood>());
  return posterior;
}

// A small ball around a point off the mode (the sampler must find its way), seeded.
Walkers StartBall(int walkers, std::uint64_t seed, int dimension = kDimension) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<long double> normal(0, 0.1L);
  Walkers w(walkers, std::vector<long double>(dimension));
  for (auto& walker : w)
    for (int j = 0; j < dimension; ++j) walker[j] = (j == 3 ? 9.0L : 0.5L) + normal(engine);
  return w;
}

// The stretch move without its Jacobian factor z^(d-1): a sampler of the wrong distribution.
class StretchMoveWithoutJacobian : public Move {
 public:
  void Propose(const Walkers& active, const Walkers& complement, std::mt19937_64& random,
               Walkers& proposals, std::vector<long double>& logFactors) const override {
    stretch_.Propose(active, complement, random, proposals, logFactors);
    for (auto& f : logFactors) f = 0;
  }

 private:
  StretchMove stretch_;
};

// Everything in which the chain's samples disagree with N(mean, covariance), each statistic against
// 5 of its standard errors from the effective sample size n_eff of its parameter:
// mean sigma / sqrt(n_eff); standard deviation sigma / sqrt(2 n_eff); quantile q
// sqrt(q (1 - q)) / phi(z_q) sigma / sqrt(n_eff) (phi the normal density); correlation
// (1 - rho^2) / sqrt(min n_eff).
std::vector<std::string> Disagreements(const Chain& chain, const ChainSummary& summary,
                                       const std::vector<long double>& mean, const Matrix& covariance) {
  std::vector<std::string> found;
  const long double z84 = 0.994457883209753L;  // the standard normal's 84 % point, Phi^-1(0.84)
  const long double density84 = 0.243592983501020L;  // phi(z84) = exp(-z84^2 / 2) / sqrt(2 pi)
  const long double quantileError = std::sqrt(0.16L * 0.84L) / density84;
  const long long first = chain.StoredSteps() - summary.storedSteps;
  auto add = [&](const std::string& what, long double got, long double want, long double bound) {
    if (!(std::fabs(got - want) <= bound))
      found.push_back(what + ": " + std::to_string(static_cast<double>(got)) + " instead of " +
                      std::to_string(static_cast<double>(want)) + " (bound " +
                      std::to_string(static_cast<double>(bound)) + ")");
  };
  for (int j = 0; j < kDimension; ++j) {
    const ParameterSummary& p = summary.parameters[j];
    const long double sigma = std::sqrt(covariance[j][j]);
    const long double root = std::sqrt(p.effectiveSamples);
    const std::string name = "parameter " + std::to_string(j);
    add(name + " mean", p.mean, mean[j], 5 * sigma / root);
    add(name + " median", p.quantile50, mean[j], 5 * std::sqrt(0.25L) / 0.398942280401433L * sigma / root);
    add(name + " spread", p.standardDeviation, sigma, 5 * sigma / std::sqrt(2 * p.effectiveSamples));
    add(name + " 16 %", p.quantile16, mean[j] - z84 * sigma, 5 * quantileError * sigma / root);
    add(name + " 84 %", p.quantile84, mean[j] + z84 * sigma, 5 * quantileError * sigma / root);
  }
  for (int i = 0; i < kDimension; ++i)
    for (int j = 0; j < i; ++j) {
      long double sij = 0, sii = 0, sjj = 0;
      const ParameterSummary &pi = summary.parameters[i], &pj = summary.parameters[j];
      for (long long s = first; s < chain.StoredSteps(); ++s)
        for (int w = 0; w < chain.walkers; ++w) {
          const long double a = chain.At(s, w, i) - pi.mean, b = chain.At(s, w, j) - pj.mean;
          sij += a * b;
          sii += a * a;
          sjj += b * b;
        }
      const long double rho = covariance[i][j] / std::sqrt(covariance[i][i] * covariance[j][j]);
      const long double neff = std::min(pi.effectiveSamples, pj.effectiveSamples);
      add("correlation " + std::to_string(i) + "," + std::to_string(j), sij / std::sqrt(sii * sjj), rho,
          5 * (1 - rho * rho) / std::sqrt(neff));
    }
  return found;
}

// The 80 bits of every value (the 6 bytes of padding in a long double's 16 are not compared).
::testing::AssertionResult SameBits(const std::vector<long double>& a, const std::vector<long double>& b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " values, not " << b.size();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], 10) != 0)
      return ::testing::AssertionFailure() << "value " << i << " differs: " << static_cast<double>(a[i]) << " and "
                                           << static_cast<double>(b[i]);
  return ::testing::AssertionSuccess();
}

struct GaussianRun {
  SamplerRun run;
  ChainSummary summary;
};

GaussianRun RunOnGaussian(const Move& move, bool randomSplit = true, long long steps = 8000,
                          long long discard = 1000) {
  const LogPosterior posterior = GaussianPosterior();
  SamplerOptions options;
  options.steps = steps;
  options.randomSplit = randomSplit;
  GaussianRun g{Sample(posterior, move, StartState(StartBall(32, 99), 20270103), options), {}};
  g.summary = SummariseChain(g.run.chain, discard);
  return g;
}

}  // namespace

TEST(EnsembleSampler, ReproducesACorrelatedGaussianOfKnownCovariance) {
  for (const bool randomSplit : {true, false}) {
    SCOPED_TRACE(randomSplit ? "halves dealt anew at every step" : "fixed halves");
    const GaussianRun g = RunOnGaussian(StretchMove(), randomSplit);
    ASSERT_EQ(g.run.termination, SamplerTermination::kCompleted);
    EXPECT_TRUE(g.summary.longEnough);
    EXPECT_GT(g.summary.acceptanceFraction, 0.1L);
    EXPECT_LT(g.summary.acceptanceFraction, 0.9L);
    const Gaussian target;
    const std::vector<std::string> found = Disagreements(g.run.chain, g.summary, target.mean, target.Covariance());
    for (const auto& line : found) ADD_FAILURE() << line;
    long double largestTau = 0, smallestEss = kInfinity;
    for (const auto& p : g.summary.parameters) {
      largestTau = std::max(largestTau, p.tau);
      smallestEss = std::min(smallestEss, p.effectiveSamples);
    }
    std::printf("Gaussian 6-d, 32 walkers x 8000 steps, %s: acceptance %.3Lf, largest tau %.1Lf, smallest n_eff %.0Lf\n",
                randomSplit ? "random halves" : "fixed halves", g.summary.acceptanceFraction, largestTau, smallestEss);
  }
}

// The checks above have power: the same chain against a target 10 % wider or shifted by 0.3 sigma,
// and the chain of a move that lacks its Jacobian factor against the true target, all disagree.
TEST(EnsembleSampler, NegativeControlsAreRejectedByTheSameChecks) {
  const Gaussian target;
  const GaussianRun g = RunOnGaussian(StretchMove());
  EXPECT_GE(Disagreements(g.run.chain, g.summary, target.mean, target.Covariance(1.1L)).size(), 6u);
  std::vector<long double> shifted = target.mean;
  const Matrix covariance = target.Covariance();
  for (int j = 0; j < kDimension; ++j) shifted[j] += 0.3L * std::sqrt(covariance[j][j]);
  EXPECT_GE(Disagreements(g.run.chain, g.summary, shifted, covariance).size(), 6u);

  const GaussianRun wrong = RunOnGaussian(StretchMoveWithoutJacobian());
  ASSERT_EQ(wrong.run.termination, SamplerTermination::kCompleted);
  const std::vector<std::string> found = Disagreements(wrong.run.chain, wrong.summary, target.mean, covariance);
  EXPECT_GE(found.size(), 6u);
  std::printf("Without the Jacobian factor: %zu disagreements, e.g. %s\n", found.size(),
              found.empty() ? "-" : found[0].c_str());
}

TEST(EnsembleSampler, EveryThreadCountGivesTheSameBytes) {
  const LogPosterior posterior = GaussianPosterior();
  std::vector<SamplerRun> runs;
  for (int threads : {1, 2, 4}) {
    SamplerOptions options;
    options.steps = 300;
    options.threads = threads;
    runs.push_back(Sample(posterior, StretchMove(), StartState(StartBall(32, 5), 77), options));
    ASSERT_EQ(runs.back().termination, SamplerTermination::kCompleted);
  }
  for (std::size_t r = 1; r < runs.size(); ++r) {
    EXPECT_TRUE(SameBits(runs[r].chain.positions, runs[0].chain.positions)) << "run " << r;
    EXPECT_TRUE(SameBits(runs[r].chain.logProbabilities, runs[0].chain.logProbabilities)) << "run " << r;
    EXPECT_EQ(runs[r].state.walkers, runs[0].state.walkers);
    EXPECT_EQ(runs[r].state.accepted, runs[0].state.accepted);
    EXPECT_TRUE(runs[r].state.random == runs[0].state.random);
  }
  // Not a chain that stood still: most walkers moved.
  EXPECT_GT(runs[0].chain.acceptedProposals, runs[0].chain.proposals / 10);
}

TEST(EnsembleSampler, AContinuedRunEqualsOneLongRun) {
  const LogPosterior posterior = GaussianPosterior();
  SamplerOptions options;
  options.steps = 200;
  const SamplerRun whole = Sample(posterior, StretchMove(), StartState(StartBall(16, 8), 3), options);
  options.steps = 120;
  const SamplerRun first = Sample(posterior, StretchMove(), StartState(StartBall(16, 8), 3), options);
  options.steps = 80;
  const SamplerRun second = Sample(posterior, StretchMove(), first.state, options);
  ASSERT_EQ(second.termination, SamplerTermination::kCompleted);
  EXPECT_EQ(second.state.steps, 200);
  EXPECT_EQ(second.state.walkers, whole.state.walkers);
  EXPECT_EQ(second.state.logProbabilities, whole.state.logProbabilities);
  EXPECT_EQ(second.state.accepted, whole.state.accepted);
  EXPECT_TRUE(second.state.random == whole.state.random);
  const std::vector<long double> tail(whole.chain.positions.end() - second.chain.positions.size(),
                                      whole.chain.positions.end());
  EXPECT_EQ(second.chain.positions, tail);
}

TEST(EnsembleSampler, KeepsEveryKthStep) {
  const LogPosterior posterior = GaussianPosterior();
  SamplerOptions options;
  options.steps = 30;
  const SamplerRun all = Sample(posterior, StretchMove(), StartState(StartBall(12, 8), 3), options);
  options.keepEvery = 3;
  const SamplerRun thinned = Sample(posterior, StretchMove(), StartState(StartBall(12, 8), 3), options);
  ASSERT_EQ(thinned.chain.StoredSteps(), 10);
  EXPECT_EQ(thinned.chain.keepEvery, 3);
  for (int s = 0; s < 10; ++s)
    for (int w = 0; w < 12; ++w)
      for (int j = 0; j < kDimension; ++j) EXPECT_EQ(thinned.chain.At(s, w, j), all.chain.At(3 * s + 2, w, j));
}

TEST(EnsembleSampler, RefusesWhatItCannotSample) {
  const LogPosterior posterior = GaussianPosterior();
  SamplerOptions options;
  options.steps = 5;
  auto run = [&](Walkers walkers, const LogPosterior& p) {
    return Sample(p, StretchMove(), StartState(std::move(walkers), 1), options).termination;
  };
  EXPECT_EQ(run(StartBall(11, 1), posterior), SamplerTermination::kTooFewWalkers);
  EXPECT_EQ(run(StartBall(12, 1), posterior), SamplerTermination::kCompleted);
  EXPECT_EQ(run({}, posterior), SamplerTermination::kTooFewWalkers);
  Walkers plane = StartBall(16, 2);  // x5 = x0 + 2 x1 for every walker: a 5-d sheet in 6-d
  for (auto& w : plane) w[5] = w[0] + 2 * w[1];
  EXPECT_EQ(run(plane, posterior), SamplerTermination::kDegenerateStart);
  Walkers same(16, StartBall(1, 3)[0]);
  EXPECT_EQ(run(same, posterior), SamplerTermination::kDegenerateStart);
  Walkers notFinite = StartBall(16, 2);
  notFinite[7][2] = std::numeric_limits<long double>::quiet_NaN();
  EXPECT_EQ(run(notFinite, posterior), SamplerTermination::kDegenerateStart);
  Walkers ragged = StartBall(16, 2);
  ragged[4].pop_back();
  EXPECT_EQ(run(ragged, posterior), SamplerTermination::kDegenerateStart);
  // One walker outside a uniform prior's support.
  LogPosterior bounded = GaussianPosterior();
  bounded.AddPrior(std::make_shared<UniformPrior>(0, "a", 0.0L, 1.0L));
  Walkers outside = StartBall(16, 2);
  EXPECT_EQ(run(outside, bounded), SamplerTermination::kCompleted);
  outside[9][0] = 1.5L;
  EXPECT_EQ(run(outside, bounded), SamplerTermination::kStartOutsideSupport);
  for (auto t : {SamplerTermination::kNotRun, SamplerTermination::kTooFewWalkers, SamplerTermination::kDegenerateStart,
                 SamplerTermination::kStartOutsideSupport, SamplerTermination::kNotFinite})
    EXPECT_FALSE(Usable(t));
  EXPECT_TRUE(Usable(SamplerTermination::kCompleted));
  EXPECT_TRUE(Usable(SamplerTermination::kStopped));
}

namespace {
// A likelihood that turns NaN at its `nanAt`-th call: a bug appearing mid-run, at a point fixed by
// construction (one thread, so the calls come in order).
class NaNAtCall : public LikelihoodPiece {
 public:
  explicit NaNAtCall(int nanAt) : nanAt_(nanAt) {}
  long double LogLikelihood(const std::vector<long double>& x) const override {
    return ++calls_ == nanAt_ ? std::numeric_limits<long double>::quiet_NaN() : inner_.LogLikelihood(x);
  }

 private:
  int nanAt_;
  mutable std::atomic<int> calls_{0};
  GaussianLikelihood inner_;
};
}  // namespace

TEST(EnsembleSampler, ANaNLogPosteriorEndsTheRunWithItsOwnTermination) {
  // 16 walkers: 16 start evaluations, then 16 per step; call 16 + 5 * 16 + 11 falls in the sixth
  // step's second half.
  LogPosterior posterior;
  posterior.SetLikelihood(std::make_shared<NaNAtCall>(16 + 5 * 16 + 11));
  SamplerOptions options;
  options.steps = 50;
  const SamplerRun run = Sample(posterior, StretchMove(), StartState(StartBall(16, 4), 6), options);
  EXPECT_EQ(run.termination, SamplerTermination::kNotFinite);
  EXPECT_FALSE(Usable(run.termination));
  EXPECT_EQ(run.state.steps, 5);  // the last full step
  EXPECT_EQ(run.chain.StoredSteps(), 5);
  EXPECT_EQ(run.chain.proposals, 5 * 16);
  EXPECT_EQ(run.notFinitePoint.size(), static_cast<std::size_t>(kDimension));
  // NaN in a start walker's log posterior is the same bug, found before any step.
  LogPosterior atStart;
  atStart.SetLikelihood(std::make_shared<NaNAtCall>(3));
  EXPECT_EQ(Sample(atStart, StretchMove(), StartState(StartBall(16, 4), 6), options).termination,
            SamplerTermination::kNotFinite);
}

TEST(EnsembleSampler, TheProgressHookStopsTheRun) {
  const LogPosterior posterior = GaussianPosterior();
  SamplerOptions options;
  options.steps = 100;
  SamplerHooks hooks;
  long long calls = 0;
  hooks.progress = [&](long long done) {
    ++calls;
    return done < 10;
  };
  const SamplerRun run = Sample(posterior, StretchMove(), StartState(StartBall(12, 4), 6), options, hooks);
  EXPECT_EQ(run.termination, SamplerTermination::kStopped);
  EXPECT_TRUE(Usable(run.termination));
  EXPECT_EQ(run.state.steps, 10);
  EXPECT_EQ(run.chain.StoredSteps(), 10);
  EXPECT_EQ(calls, 10);
}

// The stretch move's proposals lie on the line from a partner through the walker, at the factor z
// of the density 1/sqrt(z) on [1/2, 2]: E z = 7/6 and P(z < 1) = sqrt 2 - 1; the partners are
// equally likely; the log factor is (d - 1) ln z.
TEST(StretchMove, ProposalsFollowTheStretchDensity) {
  const int d = 3, n = 60000;
  const Walkers active(n, {0.5L, -1.0L, 2.0L});
  const Walkers complement = {{0, 0, 0}, {1, 1, 1}, {-3, 2, 0.5L}};
  Walkers proposals(n);
  std::vector<long double> logFactors(n);
  std::mt19937_64 random(42);
  StretchMove().Propose(active, complement, random, proposals, logFactors);
  long double sum = 0;
  int below = 0, partner[3] = {0, 0, 0};
  for (int k = 0; k < n; ++k) {
    int found = -1;
    long double z = 0;
    for (int c = 0; c < 3; ++c) {
      // z from the first component, then the others must agree.
      const long double zc = (proposals[k][0] - complement[c][0]) / (active[k][0] - complement[c][0]);
      bool onLine = true;
      for (int j = 1; j < d; ++j)
        onLine = onLine && std::fabs(complement[c][j] + zc * (active[k][j] - complement[c][j]) - proposals[k][j]) < 1e-15L;
      if (onLine) {
        found = c;
        z = zc;
      }
    }
    ASSERT_GE(found, 0) << "proposal " << k << " is on no partner's line";
    ++partner[found];
    ASSERT_GE(z, 0.5L - 1e-15L);
    ASSERT_LE(z, 2.0L + 1e-15L);
    EXPECT_TRUE(Near(logFactors[k], (d - 1) * NaturalLog(z), 1e-15L));
    sum += z;
    below += z < 1;
  }
  // Standard errors: sd z = sqrt(E z^2 - (E z)^2) = sqrt(31/20 - 49/36) = 0.4346; a binomial share.
  EXPECT_TRUE(Near(sum / n, 7.0L / 6, 5 * 0.4346L / std::sqrt(n)));
  const long double p = std::sqrt(2.0L) - 1;
  EXPECT_TRUE(Near(static_cast<long double>(below) / n, p, 5 * std::sqrt(p * (1 - p) / n)));
  for (int c = 0; c < 3; ++c)
    EXPECT_TRUE(Near(partner[c] / static_cast<long double>(n), 1.0L / 3, 5 * std::sqrt(2.0L / 9 / n)));
}

TEST(LogPosterior, PiecesGiveTheirDensitiesAndEchoLines) {
  const long double pi = 3.14159265358979323846264338327950288L;
  const GaussianPrior gaussian(1, "v", 311.8L, 3.1L);
  const std::vector<long double> theta = {0, 315.0L, 1.5L};
  const long double z = (315.0L - 311.8L) / 3.1L;
  EXPECT_TRUE(Near(gaussian.LogDensity(theta), -z * z / 2 - std::log(3.1L) - std::log(2 * pi) / 2, 1e-17L));
  EXPECT_EQ(gaussian.Echo(), "v=311.8\u00b13.1");

  const UniformPrior uniform(2, "Rp", 0.5L, 2.5L);
  EXPECT_TRUE(Near(uniform.LogDensity(theta), -std::log(2.0L), 1e-18L));
  EXPECT_EQ(uniform.LogDensity({0, 0, 2.5L}), uniform.LogDensity(theta));  // the ends belong to it
  EXPECT_EQ(uniform.LogDensity({0, 0, 2.6L}), -kInfinity);
  EXPECT_EQ(uniform.LogDensity({0, 0, 0.4L}), -kInfinity);
  EXPECT_EQ(uniform.Echo(), "Rp=0.5..2.5");

  const LogUniformPrior scale(0, "tau", 0.002L, 30.0L);
  EXPECT_TRUE(Near(scale.LogDensity({0.1L}), -std::log(0.1L * std::log(30.0L / 0.002L)), 1e-17L));
  EXPECT_EQ(scale.LogDensity({0.001L}), -kInfinity);
  EXPECT_EQ(scale.Echo(), "tau=0.002..30 (ln)");
  // Its density integrates to 1: the midpoint rule in ln x over the interval.
  long double integral = 0;
  const int cells = 20000;
  const long double a = std::log(0.002L), b = std::log(30.0L), h = (b - a) / cells;
  for (int i = 0; i < cells; ++i) {
    const long double x = std::exp(a + (i + 0.5L) * h);
    integral += std::exp(scale.LogDensity({x})) * x * h;
  }
  EXPECT_TRUE(Near(integral, 1, 1e-12L));

  // Bounds that make no density are a bug: NaN.
  EXPECT_TRUE(std::isnan(GaussianPrior(0, "x", 0, 0).LogDensity({1})));
  EXPECT_TRUE(std::isnan(UniformPrior(0, "x", 1, 1).LogDensity({1})));
}

namespace {
class CountingLikelihood : public LikelihoodPiece {
 public:
  explicit CountingLikelihood(long double value) : value_(value) {}
  long double LogLikelihood(const std::vector<long double>&) const override {
    ++calls;
    return value_;
  }
  mutable int calls = 0;

 private:
  long double value_;
};
}  // namespace

TEST(LogPosterior, IsTheSumOfItsPiecesAndSkipsTheLikelihoodOutsideTheSupport) {
  LogPosterior posterior;
  posterior.AddPrior(std::make_shared<UniformPrior>(0, "a", 0.0L, 4.0L));
  posterior.AddPrior(std::make_shared<GaussianPrior>(1, "b", 0.0L, 1.0L));
  auto likelihood = std::make_shared<CountingLikelihood>(-7.25L);
  posterior.SetLikelihood(likelihood);
  const long double expected = -std::log(4.0L) - 0.5L - std::log(2 * 3.14159265358979323846264338327950288L) / 2 - 7.25L;
  EXPECT_TRUE(Near(posterior({1, 1}), expected, 1e-17L));
  EXPECT_EQ(likelihood->calls, 1);
  EXPECT_EQ(posterior({5, 1}), -kInfinity);
  EXPECT_EQ(likelihood->calls, 1);
  EXPECT_EQ(posterior.EchoLines(), (std::vector<std::string>{"a=0..4", "b=0\u00b11"}));
  LogPosterior broken;
  broken.SetLikelihood(std::make_shared<CountingLikelihood>(std::numeric_limits<long double>::quiet_NaN()));
  broken.AddPrior(std::make_shared<UniformPrior>(0, "a", 0.0L, 4.0L));
  EXPECT_TRUE(std::isnan(broken({1})));
}
