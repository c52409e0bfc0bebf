// Timing of a long series, 100,000 points (a video recording of an occultation, a point every
// 54 ms): the direct fit on one and on several threads, the campaign of 100 fits on one thread and
// on 15, the time-averaging factor over its bin sizes, and the noise diagnostics after the fit.
// Each benchmark reports processor time (all threads) beside wall time; the peak memory of the
// process is printed at the end, so that a run of one benchmark alone, e.g.
//
//   build/bench/long_series_bench --benchmark_filter='Campaign100000x100/threads:15'
//
// gives the peak memory of the 100 fits on 15 threads.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "campaign_measurements.h"
#include "error_methods.h"
#include "evaluation_core.h"
#include "fit_campaign.h"
#include "noise_statistics.h"

namespace {

constexpr int kPoints = kMaxPointCount;

// BENCH_FITS=n runs fewer fits in the campaigns (for a quick look).
const int kFits = [] {
  const char* text = std::getenv("BENCH_FITS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 && n <= kDataCapacity ? n : 100;
}();

// The sample's eclipse from 2.0 to 3.5 h with noise 0.01 (as batch_bench's long series).
const DataSet& Measurements() {
  static const std::unique_ptr<DataSet> data = [] {
    auto d = std::make_unique<DataSet>();
    const ParameterVector truth = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
    std::mt19937_64 engine(2);
    std::normal_distribution<double> normal(0.0, 0.01);
    for (auto* array : {&d->times, &d->fluxes, &d->measuredFluxes, &d->variedFluxes, &d->fluxErrors,
                        &d->firstFitModel})
      array->resize(kPoints + 1);
    for (int i = 1; i <= kPoints; ++i) {
      d->times[i] = 2.0L + 1.5L * (i - 1) / (kPoints - 1);
      d->fluxes[i] = ModelFlux(truth, d->times[i]) + static_cast<long double>(normal(engine));
      d->fluxErrors[i] = 0.01L;
    }
    d->measuredFluxes = d->fluxes;
    d->pointCount = kPoints;
    return d;
  }();
  return *data;
}

EvaluationInputs Inputs() {
  EvaluationInputs inputs;
  inputs.startValues = inputs.startParameters = campaign_measurements::StartValues();
  inputs.variationCount = kFits;
  inputs.varySlope = true;
  inputs.varyQuadratic = false;
  return inputs;
}

using campaign_measurements::CpuSeconds;

// Runs `work` once per iteration and reports its processor time as the counter "cpu_s".
template <typename Work>
void Timed(benchmark::State& state, Work work) {
  double cpu = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    work();
    cpu += CpuSeconds() - start;
  }
  state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}

void BM_DirectFit100000(benchmark::State& state) {
  const EvaluationInputs inputs = Inputs();
  const DataSet& data = Measurements();
  const int threads = static_cast<int>(state.range(0));
  DirectFitOutcome outcome = DirectFitOutcome::kNotRun;
  Timed(state, [&] { outcome = FitMeasurements(inputs, data, threads).outcome; });
  state.counters["converged"] = outcome == DirectFitOutcome::kConverged;
}
BENCHMARK(BM_DirectFit100000)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_Campaign100000x100(benchmark::State& state) {
  const EvaluationInputs inputs = Inputs();
  auto data = std::make_unique<DataSet>(Measurements());
  auto results = std::make_unique<CampaignResults>();
  CampaignOptions options;
  options.threads = static_cast<int>(state.range(0));
  Timed(state, [&] {
    MersenneTwisterRandom random;
    random.Seed(1);
    RunFitCampaign(inputs, *data, random, EvaluationOutput{}, "", *results, options);
  });
  state.counters["completedFits"] = results->completedFits;
}
BENCHMARK(BM_Campaign100000x100)->ArgName("threads")->Arg(1)->Arg(15)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The noise diagnostics of the fitted series (residuals in time order, chi²/nu, beta).
void BM_DiagnoseResiduals100000(benchmark::State& state) {
  const EvaluationInputs inputs = Inputs();
  const DataSet& data = Measurements();
  const int threads = static_cast<int>(state.range(0));
  const DirectFitResult direct = FitMeasurements(inputs, data, 4);
  NoiseSummary noise;
  Timed(state, [&] { DiagnoseResiduals(inputs, data, direct.parameters, direct.Ok(), noise, threads); });
  state.counters["beta"] = static_cast<double>(noise.beta);
}
BENCHMARK(BM_DiagnoseResiduals100000)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time-averaging factor alone, for an ingress of 700 points (bin sizes 350..1400).
void BM_TimeAveraging100000(benchmark::State& state) {
  std::mt19937_64 engine(3);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<long double> z(kPoints);
  for (long double& v : z) v = normal(engine);
  long double beta = 0;
  Timed(state, [&] { beta = TimeAveragingFactor(z, 700, static_cast<int>(state.range(0))).beta; });
  state.counters["beta"] = static_cast<double>(beta);
}
BENCHMARK(BM_TimeAveraging100000)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
