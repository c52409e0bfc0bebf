// Timing of the sampler's pieces: the own exponential against the C library's expl, the Kalman
// likelihood of white plus Ornstein-Uhlenbeck noise on 1000 points (preparation per noise
// parameters, evaluation per residual vector), and full sampler steps on a cheap 6-d target with
// 1 and 4 threads (where the threads cost more than they save) and on the 1000-point likelihood;
// the chain summary's autocorrelation time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "chain_summary.h"
#include "ensemble_sampler.h"
#include "exponential.h"
#include "log_posterior.h"
#include "ou_noise_likelihood.h"

namespace {

constexpr int kPoints = 1000;

std::vector<long double> ExpArguments() {
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<long double> u(-50, 50);
  std::vector<long double> x(1024);
  for (long double& v : x) v = u(engine);
  return x;
}

void BM_Exponential(benchmark::State& state) {
  const std::vector<long double> x = ExpArguments();
  for (auto _ : state)
    for (long double v : x) benchmark::DoNotOptimize(Exponential(v));
  state.SetItemsProcessed(state.iterations() * x.size());
}
BENCHMARK(BM_Exponential);

void BM_Expl(benchmark::State& state) {
  const std::vector<long double> x = ExpArguments();
  for (auto _ : state)
    for (long double v : x) benchmark::DoNotOptimize(expl(v));
  state.SetItemsProcessed(state.iterations() * x.size());
}
BENCHMARK(BM_Expl);

struct Curve {
  std::vector<long double> times, errors, residuals;
};

Curve MakeCurve() {
  Curve c;
  std::mt19937_64 engine(3);
  std::normal_distribution<long double> normal(0, 0.004L);
  for (int i = 0; i < kPoints; ++i) {
    c.times.push_back(i / 720.0L + (i > kPoints / 2 ? 2 : 0));  // 5 s cadence in hours, one gap
    c.errors.push_back(0.004L);
    c.residuals.push_back(normal(engine));
  }
  return c;
}

void BM_OuPrepare(benchmark::State& state) {
  const Curve c = MakeCurve();
  for (auto _ : state) {
    OuNoiseFactorisation f(c.times, c.errors, {1.1L, 0.002L, 0.05L});
    benchmark::DoNotOptimize(f.LogDeterminant());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_OuPrepare);

void BM_OuEvaluate(benchmark::State& state) {
  const Curve c = MakeCurve();
  const OuNoiseFactorisation f(c.times, c.errors, {1.1L, 0.002L, 0.05L});
  for (auto _ : state) benchmark::DoNotOptimize(f.LogLikelihood(c.residuals));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_OuEvaluate);

class CheapTarget : public LikelihoodPiece {
 public:
  long double LogLikelihood(const std::vector<long double>& x) const override {
    long double s = 0;
    for (long double v : x) s += v * v;
    return -0.5L * s;
  }
};

// The noise parameters as sampled (ln s, ln A, ln tau) against fixed residuals: preparation and
// evaluation per call, as a posterior over noise and model does.
class OuTarget : public LikelihoodPiece {
 public:
  long double LogLikelihood(const std::vector<long double>& x) const override {
    const OuNoise noise{Exponential(x[0]), 0.002L * Exponential(x[1]), 0.05L * Exponential(x[2])};
    return OuNoiseFactorisation(curve_.times, curve_.errors, noise).LogLikelihood(curve_.residuals);
  }

 private:
  Curve curve_ = MakeCurve();
};

void RunSteps(benchmark::State& state, std::shared_ptr<const LikelihoodPiece> likelihood, int dimension) {
  LogPosterior posterior;
  posterior.SetLikelihood(std::move(likelihood));
  std::mt19937_64 engine(1);
  std::normal_distribution<long double> normal(0, 0.1L);
  Walkers walkers(32, std::vector<long double>(dimension));
  for (auto& w : walkers)
    for (auto& v : w) v = normal(engine);
  SamplerOptions options;
  options.steps = 20;
  options.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const SamplerRun run = Sample(posterior, StretchMove(), StartState(walkers, 7), options);
    benchmark::DoNotOptimize(run.state.logProbabilities.data());
  }
  state.SetItemsProcessed(state.iterations() * options.steps * 32);  // log posterior evaluations
}

void BM_SamplerCheapTarget(benchmark::State& state) { RunSteps(state, std::make_shared<CheapTarget>(), 6); }
BENCHMARK(BM_SamplerCheapTarget)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_SamplerOuLikelihood(benchmark::State& state) { RunSteps(state, std::make_shared<OuTarget>(), 3); }
BENCHMARK(BM_SamplerOuLikelihood)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The chain summary of one parameter: 32 walkers x 20,000 stored steps of AR(1) noise with tau = 66
// (phi = 0.97), whose automatic window is about 330 lags: O(walkers n window) direct sums.
void BM_SummariseChain(benchmark::State& state) {
  std::mt19937_64 engine(2);
  std::normal_distribution<long double> normal(0, 1);
  Chain chain;
  chain.walkers = 32;
  chain.dimension = 1;
  std::vector<long double> x(32, 0);
  for (int s = 0; s < 20000; ++s)
    for (int w = 0; w < 32; ++w) {
      x[w] = 0.97L * x[w] + normal(engine);
      chain.positions.push_back(x[w]);
      chain.logProbabilities.push_back(0);
    }
  for (auto _ : state) benchmark::DoNotOptimize(SummariseChain(chain, 0).parameters[0].tau);
}
BENCHMARK(BM_SummariseChain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
