// Timing of the fitting numerics: one model flux, one set of model derivatives, one curvature
// matrix over 1000 points (the cost of one fitter step), the model and its derivative columns
// over 1000 points with and without the options, and the model's arctangent beside the C
// library's atanl.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "arctangent.h"
#include "eclipse_model.h"
#include "exposure.h"
#include "levenberg_marquardt.h"
#include "model_options.h"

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

// The model with its options at the same time: one exposure of 0.002 h (the default count for
// this eclipse's ingress, 13), the limb-darkened body, and both.
ModelOptions BenchOptions(bool exposure, bool limbDarkening) {
  ModelOptions options;
  if (exposure) {
    options.exposure = 0.002L;
    options.supersample = DefaultSupersample(options.exposure, IngressDuration(kParameters));
  }
  if (limbDarkening) {
    options.u1 = 0.4L;
    options.u2 = 0.25L;
  }
  return options;
}

void BM_OptionsModelFlux(benchmark::State& state, bool exposure, bool limbDarkening) {
  const ModelOptions options = BenchOptions(exposure, limbDarkening);
  state.counters["subsamples"] = options.Exposed() ? options.supersample : 1;
  long double time = kIngressTime;
  for (auto _ : state) {
    benchmark::DoNotOptimize(time);
    long double flux = OptionsModelFlux(options, kParameters, time);
    benchmark::DoNotOptimize(flux);
  }
}
BENCHMARK_CAPTURE(BM_OptionsModelFlux, plain, false, false);
BENCHMARK_CAPTURE(BM_OptionsModelFlux, exposure, true, false);
BENCHMARK_CAPTURE(BM_OptionsModelFlux, limb_darkening, false, true);
BENCHMARK_CAPTURE(BM_OptionsModelFlux, both, true, true);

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

