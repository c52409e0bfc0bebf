// What the model's options cost in a fit campaign, against the plain model in the same run: the
// campaign of campaign_bench (fits of 1000 synthetic points, all eight parameters free) on one
// thread with the plain model, with an exposure of K = 7 sub-samples (--exposure 0.002
// --supersample 7) and with limb darkening (--ld 0.4,0.25). The three run in turns, round after
// round, so that a busy machine disturbs each of them alike; the ratios are formed per round from
// processor times and printed with their range. A checksum of every campaign's results (the bits of
// chi² and of every fitted parameter) shows that a change of the kernels left them as they were.
//
//   build/bench/options_cost_bench [--benchmark_filter=...]
//   BENCH_FITS=n (fits per campaign, default 200), BENCH_ROUNDS=n (default 5)
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "campaign_measurements.h"
#include "exposure.h"
#include "fit_campaign.h"

namespace {

using campaign_measurements::kPoints;
using campaign_measurements::kSeed;
using campaign_measurements::BenchOptions;
using campaign_measurements::CpuSeconds;
using campaign_measurements::Inputs;
using campaign_measurements::Measurements;

int EnvironmentCount(const char* name, int fallback, int most) {
  const char* text = std::getenv(name);
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 && n <= most ? n : fallback;
}
const int kFits = EnvironmentCount("BENCH_FITS", 200, kDataCapacity);
const int kRounds = EnvironmentCount("BENCH_ROUNDS", 5, 100);

// The bench's labels: "ld" is limb darkening.
ModelOptions Options(const std::string& which) { return BenchOptions(which == "ld" ? "limb_darkening" : which); }

// FNV-1a over the ten significant bytes of each long double.
struct Checksum {
  std::uint64_t hash = 1469598103934665603ULL;
  void Add(long double x) {
    unsigned char bytes[sizeof x];
    std::memcpy(bytes, &x, sizeof x);
    for (int k = 0; k < 10; ++k) hash = (hash ^ bytes[k]) * 1099511628211ULL;
  }
};

std::map<std::string, std::vector<double>> cpu;  // processor seconds per round
std::map<std::string, std::uint64_t> checksums;
std::map<std::string, bool> checksumsAgree;

void BM_Campaign(benchmark::State& state, const std::string& which) {
  const std::string log =
      (std::filesystem::temp_directory_path() / ("options_cost_bench_" + which + ".txt")).string();
  EvaluationInputs inputs = Inputs(kFits);
  inputs.model = Options(which);
  for (auto _ : state) {
    state.PauseTiming();
    auto data = std::make_unique<DataSet>(Measurements());
    auto result = std::make_unique<CampaignResults>();
    MersenneTwisterRandom random;
    random.Seed(kSeed);
    EvaluationOutput output;
    CampaignOptions options;
    options.threads = 1;
    state.ResumeTiming();
    const double start = CpuSeconds();
    RunFitCampaign(inputs, *data, random, output, log, *result, options);
    const double seconds = CpuSeconds() - start;
    state.SetIterationTime(seconds);
    cpu[which].push_back(seconds);
    Checksum sum;
    sum.Add(result->chi2);
    for (int k = 1; k <= result->completedFits; ++k)
      for (int j = 1; j <= kParameterCount; ++j) sum.Add(result->fitted[k][j]);
    if (checksums.count(which) == 0) checksumsAgree[which] = true;
    else if (checksums[which] != sum.hash) checksumsAgree[which] = false;
    checksums[which] = sum.hash;
    state.counters["fits"] = result->completedFits;
  }
  std::filesystem::remove(log);
}

void Register() {
  for (int round = 1; round <= kRounds; ++round) {
    for (const char* which : {"plain", "exposure7", "ld"}) {
      benchmark::RegisterBenchmark(("BM_Campaign/" + std::string(which) + "/round:" + std::to_string(round)).c_str(),
                                   [which](benchmark::State& state) { BM_Campaign(state, which); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kSecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\n%d fits of %d points per campaign, 8 free parameters, one thread, %d rounds\n", kFits,
              kPoints, kRounds);
  for (const auto& [which, times] : cpu) {
    const auto [least, most] = std::minmax_element(times.begin(), times.end());
    std::printf("  %-10s processor %7.3f .. %7.3f s, results checksum %016llx%s\n", which.c_str(),
                *least, *most, static_cast<unsigned long long>(checksums[which]),
                checksumsAgree[which] ? "" : " (DIFFERS BETWEEN ROUNDS)");
  }
  const std::vector<double>& plain = cpu["plain"];
  for (const char* which : {"exposure7", "ld"}) {
    const std::vector<double>& option = cpu[which];
    const std::size_t rounds = std::min(plain.size(), option.size());
    if (rounds == 0) continue;
    std::vector<double> ratios;
    for (std::size_t r = 0; r < rounds; ++r) ratios.push_back(option[r] / plain[r]);
    std::sort(ratios.begin(), ratios.end());
    std::printf("  %-10s / plain, per round: %.2fx .. %.2fx (median %.2fx)\n", which, ratios.front(),
                ratios.back(), ratios[ratios.size() / 2]);
  }
  return 0;
}
