// Timing of the automatic start values: the box search and its refinement by the kind's shape on
// series of 1,000 to 20,000 points (a TESS sector at two-minute cadence has about 20,000), one
// transit of 0.1 d in 27 d.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "event_search.h"
#include "limb_darkening.h"

namespace {

struct Series {
  std::vector<long double> times, fluxes;
};

Series Transit(int points) {
  std::mt19937_64 engine(11);
  Series s;
  const long double span = 27, tE = 0.1L;
  const ParameterVector q = MakeParameterVector(2500 + 13.3L, 2 * 11 / tE, 3, 10, 0, 1, 0, 0);
  for (int i = 0; i < points; ++i) {
    const long double t = 2500 + span * i / points;
    long double noise = 0;
    for (int k = 0; k < 12; ++k) noise += static_cast<long double>(engine() >> 11) / 9007199254740992.0L;
    s.times.push_back(t);
    s.fluxes.push_back(LimbDarkenedModelFlux(q, t, 0.4L, 0.25L) + 0.001L * (noise - 6));
  }
  return s;
}

void BM_FindEvent(benchmark::State& state) {
  const Series s = Transit(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(FindEvent(s.times, s.fluxes, {}, EventSearchOptions{}));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindEvent)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RefineEvent(benchmark::State& state) {
  const Series s = Transit(static_cast<int>(state.range(0)));
  const FoundEvent box = FindEvent(s.times, s.fluxes, {}, EventSearchOptions{});
  for (auto _ : state)
    benchmark::DoNotOptimize(RefineEvent(s.times, s.fluxes, {}, box, EventKind::kTransit, EventSearchOptions{}));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefineEvent)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
