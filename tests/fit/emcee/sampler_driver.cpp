// Runs the ensemble sampler on one of two targets and writes what the comparison with emcee
// (compare_with_emcee.py) needs: the settings, the data of the target, the chain after burn-in and
// the chain summary (autocorrelation times, quantiles, effective sample sizes).
//   gaussian: the 6-d correlated Gaussian of the sampler's tests.
//   ou:       the posterior of the noise parameters (ln s, ln A, ln tau) of 100 residuals drawn from
//             white plus Ornstein-Uhlenbeck noise at uneven times, under uniform priors on the logs,
//             with the Kalman likelihood.
// Usage: sampler_driver gaussian|ou SEED OUTPUT
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chain_summary.h"
#include "ensemble_sampler.h"
#include "exponential.h"
#include "log_posterior.h"
#include "natural_log.h"
#include "ou_noise_likelihood.h"

namespace {

// Each kept step stores one position per walker, so a completed run writes (4000 - 1000) * 32 =
// 96000 chain rows.
constexpr int kWalkers = 32;
constexpr long long kSteps = 4000, kDiscard = 1000;

// ln p = -|z|^2 / 2, where z solves L z = x - mean from the first row down. The normalising
// constant is left out, since acceptance depends on differences of ln p alone.
class GaussianTarget : public LikelihoodPiece {
 public:
  long double LogLikelihood(const std::vector<long double>& x) const override {
    long double sum = 0, z[6];
    for (int i = 0; i < 6; ++i) {
      long double s = x[i] - kMean[i];
      // Row i needs z[0] to z[i - 1] already solved, so the rows must run upwards. If x - mean is
      // the first column of L, (1, 0.8, -0.5, 0.2, 0, 1.5), then z = (1, 0, 0, 0, 0, 0) and the
      // result is -0.5, up to rounding.
      for (int k = 0; k < i; ++k) s -= kCholesky[i][k] * z[k];
      z[i] = s / kCholesky[i][i];
      sum += z[i] * z[i];
    }
    return -0.5L * sum;
  }
  static constexpr long double kMean[6] = {1.5L, -2.0L, 0.25L, 10.0L, 0.0L, -0.75L};
  // Lower triangular L of the covariance L L^T. No diagonal entry may be 0, as each one is a
  // divisor above. Row 1 gives the variance 0.64 + 0.36 = 1.
  static constexpr long double kCholesky[6][6] = {{1.0L, 0, 0, 0, 0, 0},          {0.8L, 0.6L, 0, 0, 0, 0},
                                                  {-0.5L, 0.3L, 0.8L, 0, 0, 0},   {0.2L, -0.4L, 0.1L, 0.9L, 0, 0},
                                                  {0.0L, 0.5L, 0.5L, 0.2L, 0.7L, 0}, {1.5L, 0.0L, -0.9L, 0.3L, 0.2L, 0.4L}};
};

// Parallel arrays, one entry per point, with times increasing. For the gaussian target they stay
// empty, and no point lines are written.
struct Curve {
  std::vector<long double> times, errors, residuals;
};

class OuTarget : public LikelihoodPiece {
 public:
  explicit OuTarget(Curve curve) : curve_(std::move(curve)) {}
  long double LogLikelihood(const std::vector<long double>& x) const override {
    // The sampler moves in logs, so s, A and tau are positive at every proposal.
    const OuNoise noise{Exponential(x[0]), Exponential(x[1]), Exponential(x[2])};
    // The factorisation depends on the noise parameters, so it is rebuilt for every evaluation.
    return OuNoiseFactorisation(curve_.times, curve_.errors, noise).LogLikelihood(curve_.residuals);
  }

