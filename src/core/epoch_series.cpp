// Epoch series: duration from the folded series, windows, timing rows.
#include "epoch_series.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "error_methods.h"
#include "evaluation_core.h"
#include "event_search.h"
#include "measurement_reader.h"
#include "parameter_names.h"
#include "time_system.h"

namespace {

// The offset of t from the nearest expected mid-time of a primary.
long double FoldedOffset(long double t, long double t0, long double period) {
  // Adding 0.5 before floor rounds to the nearest cycle, also for times before t0, so offsets lie
  // from -period/2 up to, but not including, +period/2. With t0 = 100 and period = 10, t = 128
  // gives cycle 3 and offset -2.
  const long double cycles = std::floor((t - t0) / period + 0.5L);
  return t - (t0 + cycles * period);
}

}  // namespace

// Walks the points in time order and closes a group once a point lies spacing / 2 or more after
// the group's first point, not after its neighbour, so a dense run cannot chain into one wide
// group. With spacing 2 the times 0, 0.6 and 1.3 give the groups {0, 0.6} and {1.3}.
FoldedSeries MergedFold(const std::vector<long double>& times, const std::vector<long double>& fluxes,
                        const std::vector<long double>& errors, long double spacing) {
  const std::vector<std::size_t> order = TimeOrder(times);
  FoldedSeries out;
  for (std::size_t i = 0; i < order.size();) {
    long double sw = 0, st = 0, sf = 0;
    std::size_t j = i;
    // The test j == i takes the group's first point even when spacing is 0; without it the group
    // would be empty, sw would be 0 and the outer loop would never advance.
    for (; j < order.size() && (j == i || times[order[j]] - times[order[i]] < spacing / 2); ++j) {
      const std::size_t k = order[j];
      const long double w = errors.empty() ? 1 : 1 / (errors[k] * errors[k]);
      sw += w, st += w * times[k], sf += w * fluxes[k];
    }
    out.times.push_back(st / sw);
    out.fluxes.push_back(sf / sw);
    // Two points with errors of 2 have weights of 0.25 each, so the merged error is 1 / sqrt(0.5)
    // = 1.41.
    if (!errors.empty()) out.errors.push_back(1 / std::sqrt(sw));
    i = j;
  }
  return out;
}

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
  // `side` is the distance from a primary to the nearest secondary, and the fold reaches half of
  // it. With a period of 10 and a secondary phase of 0.3, side is 3 and reach 1.5. An eclipse
  // keeps this distance even when no secondaries were asked for.
  const long double reach = side / 2;
  std::vector<long double> offsets, ff, fe;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const long double offset = FoldedOffset(times[i], o.t0, o.period);
    // Written as a negation so that an offset that is not a number is dropped too.
    if (!(std::fabs(offset) <= reach)) continue;
    offsets.push_back(offset);
    ff.push_back(fluxes[i]);
    if (!errors.empty()) fe.push_back(errors[i]);
  }
  plan.spacing = MedianSpacing(times);
  const FoldedSeries fold = MergedFold(offsets, ff, fe, plan.spacing);
  const std::vector<long double>&t = fold.times, &f = fold.fluxes, &e = fold.errors;
  EventSearchOptions search;
  search.rise = false;
  const FoundEvent found = FindEvent(t, f, e, search);
  // The plan goes back with durationFound false and no windows, which is what EvaluateEpochSeries
  // stops on.
  if (!found.found) return plan;
  const FoundEvent refined = RefineEvent(t, f, e, found, kind, search);
  // First to last contact of the kind's start shape for the event: the half-depth width falls
  // short of it by the ingress.
  const long double duration = Durations(StartParameters(refined, kind)).tE;
  // The negated comparison also catches a duration that is not a number; either way no window can
  // be laid out from it.
  if (!(duration > 0) || !std::isfinite(duration)) return plan;
  plan.durationFound = true;
  plan.duration = duration;
  // The fold serves only to find the duration; the windows are laid over the original, unfolded
  // times.
  plan.windows = EnumerateEpochWindows(times, WindowOptionsOf(o, plan.duration));
  return plan;
}

