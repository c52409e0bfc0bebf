// Timing of the fitting numerics: one model flux, one set of model derivatives, and one curvature
// matrix over 1000 points (the cost of one fitter step).
#include <benchmark/benchmark.h>

#include <vector>

#include "eclipse_model.h"
#include "levenberg_marquardt.h"

namespace {

const ParameterVector kParameters =
    MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);

// A time during ingress, so that the partial-overlap formulas run.
constexpr long double kIngressTime = 2.81L;

void BM_ModelFlux(benchmark::State& state) {
  long double time = kIngressTime;
  for (auto _ : state) {
    benchmark::DoNotOptimize(time);
    long double flux = ModelFlux(kParameters, time);
    benchmark::DoNotOptimize(flux);
  }
}
BENCHMARK(BM_ModelFlux);

void BM_ModelDerivatives(benchmark::State& state) {
  long double time = kIngressTime;
  DerivativeVector derivatives{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(time);
    long double flux = ModelDerivatives(kParameters, time, kParameterCount, derivatives);
    benchmark::DoNotOptimize(flux);
    benchmark::DoNotOptimize(derivatives);
  }
}
BENCHMARK(BM_ModelDerivatives);

void BM_ComputeCurvature1000(benchmark::State& state) {
  const int n = 1000;
  std::vector<long double> times(n + 1), values(n + 1), errors(n + 1);
  for (int i = 1; i <= n; ++i) {
    times[i] = 2.5L + 0.5L * (i - 1) / (n - 1);
    values[i] = ModelFlux(kParameters, times[i]) + ((i % 7) - 3) * 0.0005L;
    errors[i] = 0.001L;
  }
  ParameterList lista{};
  for (int i = 1; i <= kMatrixSize; ++i) lista[i] = i;
  Matrix curvature{};
  std::array<long double, kMatrixSize + 1> gradient{};
  long double chi2 = 0;
  for (auto _ : state) {
    ComputeCurvature(times.data(), values.data(), errors.data(), n, kParameters, kParameterCount,
                     lista, kMatrixSize, curvature, gradient, chi2);
    benchmark::DoNotOptimize(curvature);
    benchmark::DoNotOptimize(chi2);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ComputeCurvature1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
