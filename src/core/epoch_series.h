// A periodic event's epochs in one series of measurements, as the timing of every epoch needs them:
// the event's duration found from the series folded on the ephemeris, the epochs' windows with
// their verdicts (epoch_windows.h), and each evaluated epoch's row of the timing table from its
// campaign. Values only: the command line and the Python module call the same functions.
#pragma once

#include <string>
#include <vector>

#include "ephemeris_refit.h"
#include "epoch_windows.h"
#include "event_geometry.h"
#include "fit_campaign.h"
#include "inputs_and_data.h"
#include "timing_table.h"
#include "evaluation.h"

#include <cstdint>

// What the command line (or a caller) asks of an epoch series.
struct EpochSeriesOptions {
  bool active = false;               // --ephemeris given
  long double t0 = 0, period = 0;    // in the file's time system and its unit (days when day-based)
  bool secondaries = false;
  long double secondaryPhase = 0.5L;
  long double windowDurations = 1.5L;  // the window reaches this many event durations either side
  int minimumPoints = 10;
  bool sharedShape = false;
};

// The windows of a series: its times in the file's time system (of every file of one object, in
// any order), the event's duration found from them, the epochs with their verdicts.
struct EpochPlan {
  bool durationFound = false;
  long double duration = 0;  // first to last contact, file's unit
  long double spacing = 0;   // MedianSpacing of the times: the folds are merged at half of it
  std::vector<EpochWindow> windows;
};

// The event's duration: the points within a quarter of the period's shorter side of the primary
// (clear of the secondaries) folded onto offsets from their epoch's expected mid-time, the event
// searched there (FindEvent, RefineEvent with the kind's shape); the first to last contact of the
// kind's start geometry for it (StartParameters). Then the
// windows of EnumerateEpochWindows over `times`. durationFound is false (no windows) when the
// fold shows no event. Throws std::invalid_argument for options the windows refuse.
EpochPlan PlanEpochs(const std::vector<long double>& times, const std::vector<long double>& fluxes,
                     const std::vector<long double>& errors, const EpochSeriesOptions& options, EventKind kind);

// Points of several epochs shifted onto one (t - E P) fall on nearly the same times when the
// cadence divides the period, within rounding of each other, which no box search can take for a
// spacing: such a fold is merged at half the series' own spacing, each merged point the weighted
// mean (weights 1/error^2, or equal without errors) of its points, its error 1/sqrt(sum of
// weights). Sorted by time; `errors` empty for none (and then none in the result).
struct FoldedSeries {
  std::vector<long double> times, fluxes, errors;
};
FoldedSeries MergedFold(const std::vector<long double>& times, const std::vector<long double>& fluxes,
                        const std::vector<long double>& errors, long double spacing);

// Appends the points of the usable windows of `kind` among `windows` (over `times`), each shifted by
// its epoch's E P onto epoch 0, to `folded` in the windows' order, errors only when `errors` is not
// empty: the points a shared shape is fitted on, before MergedFold. The number of windows taken.
int AppendShiftedWindows(const std::vector<EpochWindow>& windows, EpochKind kind, long double period,
                         const std::vector<long double>& times, const std::vector<long double>& fluxes,
                         const std::vector<long double>& errors, FoldedSeries& folded);

// The windows' options for a found duration.
EpochWindowOptions WindowOptionsOf(const EpochSeriesOptions& options, long double duration);

// The unit the refit counts O-C seconds from: days for day-based systems, else the system's own.
TimingUnit TimeUnitOf(TimeSystem system);

// How the timing table names a source's times: the system's label and, for JD, RJD, MJD, BTJD and
// BKJD, the JD or BJD offset.
TimingTableTimes TimingTimesOf(TimeSystem system);

// One evaluated epoch's row: t0's mean, spread, 16/84 % points over the fits in the file's time
// system, O-C against the window's expected mid-time in seconds, points, completed fits, the
// direct fit's chi2nu and beta, the method's name.
TimingTableRow TimingRowOf(const EpochWindow& window, const CampaignResults& results, const DataSet& data);

// The refit of the ephemeris from the table's rows (sigma: each row's spread).
EphemerisRefit RefitFromTable(const std::vector<TimingTableRow>& rows, long double secondaryPhase, TimingUnit unit);

// One epoch evaluated from values, as the Python module's timings() and the tests call it: the
// window's points (times in the file's time system, errors empty for errors from the scatter),
// start values found from them (FindEvent, RefineEvent, StartParameters of the kind; a transit
// holds Fs at 0, an occultation p and Rp), the given v, p and Rp held where `shape` says so
// (a shared shape), then Evaluate.
struct EpochEvaluationSettings {
  TimeSystem system = TimeSystem::kHours;
  EventKind kind = EventKind::kEclipse;
  ModelOptions model;  // exposure in hours
  bool varySlope = true, varyQuadratic = true;
  std::int32_t count = 100;
  MethodSettings method;
  int threads = 0;
  bool holdShape = false;
  long double v = 0, p = 0, rp = 0;  // held with holdShape
};

enum class EpochEvaluationOutcome {
  kEvaluated,  // result holds the evaluation (Usable() says whether it completed), row its numbers
  kNoEvent,    // the window's points show no event to start from
  kRefused,    // the start values or the points were refused: `problem` says why (a message)
};

struct EpochEvaluation {
  EpochEvaluationOutcome outcome = EpochEvaluationOutcome::kNoEvent;
  CoreMessage problem;
  ParameterVector start{};  // hours
  EvaluationResult result;
  TimingTableRow row;
};

EpochEvaluation EvaluateEpoch(const EpochWindow& window, const std::vector<long double>& times,
                              const std::vector<long double>& fluxes, const std::vector<long double>& errors,
                              const EpochEvaluationSettings& settings, std::uint64_t seed);

// A whole series from values: PlanEpochs, with a shared shape first each kind's fit of its usable
// windows' points shifted by E P onto epoch 0 (v, p, Rp then held at that fit's means), every
// usable epoch through EvaluateEpoch (seeds seed, seed + 1, ... in the order they run, the shared
// fits first), the rows of the completed ones in the order of their cycles, the refit of them.
struct EpochSeriesResult {
  EpochPlan plan;
  std::vector<EpochWindow> evaluatedWindows;   // in the order evaluated, with their evaluations
  std::vector<EpochEvaluation> evaluations;
  std::vector<EpochEvaluation> sharedFits;     // with a shared shape: primaries', secondaries'
  std::vector<TimingTableRow> rows;            // completed epochs, by cycle
  EphemerisRefit refit;
};
EpochSeriesResult EvaluateEpochSeries(const std::vector<long double>& times, const std::vector<long double>& fluxes,
                                      const std::vector<long double>& errors, const EpochSeriesOptions& options,
                                      const EpochEvaluationSettings& settings, std::uint64_t seed);