TimingUnit TimeUnitOf(TimeSystem system) {
  // Day-based systems have to be answered before the switch, whose default would call them hours.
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
  // The offset is what must be added to the file's times: MJD 60000 becomes JD 2460000.5, BTJD
  // 3000 becomes BJD 2460000. Other systems keep the defaults and get no absolute times.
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

// The campaign works in hours from the source's day start, the table in the file's own system.
// Mid-times are therefore converted with dayStart, while the spread is a length of time and is
// converted without it.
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
  // Both times are in the file's unit, so the difference is scaled to seconds: 0.001 days late
  // gives +86.4 s.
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

// Builds a data set from the window's points alone, finds start values on it and runs a full
// evaluation. `errors` must be empty or as long as `times`. A window without points or event and
// refused start values come back as an outcome, not as an exception.
EpochEvaluation EvaluateEpoch(const EpochWindow& window, const std::vector<long double>& times,
                              const std::vector<long double>& fluxes, const std::vector<long double>& errors,
                              const EpochEvaluationSettings& settings, std::uint64_t seed) {
  EpochEvaluation out;
  // The window's points as the reader hands them over: hours since the first point's day.
  std::vector<long double> t, f, e;
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (!InWindow(window, times[i])) continue;
    t.push_back(times[i]);
    f.push_back(fluxes[i]);
    if (!errors.empty()) e.push_back(errors[i]);
  }
  // The outcome is still its default, kNoEvent, here and at the return after the event search.
  if (t.empty()) return out;
  long double first = t[0];
  // The points may come in any order, so the earliest one is searched for; its day sets the zero
  // of all hours below.
  for (const long double x : t) first = x < first ? x : first;
  auto data = std::make_unique<DataSet>();
  MeasurementSource& source = data->source;
  source.timeSystem = settings.system;
  source.dayStart = DayStartOf(settings.system, first);
  source.errorsFromScatter = errors.empty();
  const int n = static_cast<int>(t.size());
  data->MakeRoomFor(n);
  data->pointCount = n;
  std::vector<long double> hours(t.size());
  // DataSet counts its points from 1, the vectors from 0. `hours` keeps a copy from 0 for the
  // event search.
  for (int i = 1; i <= n; ++i) {
    hours[static_cast<std::size_t>(i - 1)] = HoursOf(settings.system, t[static_cast<std::size_t>(i - 1)], source.dayStart);
    data->times[static_cast<std::size_t>(i)] = hours[static_cast<std::size_t>(i - 1)];
    data->fluxes[static_cast<std::size_t>(i)] = f[static_cast<std::size_t>(i - 1)];
    // Without errors the points weigh equally until ScatterErrors is called below; that call takes
    // the start values in `in`, so it cannot come earlier.
    data->fluxErrors[static_cast<std::size_t>(i)] = errors.empty() ? 1 : e[static_cast<std::size_t>(i - 1)];
  }
  data->measuredFluxes = data->fluxes;

  EventSearchOptions search;
  FoundEvent event = FindEvent(hours, f, e, search);
  if (!event.found) return out;
  event = RefineEvent(hours, f, e, event, settings.kind, search);
  ParameterVector start = StartParameters(event, settings.kind);
  EvaluationInputs in;
  in.measurementFileName.clear();
  if (settings.holdShape) {
    // The shared shape replaces the one found in this window and is held, so that the epochs
    // differ in their timing and not in their shape.
    start[kV] = settings.v, start[kP] = settings.p, start[kRp] = settings.rp;
    in.held[kV] = in.held[kP] = in.held[kRp] = true;
  }
  if (settings.kind == EventKind::kTransit) in.held[kFs] = true;
  if (settings.kind == EventKind::kOccultation) in.held[kP] = in.held[kRp] = true;
  start[kA] = 0;
  // Both copies take the finished vector, so any change to `start` has to come before this point.
  in.startValues = start;
  in.startParameters = start;
  in.varySlope = settings.varySlope;
  in.varyQuadratic = settings.varyQuadratic;
  in.slopeAnswer = settings.varySlope ? "j" : "n";
  in.quadraticAnswer = settings.varyQuadratic ? "j" : "n";
  in.variationCount = settings.count;
  in.errorMagnificationFactor = 1;
  in.model = settings.model;
  out.start = start;
  try {
    RefuseStartsWithoutInfluence(in, *data);
    if (source.errorsFromScatter) ScatterErrors(in, *data);
  } catch (const StartValueError& error) {
    out.outcome = EpochEvaluationOutcome::kRefused;
    out.problem = error.Message();
    return out;
  } catch (const MeasurementFileError& error) {
    out.outcome = EpochEvaluationOutcome::kRefused;
    // The text of the reader's error is not passed on; the caller gets this general message.
    out.problem = Say("epoch.points_refused");
    return out;
  }
  out.result = Evaluate(RequestOf(in, *data, settings.method, seed, settings.threads));
  out.outcome = EpochEvaluationOutcome::kEvaluated;
  if (out.result.outcome == EvaluationOutcome::kRefused) {
    out.outcome = EpochEvaluationOutcome::kRefused;
    // Only the first refusal becomes the problem; the full list remains in out.result.
    if (!out.result.refusals.empty()) out.problem = out.result.refusals.front();
    return out;
  }
  out.row = TimingRowOf(window, *out.result.campaign, *data);
  return out;
}

