// The cost of the error method posterior against the campaign it stands beside: one evaluation of
// 1000 points of synthetic measurements through Evaluate with --method posterior (noise ou, the
// default, and white), and one with the 1000-fit campaign (mc) on the same data, each on one thread
// and on four. The counters say the posterior's steps and its time as a ratio to the campaign's
// (the ratio is printed at the end for the pairs of equal thread counts).
//
//   build/bench/posterior_cost_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "evaluation.h"

namespace {

constexpr int kPoints = 1000;

// The eclipse model at 1000 times from 2.5 to 3.0 h plus normal noise of 0.002, errors 0.002, the
// start at the truth, the trends free.
EvaluationRequest Request(ErrorMethod method, NoiseKind noise, int threads) {
  EvaluationRequest request;
  const ParameterVector truth = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
  std::mt19937_64 engine(20140421);
  std::normal_distribution<long double> normal(0, 1);
  for (int i = 0; i < kPoints; ++i) {
    const long double t = 2.5L + 0.5L * i / (kPoints - 1);
    request.times.push_back(t);
    request.fluxes.push_back(ModelFlux(truth, t) + 0.002L * normal(engine));
    request.errors.push_back(0.002L);
  }
  request.start = truth;
  request.varySlope = request.varyQuadratic = true;
  request.variationCount = 1000;
  request.seed = 7;
  request.threads = threads;
  request.method.method = method;
  request.method.posterior.noise = noise;
  return request;
}

std::map<std::string, double>& Seconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

void Run(benchmark::State& state, ErrorMethod method, NoiseKind noise, const std::string& key) {
  const EvaluationRequest request = Request(method, noise, static_cast<int>(state.range(0)));
  long long steps = 0;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const EvaluationResult result = Evaluate(request);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(result.campaign->parameterMeans);
    steps = result.campaign->noise.posterior.steps;
    if (!result.Usable()) state.SkipWithError("the evaluation did not complete");
  }
  Seconds()[key + "/" + std::to_string(state.range(0))] = total / state.iterations();
  if (method == ErrorMethod::kPosterior) state.counters["steps"] = static_cast<double>(steps);
}

void BM_Campaign1000Fits(benchmark::State& state) { Run(state, ErrorMethod::kMonteCarlo, NoiseKind::kWhite, "mc"); }
void BM_PosteriorOu(benchmark::State& state) { Run(state, ErrorMethod::kPosterior, NoiseKind::kWhiteAndOu, "ou"); }
void BM_PosteriorWhite(benchmark::State& state) { Run(state, ErrorMethod::kPosterior, NoiseKind::kWhite, "white"); }

BENCHMARK(BM_Campaign1000Fits)->Arg(1)->Arg(4)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PosteriorOu)->Arg(1)->Arg(4)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PosteriorWhite)->Arg(1)->Arg(4)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* threads : {"1", "4"}) {
    const auto mc = Seconds().find(std::string("mc/") + threads);
    if (mc == Seconds().end() || !(mc->second > 0)) continue;
    for (const char* noise : {"ou", "white"}) {
      const auto p = Seconds().find(std::string(noise) + "/" + threads);
      if (p != Seconds().end())
        std::printf("posterior %s / 1000-fit campaign, %s thread(s): %.1f\n", noise, threads, p->second / mc->second);
    }
  }
  return 0;
}
