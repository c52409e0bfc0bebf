// Timing of the whole fit campaign: 1000 fits of 1000 points of synthetic measurements, once with
// the literal fitter fitting one variation after another, once with the fast campaign on one thread
// and once on all cores (ECLIPSEFIT_THREADS sets how many). Prints both times, their ratio, the
// single-thread speed-up, whether the results agree bit for bit, and the peak memory.
//
//   build/bench/campaign_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "campaign_measurements.h"
#include "exposure.h"
#include "fit_campaign.h"
#include "reference_campaign.h"

namespace {

using campaign_measurements::kPoints;
using campaign_measurements::kSeed;
using campaign_measurements::BenchOptions;
using campaign_measurements::CpuSeconds;
using campaign_measurements::Inputs;
using campaign_measurements::Measurements;

// BENCH_FITS=n runs fewer fits (for a quick look or under callgrind).
const int kFits = [] {
  // The number is not clamped: unset, non-numeric, zero or negative text and anything above
  // kDataCapacity all fall back to 1000, so BENCH_FITS=50 runs 50 fits but BENCH_FITS=0 runs 1000.
  const char* text = std::getenv("BENCH_FITS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 && n <= kDataCapacity ? n : 1000;
}();

// These maps are keyed by the name each benchmark passes to Run, and main looks up the same
// strings. A benchmark left out by the filter has no entry.
std::map<std::string, double> seconds;     // wall time
std::map<std::string, double> cpuSeconds;  // processor time of all threads (less disturbed by
                                           // other programs on a busy machine)

std::map<std::string, std::unique_ptr<CampaignResults>> results;

// Runs one campaign variant on its own copy of the measurements and files its times and results
// under `name`. The callable must accept the six arguments as lvalues, because data, random,
// output and result are filled or advanced in place.
template <typename Campaign>
void Run(benchmark::State& state, const std::string& name, Campaign campaign,
         const ModelOptions& model = {}) {
  const std::string log =
      (std::filesystem::temp_directory_path() / "campaign_bench_chi2.txt").string();
  EvaluationInputs inputs = Inputs(kFits);
  inputs.model = model;
  for (auto _ : state) {
    // Each iteration starts from a fresh copy, empty results and a newly seeded generator. All
    // variants therefore see the same random sequence, without which the bit-for-bit comparison in
    // main would mean nothing.
    state.PauseTiming();
    auto data = std::make_unique<DataSet>(Measurements());
    auto result = std::make_unique<CampaignResults>();
    MersenneTwisterRandom random;
    random.Seed(kSeed);
    EvaluationOutput output;
    state.ResumeTiming();
    // The processor clock is read inside the wall-clock interval at both ends, so its reading
    // covers nothing that the wall time misses.
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    campaign(inputs, *data, random, output, log, *result);
    cpuSeconds[name] = CpuSeconds() - cpuStart;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The benchmarks are registered with UseManualTime, so this value is the time the library
    // reports.
    state.SetIterationTime(elapsed.count());
    seconds[name] = elapsed.count();
    // Moved only after both clocks are read; a further iteration would replace the entry, leaving
    // the last run's results.
    results[name] = std::move(result);
  }
  std::filesystem::remove(log);
}

void BM_LiteralCampaign(benchmark::State& state) {
  Run(state, "literal", [](auto&... args) { return reference::RunFitCampaign(args...); });
}
BENCHMARK(BM_LiteralCampaign)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_FastCampaignOneThread(benchmark::State& state) {
  Run(state, "fast1", [](auto&... args) {
    CampaignOptions options;
    options.threads = 1;
    // The options follow the six arguments of Run as a seventh; the literal campaign is called
    // without them.
    return RunFitCampaign(args..., options);
  });
}
BENCHMARK(BM_FastCampaignOneThread)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_FastCampaignTwoThreads(benchmark::State& state) {
  Run(state, "fast2", [](auto&... args) {
    CampaignOptions options;
    options.threads = 2;
    return RunFitCampaign(args..., options);
  });
}
BENCHMARK(BM_FastCampaignTwoThreads)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_FastCampaignAllCores(benchmark::State& state) {
  // The counter shows the thread count resolved for a request of 0; the campaign below is called
  // without options and uses its defaults.
  state.counters["threads"] = CampaignThreadCount(0);
  Run(state, "fast", [](auto&... args) { return RunFitCampaign(args...); });
}
BENCHMARK(BM_FastCampaignAllCores)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The fast campaign on one thread with a model option (on the same measurements).
void BM_FastCampaignWithOption(benchmark::State& state, const std::string& which) {
  const ModelOptions model = BenchOptions(which);
  // Without an exposure the model is evaluated once per point, hence 1.
  state.counters["subsamples"] = model.Exposed() ? model.supersample : 1;
  // The key becomes for instance "fast1 exposure"; main's list of option runs must spell it the
  // same way.
  Run(state, "fast1 " + which, [](auto&... args) {
    CampaignOptions options;
    options.threads = 1;
    return RunFitCampaign(args..., options);
  }, model);
}
BENCHMARK_CAPTURE(BM_FastCampaignWithOption, exposure, std::string("exposure"))
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FastCampaignWithOption, exposure7, std::string("exposure7"))
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FastCampaignWithOption, limb_darkening, std::string("limb_darkening"))
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Compares the 10 value bytes of each x87 long double, since the padding behind them is
// indeterminate. Unlike ==, this tells +0 from -0 and accepts identical NaNs. Fits and parameters
// count from 1, and equal completedFits is checked first so that one loop bound serves both.
bool SameResults(const CampaignResults& a, const CampaignResults& b) {
  if (a.completedFits != b.completedFits || a.ok != b.ok) return false;
  if (std::memcmp(&a.chi2, &b.chi2, 10) != 0) return false;
  for (int k = 1; k <= a.completedFits; ++k) {
    for (int j = 1; j <= kParameterCount; ++j)
      if (std::memcmp(&a.fitted[k][j], &b.fitted[k][j], 10) != 0) return false;
    if (std::memcmp(&a.tE[k], &b.tE[k], 10) != 0 || std::memcmp(&a.tD[k], &b.tD[k], 10) != 0)
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows, so whatever remains is a mistyped option
  // and ends the program with 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\n%d fits of %d points, 8 free parameters\n", kFits, kPoints);
  // Only the first element names std::pair, which lets the list's type be deduced; the bare braces
  // after it convert to that type.
  for (const auto& [name, label] : {std::pair{"literal", "literal, one thread"},
                                    {"fast1", "fast, one thread"},
                                    {"fast2", "fast, two threads"},
                                    {"fast", "fast, all cores"}}) {
    // Checked with count first, because operator[] would insert a zero for a benchmark that did
    // not run.
    if (seconds.count(name))
      std::printf("  %-22s %8.3f s wall, %8.3f s processor\n", label, seconds[name], cpuSeconds[name]);
  }
  for (const char* name : {"fast1 exposure", "fast1 exposure7", "fast1 limb_darkening"}) {
    if (!seconds.count(name)) continue;
    std::printf("  %-22s %8.3f s wall, %8.3f s processor", name, seconds[name], cpuSeconds[name]);
    // Processor times are compared here, both from one-thread runs: 30 s against 12 s prints 2.5x.
    if (seconds.count("fast1")) std::printf(" (%.1fx the plain model's)", cpuSeconds[name] / cpuSeconds["fast1"]);
    std::printf("\n");
  }
  // Wall times, as threads shorten only these: 40 s literal against 5 s prints 8.00x.
  if (seconds.count("literal") && seconds.count("fast"))
    std::printf("  speed-up, all cores (%d threads): %.2fx\n", CampaignThreadCount(0),
                seconds["literal"] / seconds["fast"]);
  if (seconds.count("literal") && seconds.count("fast2"))
    std::printf("  speed-up, two threads:            %.2fx\n", seconds["literal"] / seconds["fast2"]);
  if (seconds.count("literal") && seconds.count("fast1"))
    std::printf("  speed-up, one thread:             %.2fx (processor time %.2fx)\n",
                seconds["literal"] / seconds["fast1"], cpuSeconds["literal"] / cpuSeconds["fast1"]);
  // The literal results are the yardstick, so without that run nothing is compared. The option
  // runs are left out because they fit a different model.
  if (results.count("literal")) {
    for (const char* name : {"fast1", "fast2", "fast"}) {
      if (results.count(name))
        std::printf("  %s bit for bit like the literal campaign: %s\n", name,
                    SameResults(*results[name], *results["literal"]) ? "yes" : "NO");
    }
    std::printf("  fits completed: %d\n", results["literal"]->completedFits);
  }
  // Linux gives ru_maxrss in KiB, so 2048 prints as 2.0. It is the peak of the whole process,
  // covering every benchmark run so far.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("  peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