int AppendShiftedWindows(const std::vector<EpochWindow>& windows, EpochKind kind, long double period,
                         const std::vector<long double>& times, const std::vector<long double>& fluxes,
                         const std::vector<long double>& errors, FoldedSeries& folded) {
  int taken = 0;
  for (const EpochWindow& w : windows) {
    if (w.kind != kind || w.verdict != EpochVerdict::kUsable) continue;
    ++taken;
    // The shift uses the epoch, not the cycle, so secondaries keep their phase. With t0 = 100 and
    // period = 10, the secondary of epoch 3 expected at 135 lands at 105, not on the primary at
    // 100.
    const long double shift = static_cast<long double>(w.epoch) * period;
    for (std::size_t i = 0; i < times.size(); ++i)
      if (InWindow(w, times[i])) {
        folded.times.push_back(times[i] - shift);
        folded.fluxes.push_back(fluxes[i]);
        if (!errors.empty()) folded.errors.push_back(errors[i]);
      }
  }
  return taken;
}

EpochSeriesResult EvaluateEpochSeries(const std::vector<long double>& times, const std::vector<long double>& fluxes,
                                      const std::vector<long double>& errors, const EpochSeriesOptions& o,
                                      const EpochEvaluationSettings& settings, std::uint64_t seed) {
  EpochSeriesResult series;
  series.plan = PlanEpochs(times, fluxes, errors, o, settings.kind);
  // Without a duration there are no windows, so the rows and the refit stay empty.
  if (!series.plan.durationFound) return series;
  // Settings per kind of epoch. A kind missing from the map has its windows skipped in the loop
  // further down.
  std::map<EpochKind, EpochEvaluationSettings> perKind;
  for (const EpochKind kind : {EpochKind::kPrimary, EpochKind::kSecondary}) {
    perKind[kind] = settings;
    if (!o.sharedShape) continue;
    FoldedSeries shifted;
    AppendShiftedWindows(series.plan.windows, kind, o.period, times, fluxes, errors, shifted);
    const std::vector<long double>& t = shifted.times;
    const std::vector<long double>& f = shifted.fluxes;
    const std::vector<long double>& e = shifted.errors;
    // Leaves before seed++, so a kind without points uses up no seed.
    if (t.empty()) continue;
    const FoldedSeries merged = MergedFold(t, f, e, series.plan.spacing);
    EpochWindow folded;
    folded.kind = kind;
    folded.cycle = kind == EpochKind::kSecondary ? o.secondaryPhase : 0;
    folded.expectedMid = o.t0 + folded.cycle * o.period;
    // With t0 = 100, a duration of 0.2 and windowDurations 1.5, the folded primary window runs
    // from 99.7 to 100.3, the same width a single epoch gets.
    folded.start = folded.expectedMid - o.windowDurations * series.plan.duration;
    folded.end = folded.expectedMid + o.windowDurations * series.plan.duration;
    // Seeds are handed out in running order, so what runs decides which seed a later epoch gets:
    // starting at 7, two shared fits take 7 and 8 and the first epoch takes 9.
    EpochEvaluation shared = EvaluateEpoch(folded, merged.times, merged.fluxes, merged.errors, settings, seed++);
    const bool usable = shared.outcome == EpochEvaluationOutcome::kEvaluated && shared.result.Usable();
    if (usable) {
      // The means have to be read before `shared` is moved into the results below.
      const ParameterVector& means = shared.result.campaign->parameterMeans;
      perKind[kind].holdShape = true;
      perKind[kind].v = means[kV], perKind[kind].p = means[kP], perKind[kind].rp = means[kRp];
    }
    series.sharedFits.push_back(std::move(shared));
    // Without a shared shape the epochs of this kind are not evaluated at all, rather than each
    // with a shape of its own.
    if (!usable) perKind.erase(kind);
  }
  std::vector<std::pair<long double, TimingTableRow>> rows;
  for (const EpochWindow& w : series.plan.windows) {
    if (w.verdict != EpochVerdict::kUsable || !perKind.count(w.kind)) continue;
    EpochEvaluation evaluation = EvaluateEpoch(w, times, fluxes, errors, perKind.at(w.kind), seed++);
    // The row is copied before the evaluation is moved away. Epochs that did not complete give no
    // row but still appear in `evaluations`, where entry i belongs to evaluatedWindows[i].
    if (evaluation.outcome == EpochEvaluationOutcome::kEvaluated && evaluation.result.Usable())
      rows.push_back({w.cycle, evaluation.row});
    series.evaluatedWindows.push_back(w);
    series.evaluations.push_back(std::move(evaluation));
  }
  // Sorting by cycle puts secondaries between the primaries, such as 3, 3.5, 4; equal cycles keep
  // the order in which they were evaluated.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& row : rows) series.rows.push_back(row.second);
  series.refit = RefitFromTable(series.rows, o.secondaryPhase, TimeUnitOf(settings.system));
  return series;
}