// One fitter step's model work over 1000 points with the options: the model of every point and
// the eight derivative columns (the plain model's columns for comparison), K = 7 sub-samples of an
// exposure of 0.002 h, limb darkening 0.4, 0.25.
void BM_ModelAndColumns1000(benchmark::State& state, bool exposure, bool limbDarkening) {
  ModelOptions options;
  if (exposure) {
    options.exposure = 0.002L;
    options.supersample = 7;
  }
  if (limbDarkening) {
    options.u1 = 0.4L;
    options.u2 = 0.25L;
  }
  const int n = 1000;
  std::vector<long double> times(n);
  for (int i = 0; i < n; ++i) times[i] = 2.5L + 0.5L * i / (n - 1);
  std::vector<ModelPoint> points(n);
  std::vector<std::vector<long double>> columns(kParameterCount, std::vector<long double>(n));
  long double* outs[kParameterCount];
  int indices[kParameterCount];
  for (int c = 0; c < kParameterCount; ++c) {
    outs[c] = columns[c].data();
    indices[c] = c + 1;
  }
  for (auto _ : state) {
    EvaluateOptionsPoints(options, kParameters, times.data(), n, points.data());
    if (options.Active()) {
      OptionsDerivativeColumns(options, kParameters, times.data(), points.data(), n, indices,
                               kParameterCount, outs);
    } else {
      for (int c = 0; c < kParameterCount; ++c)
        ModelDerivativeColumn(kParameters, times.data(), points.data(), n, c + 1, outs[c]);
    }
    benchmark::DoNotOptimize(columns.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_CAPTURE(BM_ModelAndColumns1000, plain, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModelAndColumns1000, exposure7, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModelAndColumns1000, limb_darkening, false, true)->Unit(benchmark::kMicrosecond);

// The exposed model's columns one at a time (K = 7, 1000 points over the eclipse, the model
// evaluated beforehand): what each column costs; index 0 is the model alone, 9 Fs, Fp, m and a.
void BM_ExposedColumn1000(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  // range(1) 1: the body passes far from the front disk (every point apart).
  ParameterVector parameters = kParameters;
  if (state.range(1) == 1) parameters[kP] = 3;
  ModelOptions options;
  options.exposure = 0.002L;
  options.supersample = 7;
  const int n = 1000;
  std::vector<long double> times(n);
  for (int i = 0; i < n; ++i) times[i] = 2.5L + 0.5L * i / (n - 1);
  std::vector<ModelPoint> points(n);
  EvaluateOptionsPoints(options, parameters, times.data(), n, points.data());
  std::vector<std::vector<long double>> columns(4, std::vector<long double>(n));
  long double* outs[4] = {columns[0].data(), columns[1].data(), columns[2].data(), columns[3].data()};
  const int flux[4] = {kFs, kFp, kM, kA};
  for (auto _ : state) {
    if (which == 0) {
      EvaluateOptionsPoints(options, parameters, times.data(), n, points.data());
    } else if (which == 9) {
      OptionsDerivativeColumns(options, parameters, times.data(), points.data(), n, flux, 4, outs);
    } else {
      OptionsDerivativeColumns(options, parameters, times.data(), points.data(), n, &which, 1, outs);
    }
    benchmark::DoNotOptimize(columns.data());
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ExposedColumn1000)
    ->ArgsProduct({{0, 1, 2, 3, 4, 9}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The geometry of the partial overlap alone, for the benchmark's body across its ingress: 1024
// independent calls per iteration (their results summed), and 1024 calls each waiting on the last.
void BM_PartialGeometry(benchmark::State& state) {
  const bool chained = state.range(0) == 1;
  const long double rp = 0.0707L;
  std::vector<long double> distances;
  for (int i = 1; i <= 1024; ++i) distances.push_back((1 - rp) + 2 * rp * i / 1025);
  for (auto _ : state) {
    long double sum = 0;
    for (const long double d : distances) {
      const long double moved = chained ? d + sum * 1e-30L : d;
      sum += model_kernel::Geometry(moved, rp).scale;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_PartialGeometry)->Arg(0)->Arg(1);

// The quotients the model takes the arctangent of, half chord over the distance from a centre to
// the chord, for the benchmark's body (Rp 0.0707) across the partial overlap.
std::vector<long double> ModelArguments() {
  std::vector<long double> arguments;
  const long double rp = 0.0707L;
  for (int i = 1; i < 512; ++i) {
    const long double d = (1 - rp) + 2 * rp * i / 512;
    const long double c = (d * d + 1 - rp * rp) / (2 * d);
    const long double h = std::sqrt(1 - c * c);
    arguments.push_back(h / std::sqrt(rp * rp - h * h));
    arguments.push_back(h / std::sqrt(1 - h * h));
  }
  return arguments;
}

// 1024 arguments spread evenly in magnitude from 2^-20 to 2^20, either sign.
std::vector<long double> WideArguments() {
  std::mt19937_64 random(1);
  std::vector<long double> arguments;
  for (int i = 0; i < 1024; ++i) {
    const long double x = std::ldexp(1 + static_cast<long double>(random() >> 1) * 0x1p-63L,
                                     static_cast<int>(random() % 41) - 20);
    arguments.push_back(i % 2 ? -x : x);
  }
  return arguments;
}

// One pass over the arguments per iteration; items per second counts single calls.
template <long double (*kFunction)(long double)>
void ArctangentOver(benchmark::State& state, const std::vector<long double>& arguments) {
  for (auto _ : state) {
    for (const long double x : arguments) {
      long double y = kFunction(x);
      benchmark::DoNotOptimize(y);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(arguments.size()));
}

long double LibraryAtanl(long double x) { return atanl(x); }

void BM_Arctangent(benchmark::State& state, const std::vector<long double>& arguments) {
  ArctangentOver<Arctangent>(state, arguments);
}
void BM_Atanl(benchmark::State& state, const std::vector<long double>& arguments) {
  ArctangentOver<LibraryAtanl>(state, arguments);
}
BENCHMARK_CAPTURE(BM_Arctangent, model, ModelArguments());
BENCHMARK_CAPTURE(BM_Atanl, model, ModelArguments());
BENCHMARK_CAPTURE(BM_Arctangent, wide, WideArguments());
BENCHMARK_CAPTURE(BM_Atanl, wide, WideArguments());

}  // namespace

BENCHMARK_MAIN();
