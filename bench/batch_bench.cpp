// Timing of batch mode: one evaluation of 1000 fits on 1000 points as `eclipsefit --batch` runs it
// (result file, campaign with the direct fit beside it, statistics, report, plot, picture, fits
// file, JSON), and the campaign alone for comparison; then a long series, 100 fits on 100,000
// points read from a blank-separated file (a video recording of an occultation), the same way,
// with the start values found from the data and with the built-in ones. Prints the peak memory at
// the end (run one benchmark alone, with ECLIPSEFIT_THREADS=n, for its own peak).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch_mode.h"
#include "fit_campaign.h"
#include "measurement_reader.h"

namespace {

namespace fs = std::filesystem;

// 1000 points of the sample's eclipse from 2.0 to 3.5 h with noise 0.01, in a folder of its own.
std::string WriteMeasurements() {
  static const fs::path folder = fs::temp_directory_path() / "eclipsefit-batch-bench";
  fs::create_directories(folder);
  const ParameterVector model = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
  std::mt19937_64 engine(1);
  std::normal_distribution<double> normal(0.0, 0.01);
  std::ofstream out(folder / "p1000.csv", std::ios::binary);
  char line[64];
  for (int i = 0; i < 1000; ++i) {
    const double t = 2.0 + 1.5 * i / 999;
    std::snprintf(line, sizeof line, "%.5f;%.5f;0.010\r\n", t,
                  static_cast<double>(ModelFlux(model, t)) + normal(engine));
    out << line;
  }
  fs::current_path(folder);
  return (folder / "p1000.csv").string();
}

// Times the batch evaluation of one file with the given arguments, the result file removed before
// each run; the counter completedFits says how many fits the last run completed.
void TimeEvaluation(benchmark::State& state, const std::vector<std::string>& arguments) {
  const BatchOptions options = ParseBatchOptions(arguments);
  auto data = std::make_unique<DataSet>();
  auto results = std::make_unique<CampaignResults>();
  for (auto _ : state) {
    fs::remove("r.txt");
    const FileEvaluation done = EvaluateFile(options, 0, 1, *data, *results);
    benchmark::DoNotOptimize(done.standardOutput.data());
    state.counters["completedFits"] = results->completedFits;
  }
}

void BM_BatchEvaluation1000x1000(benchmark::State& state) {
  const std::string file = WriteMeasurements();
  TimeEvaluation(state, {"--batch", file, "--count", "1000", "--seed", "1", "--json", "--result", "r.txt",
                         "--picture", "p.gif", "--fits", "f.csv"});
}
BENCHMARK(BM_BatchEvaluation1000x1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Campaign1000x1000(benchmark::State& state) {
  const std::string file = WriteMeasurements();
  const BatchOptions options = ParseBatchOptions({"--batch", file, "--count", "1000"});
  auto data = std::make_unique<DataSet>();
  ReadMeasurements(file, 1, *data);
  data->measuredFluxes = data->fluxes;
  auto results = std::make_unique<CampaignResults>();
  for (auto _ : state) {
    MersenneTwisterRandom random;
    random.Seed(1);
    RunFitCampaign(options.inputs, *data, random, EvaluationOutput{}, "test.txt", *results);
    benchmark::DoNotOptimize(results->completedFits);
  }
}
BENCHMARK(BM_Campaign1000x1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 points from 2.0 to 3.5 h (a point every 54 ms), blank-separated with an error column.
std::string WriteLongSeries() {
  const fs::path folder = fs::temp_directory_path() / "eclipsefit-batch-bench";
  fs::create_directories(folder);
  const ParameterVector model = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
  std::mt19937_64 engine(2);
  std::normal_distribution<double> normal(0.0, 0.01);
  std::ofstream out(folder / "p100000.txt", std::ios::binary);
  out << "# time_h flux error\n";
  char line[64];
  for (int i = 0; i < kMaxPointCount; ++i) {
    const double t = 2.0 + 1.5 * i / (kMaxPointCount - 1);
    std::snprintf(line, sizeof line, "%.7f %.5f 0.010\n", t,
                  static_cast<double>(ModelFlux(model, t)) + normal(engine));
    out << line;
  }
  fs::current_path(folder);
  return (folder / "p100000.txt").string();
}

void BM_BatchEvaluation100000x100(benchmark::State& state) {
  const std::string file = WriteLongSeries();
  TimeEvaluation(state, {"--batch", file, "--count", "100", "--seed", "1", "--json", "--result", "r.txt",
                         "--picture", "p.gif", "--fits", "f.csv"});
}
BENCHMARK(BM_BatchEvaluation100000x100)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The same with the built-in start values (--starts builtin), near this curve's truth: the start
// values found from the data lie on the far side of the v-p valley of this small body, from where
// each fit of the campaign takes many more steps.
void BM_BatchEvaluation100000x100BuiltinStarts(benchmark::State& state) {
  const std::string file = WriteLongSeries();
  TimeEvaluation(state, {"--batch", "--starts", "builtin", file, "--count", "100", "--seed", "1", "--json",
                         "--result", "r.txt", "--picture", "p.gif", "--fits", "f.csv"});
}
BENCHMARK(BM_BatchEvaluation100000x100BuiltinStarts)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication application(qtArgc, argv);
  PrepareOffscreenScreen(1280, 1024);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
}
