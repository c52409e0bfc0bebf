// Timing of the noise statistics: the own logarithm against the C library's logl, and the AR
// estimates of 100,000 residuals, plain and corrected for a fit with eight free parameters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "noise_statistics.h"

namespace {

constexpr int kPoints = 100000;

// The top bit is forced on, so the integer lies between 2^63 and 2^64 and can't be zero. Scaling
// by 2^-95 to 2^-32 then gives positive arguments from 2^-32 to about 2^32, whose logarithms take
// both signs.
std::vector<long double> LogArguments() {
  std::mt19937_64 engine(5);
  std::vector<long double> x(1024);
  for (long double& v : x)
    v = std::ldexp(static_cast<long double>(engine() | (1ULL << 63)), static_cast<int>(engine() % 64) - 95);
  return x;
}

void BM_NaturalLog(benchmark::State& state) {
  const std::vector<long double> x = LogArguments();
  for (auto _ : state)
    for (long double v : x) benchmark::DoNotOptimize(NaturalLog(v));
  state.SetItemsProcessed(state.iterations() * x.size());
}
BENCHMARK(BM_NaturalLog);

void BM_Logl(benchmark::State& state) {
  // The fixed seed gives both logarithms the same 1024 arguments, which keeps the two timings
  // comparable.
  const std::vector<long double> x = LogArguments();
  for (auto _ : state)
    for (long double v : x) benchmark::DoNotOptimize(logl(v));
  state.SetItemsProcessed(state.iterations() * x.size());
}
BENCHMARK(BM_Logl);

UniformSource Uniform(std::uint64_t seed) {
  // Copies of the returned lambda share this one engine, so they continue a single sequence
  // instead of each repeating it from the seed.
  auto engine = std::make_shared<std::mt19937_64>(seed);
  return [engine] { return static_cast<long double>((*engine)()) * 0x1p-64L; };
}

// Eight smooth columns like an eclipse fit's (level, trends, a dip and its edges, a curvature), flux
// errors that vary from point to point, and AR(1) noise with phi = 0.7 as the residuals.
struct Problem {
  FitDesign design;
  std::vector<long double> residuals;
};

Problem MakeProblem() {
  Problem problem;
  problem.design.columns.assign(8, std::vector<long double>(kPoints));
  problem.design.errors.resize(kPoints);
  for (int t = 0; t < kPoints; ++t) {
    // u runs from -0.5 to just under 0.5, so the dip |u| < 0.1 covers the middle fifth of the
    // series.
    const long double u = (t - kPoints / 2.0L) / kPoints;
    const long double inside = std::fabs(u) < 0.1L ? 1 : 0;
    std::vector<long double> row = {1, u, u * u, inside, inside * u, inside * u * u,
                                    std::fabs(u - 0.1L) < 0.01L ? 1.0L : 0.0L,
                                    std::fabs(u + 0.1L) < 0.01L ? 1.0L : 0.0L};
    for (int j = 0; j < 8; ++j) problem.design.columns[j][t] = row[j];
    // Since 7 and 11 have no common factor, eleven successive points take eleven different errors
    // from 0.8 to 1.2; t = 1 gives 0.8 + 0.4 * 7 / 10 = 1.08.
    problem.design.errors[t] = 0.8L + 0.4L * ((t * 7) % 11) / 10;
  }
  ArModel model;
  model.coefficients = {0.7L};
  // An AR(1) series has variance innovationVariance / (1 - phi²), here 0.51 / (1 - 0.49) = 1.
  // Change the two values together to keep unit variance.
  model.innovationVariance = 0.51L;
  NormalDeviates deviates(Uniform(17));
  problem.residuals = SimulateAr(model, kPoints, ArDecayLength(model, 1e-10L), deviates);
  // Scaling the unit-variance noise gives each residual its own point's error as standard
  // deviation; residual over error is still the AR(1) series.
  for (int t = 0; t < kPoints; ++t) problem.residuals[t] *= problem.design.errors[t];
  return problem;
}

void BM_FitArModel100000(benchmark::State& state) {
  const Problem problem = MakeProblem();
  for (auto _ : state) benchmark::DoNotOptimize(FitArModel(problem.residuals));
}
BENCHMARK(BM_FitArModel100000)->Unit(benchmark::kMillisecond);

void BM_FitArModelToResiduals100000(benchmark::State& state) {
  const Problem problem = MakeProblem();
  int iterations = 0;
  for (auto _ : state) {
    const ArEstimate estimate = FitArModelToResiduals(problem.residuals, problem.design);
    iterations = estimate.iterations;
    benchmark::DoNotOptimize(estimate);
  }
  state.counters["fixedPointIterations"] = iterations;
}
BENCHMARK(BM_FitArModelToResiduals100000)->Unit(benchmark::kMillisecond);

void BM_SimulateAr100000(benchmark::State& state) {
  // These coefficients give a stationary series: their sum 0.8 is below 1, as is their difference.
  ArModel model;
  model.coefficients = {0.5L, 0.3L};
  model.innovationVariance = 1;
  NormalDeviates deviates(Uniform(3));
  for (auto _ : state) benchmark::DoNotOptimize(SimulateAr(model, kPoints, 100, deviates));
}
BENCHMARK(BM_SimulateAr100000)->Unit(benchmark::kMillisecond);

// beta over bin sizes 25..100 of 100,000 points, on 1, 2 and 4 threads.
void BM_TimeAveragingFactor100000(benchmark::State& state) {
  const Problem problem = MakeProblem();
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TimeAveragingFactor(problem.residuals, 50, threads));
}
// Wall time is what shows the gain from threads, because the library's default processor time
// counts the main thread alone.
BENCHMARK(BM_TimeAveragingFactor100000)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