 private:
  Curve curve_;
};

// 100 points at a cadence of 0.01 with jitter and one gap of 0.3; s = 1.2, A = 0.003, tau = 0.05,
// sigma_i = 0.004 (0.8..1.2); the OU part simulated exactly by its AR(1) recursion.
Curve MakeCurve(std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0, 1);
  std::uniform_real_distribution<double> jitter(0.7, 1.3), spread(0.8, 1.2);
  Curve c;
  long double t = 0, x = 0;
  for (int i = 0; i < 100; ++i) {
    if (i > 0) {
      const long double dt = (i == 60 ? 0.3L : 0.01L * jitter(engine));
      t += dt;
      // The correlation left after dt: exp(-0.2) = 0.819 at a step of 0.01, but only exp(-6) =
      // 0.0025 across the gap.
      const long double phi = Exponential(-dt / 0.05L);
      // The factor sqrt(1 - phi^2) keeps the variance at A^2 whatever dt is: phi^2 A^2 + (1 -
      // phi^2) A^2 = A^2.
      x = phi * x + 0.003L * std::sqrt(1 - phi * phi) * normal(engine);
    } else {
      // The first value comes from the stationary distribution, so the series needs no warm-up.
      x = 0.003L * normal(engine);
    }
    const long double sigma = 0.004L * spread(engine);
    c.times.push_back(t);
    // The stored error is sigma without the factor 1.2 that scales the white noise below; that
    // factor is what s has to recover.
    c.errors.push_back(sigma);
    c.residuals.push_back(x + 1.2L * sigma * normal(engine));
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "gaussian") != 0 && std::strcmp(argv[1], "ou") != 0)) {
    std::fprintf(stderr, "usage: sampler_driver gaussian|ou SEED OUTPUT\n");
    return 2;
  }
  const bool gaussian = std::strcmp(argv[1], "gaussian") == 0;
  const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
  LogPosterior posterior;
  std::vector<long double> centre;
  std::vector<std::pair<long double, long double>> bounds;
  Curve curve;
  if (gaussian) {
    posterior.SetLikelihood(std::make_shared<GaussianTarget>());
    centre = {0.5L, 0.5L, 0.5L, 9.0L, 0.5L, 0.5L};
  } else {
    // With seed + 1 the data do not share the random stream that places the walkers.
    curve = MakeCurve(seed + 1);
    long double smallest = curve.times[1] - curve.times[0];
    for (std::size_t i = 1; i < curve.times.size(); ++i)
      smallest = std::min(smallest, curve.times[i] - curve.times[i - 1]);
    // In the order of x: ln s, ln A, ln tau. The range of tau runs from the shortest spacing to
    // the whole time span, so it follows the simulated times.
    bounds = {{-2.0L, 2.0L},
              {NaturalLog(1e-5L), NaturalLog(0.1L)},
              {NaturalLog(smallest), NaturalLog(curve.times.back() - curve.times.front())}};
    const char* names[3] = {"ln s", "ln A", "ln tau"};
    for (int j = 0; j < 3; ++j)
      posterior.AddPrior(std::make_shared<UniformPrior>(j, names[j], bounds[j].first, bounds[j].second));
    // The target gets a copy, because the curve is written to the output after the run.
    posterior.SetLikelihood(std::make_shared<OuTarget>(curve));
    // These are the true A and tau with s = 1. The centre must lie well inside the bounds, since a
    // single walker starting outside them ends the run.
    centre = {0.0L, NaturalLog(0.003L), NaturalLog(0.05L)};
  }
  const int d = static_cast<int>(centre.size());
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0, 0.05);
  // All walkers begin as copies of the centre; the scatter below must separate them, because a
  // start without full spread is refused as degenerate.
  Walkers walkers(kWalkers, centre);
  for (auto& w : walkers)
    for (auto& v : w) v += normal(engine);
  SamplerOptions options;
  options.steps = kSteps;
  options.threads = 4;
  const SamplerRun run = Sample(posterior, StretchMove(), StartState(walkers, seed), options);
  if (run.termination != SamplerTermination::kCompleted) {
    std::fprintf(stderr, "sampler_driver: the run ended with termination %d\n", static_cast<int>(run.termination));
    return 1;
  }
  const ChainSummary summary = SummariseChain(run.chain, kDiscard);
  // Opened only after a completed run, so a failed run leaves an existing output file as it was.
  FILE* out = std::fopen(argv[3], "w");
  if (!out) {
    std::perror(argv[3]);
    return 2;
  }
  std::fprintf(out, "target %s\nwalkers %d\nsteps %lld\ndiscard %lld\ndimension %d\nacceptance %.10Lf\n", argv[1],
               kWalkers, kSteps, kDiscard, d, summary.acceptanceFraction);
  for (int j = 0; j < d; ++j) {
    const ParameterSummary& p = summary.parameters[j];
    // 22 significant digits, enough to read an 80-bit long double back exactly.
    std::fprintf(out, "parameter %d %.21Le %.21Le %.21Le %.21Le %.21Le\n", j, p.tau, p.effectiveSamples,
                 p.quantile16, p.quantile50, p.quantile84);
  }
  for (const auto& b : bounds) std::fprintf(out, "bounds %.21Le %.21Le\n", b.first, b.second);
  for (std::size_t i = 0; i < curve.times.size(); ++i)
    std::fprintf(out, "point %.21Le %.21Le %.21Le\n", curve.times[i], curve.errors[i], curve.residuals[i]);
  std::fprintf(out, "chain\n");
  // One row per walker, with the walkers of a step together, so consecutive rows belong to
  // different walkers.
  for (long long s = kDiscard; s < run.chain.StoredSteps(); ++s)
    for (int w = 0; w < kWalkers; ++w) {
      for (int j = 0; j < d; ++j) std::fprintf(out, j == 0 ? "%.21Le" : " %.21Le", run.chain.At(s, w, j));
      std::fprintf(out, "\n");
    }
  // Closing flushes the buffer, so a write that fails at this point still gives exit code 2.
  return std::fclose(out) == 0 ? 0 : 2;
}
