// Epoch series: duration from the folded series, windows, timing rows.
#include "epoch_series.h"

#include <cmath>

#include "error_methods.h"
#include "evaluation_core.h"
#include "event_search.h"
#include "parameter_names.h"
#include "time_system.h"

namespace {

// The offset of t from the nearest expected mid-time of a primary.
long double FoldedOffset(long double t, long double t0, long double period) {
  const long double cycles = std::floor((t - t0) / period + 0.5L);
  return t - (t0 + cycles * period);
}

}  // namespace

EpochWindowOptions WindowOptionsOf(const EpochSeriesOptions& o, long double duration) {
  EpochWindowOptions w;
  w.t0 = o.t0;
  w.period = o.period;
  w.secondaries = o.secondaries;
  w.secondaryPhase = o.secondaryPhase;
  w.duration = duration;
  w.halfWidthInDurations = o.windowDurations;
  w.minimumPoints = o.minimumPoints;
  return w;
}

EpochPlan PlanEpochs(const std::vector<long double>& times, const std::vector<long double>& fluxes,
                     const std::vector<long double>& errors, const EpochSeriesOptions& o, EventKind kind) {
  EpochPlan plan;
  // Clear of the secondaries at phase p: offsets within a quarter of the shorter of p P and (1 - p) P.
  const long double side = o.secondaries || kind == EventKind::kEclipse
                               ? std::fmin(o.secondaryPhase, 1 - o.secondaryPhase) * o.period
                               : o.period / 2;
  const long double reach = side / 2;
  std::vector<long double> t, f, e;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const long double offset = FoldedOffset(times[i], o.t0, o.period);
    if (!(std::fabs(offset) <= reach)) continue;
    t.push_back(offset);
    f.push_back(fluxes[i]);
    if (!errors.empty()) e.push_back(errors[i]);
  }
  EventSearchOptions search;
  search.rise = false;
  const FoundEvent found = FindEvent(t, f, e, search);
  if (!found.found) return plan;
  const FoundEvent refined = RefineEvent(t, f, e, found, kind, search);
  // First to last contact of the kind's start shape for the event: the half-depth width falls
  // short of it by the ingress.
  const long double duration = Durations(StartParameters(refined, kind)).tE;
  if (!(duration > 0) || !std::isfinite(duration)) return plan;
  plan.durationFound = true;
  plan.duration = duration;
  plan.windows = EnumerateEpochWindows(times, WindowOptionsOf(o, plan.duration));
  return plan;
}

TimingUnit TimeUnitOf(TimeSystem system) {
  if (IsDayBased(system)) return TimingUnit::kDays;
  switch (system) {
    case TimeSystem::kMinutes: return TimingUnit::kMinutes;
    case TimeSystem::kSeconds:
    case TimeSystem::kUt: return TimingUnit::kSeconds;
    default: return TimingUnit::kHours;
  }
}

TimingTableTimes TimingTimesOf(TimeSystem system) {
  TimingTableTimes times;
  times.system = TimeSystemLabel(system);
  switch (system) {
    case TimeSystem::kJd: times.hasAbsolute = true, times.absoluteOffset = 0, times.absoluteSystem = "JD"; break;
    case TimeSystem::kMjd: times.hasAbsolute = true, times.absoluteOffset = 2400000.5L, times.absoluteSystem = "JD"; break;
    case TimeSystem::kRjd: times.hasAbsolute = true, times.absoluteOffset = 2400000, times.absoluteSystem = "JD"; break;
    case TimeSystem::kBtjd: times.hasAbsolute = true, times.absoluteOffset = 2457000, times.absoluteSystem = "BJD"; break;
    case TimeSystem::kBkjd: times.hasAbsolute = true, times.absoluteOffset = 2454833, times.absoluteSystem = "BJD"; break;
    default: break;
  }
  return times;
}

TimingTableRow TimingRowOf(const EpochWindow& window, const CampaignResults& r, const DataSet& data) {
  const MeasurementSource& source = data.source;
  auto in = [&](long double hours) { return TimeOfHours(source.timeSystem, hours, source.dayStart); };
  const int used = r.statisticsFitCount;
  std::vector<long double> values(static_cast<std::size_t>(used) + 1);
  for (int k = 1; k <= used; ++k) values[static_cast<std::size_t>(k)] = r.fitted[static_cast<std::size_t>(k)][kT0];
  const Quantiles q = QuantilesOf(values.data(), used);
  TimingTableRow row;
  row.epoch = window.epoch;
  row.kind = window.kind;
  row.t0 = in(r.parameterMeans[kT0]);
  row.spread = SpanOfHours(source.timeSystem, r.parameterSpreads[kT0]);
  row.p16 = in(q.p16);
  row.p84 = in(q.p84);
  row.ocSeconds = (row.t0 - window.expectedMid) * SecondsPerTimingUnit(TimeUnitOf(source.timeSystem));
  row.points = data.pointCount;
  row.completedFits = r.completedFits;
  row.chi2nu = r.noise.reducedChi2;
  row.beta = r.noise.beta;
  row.method = ErrorMethodName(r.noise.method);
  return row;
}

EphemerisRefit RefitFromTable(const std::vector<TimingTableRow>& rows, long double secondaryPhase, TimingUnit unit) {
  std::vector<TimingRow> timings;
  for (const TimingTableRow& r : rows) timings.push_back({r.epoch, r.kind, r.t0, r.spread});
  return RefitEphemeris(timings, secondaryPhase, unit);
}
