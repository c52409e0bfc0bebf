// The run of an epoch series.
#include "epoch_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <filesystem>

#include "batch_outputs.h"
#include "epoch_series.h"
#include "event_search.h"
#include "number_text.h"
#include "figure_files.h"
#include "measurement_reader.h"
#include "message_catalogue.h"
#include "oc_figure_geometry.h"
#include "process_guard.h"
#include "results_export.h"
#include "spread_text.h"
#include "text_file.h"
#include "time_system.h"
#include "timing_table.h"

namespace {

// Decimals of a time in the file's system in the epochs' lines: a second's resolution or better.
int TimeDecimals(TimeSystem system) {
  // Six decimals of a day are about 0.09 s, four of an hour 0.36 s and three of a minute 0.06 s;
  // every other system gets tenths.
  if (IsDayBased(system)) return 6;
  if (system == TimeSystem::kHours) return 4;
  if (system == TimeSystem::kMinutes) return 3;
  return 1;
}

// A real with three significant digits in exponent form, for a covariance.
std::string ShortReal(long double x) {
  // One digit before the point and two after it: 1234.5 becomes "1.23e+03".
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2Le", x);
  return buffer;
}

// The catalogue's word, for messages and headings. File names, JSON and the fits prefix take
// EpochKindName instead.
std::string KindWord(EpochKind kind) {
  return Text(Say(kind == EpochKind::kSecondary ? "epoch.kind_secondary" : "epoch.kind_primary"));
}

// The "s" keeps a primary and a secondary of the same number apart in output names.
std::string EpochName(const EpochWindow& w) {
  return std::to_string(w.epoch) + (w.kind == EpochKind::kSecondary ? "s" : "");
}

// An epoch whose evaluation completed. The window is kept beside the row because the table is
// sorted by its cycle.
struct EvaluatedEpoch {
  EpochWindow window;
  TimingTableRow row;
};

// Nice ticks over [from, to]: steps of 1, 2 or 5 times a power of ten, about five of them.
std::vector<long double> TicksOver(long double from, long double to) {
  std::vector<long double> ticks;
  const long double span = to - from;
  // The negated test catches NaN as well. A negative span must not get past here, as the second
  // scaling loop below would never end.
  if (!(span > 0) || !std::isfinite(span)) return ticks;
  // After the two loops the step is a power of ten that fits between 5 and 50 times into the span.
  long double step = 1;
  while (step * 50 < span) step *= 10;
  while (step * 5 > span) step /= 10;
  // The first factor that leaves at most 7 intervals wins. A span of 30 starts with step 1;
  // factors 1 and 2 give 30 and 15 intervals, factor 5 gives 6, so the step is 5. Factor 10 leaves
  // at most 5, so one is always found.
  for (const long double factor : {1.0L, 2.0L, 5.0L, 10.0L})
    if (span / (step * factor) <= 7) {
      step *= factor;
      break;
    }
  // Starts at the first multiple of the step inside the range. Adding steps up can leave a tiny
  // remainder where zero is meant, so such a tick is set to exactly 0.
  for (long double t = std::ceil(from / step) * step; t <= to; t += step) ticks.push_back(std::fabs(t) < step / 1e6L ? 0 : t);
  return ticks;
}

// The decimals follow from the step, so all ticks of an axis match: 0.05 needs two multiplications
// by ten to reach 1, hence two decimals. The tolerance keeps a step that rounds to just below 1
// from costing one more.
std::string TickText(long double x, long double step) {
  int decimals = 0;
  for (long double s = step; s < 1 - 1e-9L && decimals < 6; s *= 10) ++decimals;
  return DecimalText(x, decimals);
}

}  // namespace

FilePoints PointsOf(const DataSet& data) {
  FilePoints p;
  const MeasurementSource& source = data.source;
  p.system = source.timeSystem;
  // Errors derived from the scatter of the points do not count as given.
  p.errorsGiven = !source.errorsFromScatter;
  // The data set's arrays are read from index 1 up to and including pointCount, while the vectors
  // filled here start at 0. Times are converted from hours back to the file's own system.
  for (int k = 1; k <= data.pointCount; ++k) {
    p.times.push_back(TimeOfHours(source.timeSystem, data.times[k], source.dayStart));
    p.fluxes.push_back(data.fluxes[k]);
    p.errors.push_back(data.fluxErrors[k]);
  }
  return p;
}

namespace {

// The shared fit of one kind's usable epochs: their windows' points shifted by E P onto epoch 0
// (a secondary's onto the secondary of epoch 0), written to a file of time, flux and error in the
// file's time system (UT stamps as seconds) in a folder of its own, and evaluated as a file,
// its block headed as the shared shape's in the first file's result file; then the options of
// the epochs with v, p and Rp held at its means. None when the kind has no usable epoch or the
// shared fit did not complete (said on standard error). `spacing` is the median spacing of every
// accepted file's times (the plan's), `errorsGiven` whether each of them gave errors.
std::optional<BatchOptions> SharedShape(const BatchOptions& o, const std::vector<std::size_t>& accepted,
                                        std::map<std::size_t, FilePoints>& points,
                                        std::map<std::size_t, std::vector<EpochWindow>>& windows, EpochKind kind,
                                        long double spacing, bool errorsGiven,
                                        std::uint64_t& seed, const FileEvaluator& evaluate, int& status) {
  int epochs = 0;
  FoldedSeries shifted;
  // Each call appends one file's windows to `shifted` and returns how many epochs it added. Errors
  // are passed for all files or for none, so that the folded columns stay parallel.
  for (const std::size_t i : accepted) {
    const FilePoints& p = points[i];
    epochs += AppendShiftedWindows(windows[i], kind, o.epochs.series.period, p.times, p.fluxes,
                                   errorsGiven ? p.errors : std::vector<long double>(), shifted);
  }
  if (epochs == 0) return std::nullopt;
  const FoldedSeries fold = MergedFold(shifted.times, shifted.fluxes, shifted.errors, spacing);
  std::string csv;
  for (std::size_t k = 0; k < fold.times.size(); ++k)
    csv += TimingNumberText(fold.times[k]) + "," + TimingNumberText(fold.fluxes[k]) +
           (errorsGiven ? "," + TimingNumberText(fold.errors[k]) : std::string()) + "\n";
  // In the working directory, where the chi² log is written too, under a name that says what it
  // holds; it is removed after its evaluation and never replaces a file of that name.
  const std::string path =
      "." + OutputBaseName(o.files[accepted.front()]) + "_" + EpochKindName(kind) + "_shared.csv";
  // symlink_status does not follow links, so a dangling link counts as existing too. A failed
  // query also differs from not_found, so the name is then left alone as well.
  std::error_code exists;
  if (std::filesystem::symlink_status(path, exists).type() != std::filesystem::file_type::not_found) {
    const std::string there = Text(Say("epoch.shared_file_exists", {{"file", Quoted(path)}}));
    std::fprintf(stderr, "eclipsefit: %s\n", Text(Say("epoch.shared_failed", {{"problem", there}})).c_str());
    status = kExitTrouble;
    return std::nullopt;
  }
  BatchOptions os = o;
  os.files = {path};
  // Taken from the original options and the first accepted file; expanded from `os`, {name} would
  // become the name of the temporary file.
  os.result = OutputsOf(o, accepted.front()).result;
  os.fits.reset();
  os.picture.reset();
  os.figure.reset();
  os.corner.reset();
  os.samples.reset();
  MeasurementReadOptions& read = os.inputs.read;
  // The user's columns and time window describe the original files. The file written here has its
  // own fixed order of columns and folded times, so reading starts from the defaults, with the
  // time system stated outright.
  read = MeasurementReadOptions{};
  const TimeSystem system = points[accepted.back()].system;
  read.timeSystem = system == TimeSystem::kUt ? TimeSystem::kSeconds : system;
  read.timeSystemGiven = true;
  // The command line's factor is not applied to this fit; text and number are changed together so
  // that they agree.
  os.inputs.errorMagnificationText = "1";
  os.inputs.errorMagnificationFactor = 1;
  bool completed = false;
  ParameterVector shape{};
  EpochContext context;
  context.heading = Text(Say("epoch.shared_heading", {{"kind", KindWord(kind)}, {"epochs", std::to_string(epochs)}}));
  context.epochName = "shared";
  // Hands the outcome back through the locals `completed` and `shape`, so it has to run before
  // `evaluate` returns. If it is never called, `completed` stays false and the fit counts as
  // failed.
  context.finish = [&](FileEvaluation& done, const DataSet&, const CampaignResults& r) {
    completed = done.completed;
    shape = r.parameterMeans;
    if (!o.json) return;
    const std::string member = ",\"sharedShape\":{\"kind\":\"" + std::string(EpochKindName(kind)) +
                               "\",\"epochs\":" + std::to_string(epochs) + "}";
    InsertJsonMember(done.standardOutput, member);
  };
  try {
    ReplaceFileContents(path, csv);
    // Index 0 because `os` lists only the temporary file. The seed is the series' own counter, so
    // the evaluations that follow go on from the next value.
    evaluate(os, 0, seed++, &context, status);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "eclipsefit: %s\n", error.what());
    status = kExitTrouble;
  }
  // Reached after an exception too, so the file does not stay behind; a failure to remove it is
  // ignored.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  if (!completed) {
    const std::string incomplete = Text(Say("epoch.shared_incomplete"));
    std::fprintf(stderr, "eclipsefit: %s\n", Text(Say("epoch.shared_failed", {{"problem", incomplete}})).c_str());
    status = std::max(status, kExitCampaignFailed);
    return std::nullopt;
  }
  // Starts again from the user's options, not from `os`, so files, outputs and reading are those
  // of the command line and only the three shape parameters differ.
  BatchOptions held = o;
  for (const int j : {kV, kP, kRp}) {
    long double parsed = 0;
    // The mean goes through its text and back, so the held number is exactly what the text says.
    const std::string text = TimingNumberText(shape[j]);
    if (ParseAnswerReal(text, parsed) != 0) return std::nullopt;
    held.inputs.startValueTexts[j] = text;
    held.inputs.startValues[j] = parsed;
    held.inputs.held[j] = true;
    held.kind.given[j] = true;
  }
  return held;
}

}  // namespace

// Works in stages that build on each other: all points give the plan and its duration, the
// duration gives each file's windows, the optional shared fits give the held shapes, and every
// usable window is then evaluated as a run of its own. The completed epochs make the table, from
// which the ephemeris is refitted and the outputs are written. `points` must not be empty, as the
// time system is taken from its first entry.
void RunEpochSeries(const BatchOptions& o, const std::vector<std::size_t>& accepted,
                    std::map<std::size_t, FilePoints> points, std::uint64_t baseSeed, const FileEvaluator& evaluate,
                    int& status) {
  // Every file's points: the fold of all of them gives the event's duration.
  std::vector<long double> allTimes, allFluxes, allErrors;
  // One file without given errors is enough to drop them for all, in the plan and in the shared
  // fits alike.
  bool errorsGiven = true;
  for (const std::size_t i : accepted) {
    const FilePoints& p = points[i];
    allTimes.insert(allTimes.end(), p.times.begin(), p.times.end());
    allFluxes.insert(allFluxes.end(), p.fluxes.begin(), p.fluxes.end());
    allErrors.insert(allErrors.end(), p.errors.begin(), p.errors.end());
    errorsGiven = errorsGiven && p.errorsGiven;
  }
  if (!errorsGiven) allErrors.clear();
  const TimeSystem system = points.begin()->second.system;
  const EpochSeriesOptions& e = o.epochs.series;
  const std::string t0Text = TimingNumberText(e.t0), periodText = TimingNumberText(e.period);
  const EpochPlan plan = PlanEpochs(allTimes, allFluxes, allErrors, e, o.kind.kind);
  // Without a duration no windows can be laid out, so the series ends here.
  if (!plan.durationFound) {
    std::fprintf(stderr, "eclipsefit: %s\n", Text(Say("epoch.no_event", {{"t0", t0Text}, {"period", periodText}})).c_str());
    status = std::max(status, kExitCampaignFailed);
    return;
  }
  const int decimals = TimeDecimals(system);
  const std::string systemLabel = TimeSystemLabel(system);

  // Windows are laid out file by file on that file's own times, but with the one duration found
  // from all files.
  std::map<std::size_t, std::vector<EpochWindow>> windows;
  for (const std::size_t i : accepted)
    windows[i] = EnumerateEpochWindows(points[i].times, WindowOptionsOf(e, plan.duration));

  std::vector<EvaluatedEpoch> evaluated;
  std::set<std::string> resultFiles;
  // Every evaluation uses up one seed, shared fits first. With base seed 100 and two shared fits,
  // the first epoch runs with 102; the same command line and base seed thus repeat the same
  // sequence.
  std::uint64_t seed = baseSeed;
  // With a shared shape, each kind's geometry fitted once on its epochs' points folded together.
  std::map<EpochKind, BatchOptions> held;
  if (e.sharedShape) {
    for (const EpochKind kind : {EpochKind::kPrimary, EpochKind::kSecondary}) {
      const std::optional<BatchOptions> shaped =
          SharedShape(o, accepted, points, windows, kind, plan.spacing, errorsGiven, seed, evaluate, status);
      // A kind without a shape stays out of the map, which is how its epochs are recognised and
      // passed over below.
      if (shaped) held.emplace(kind, *shaped);
    }
  }
  for (const std::size_t i : accepted) {
    // A set, so that files sharing one result file get the refit line in it once.
    resultFiles.insert(OutputsOf(o, i).result);
    // One string per file, lent by pointer to the context of each of its epochs.
    std::string fits;
    for (const EpochWindow& w : windows[i]) {
      const std::string mid = DecimalText(w.expectedMid, decimals);
      // An unusable window is reported and passed over; it takes no seed and leaves the exit
      // status alone.
      if (w.verdict != EpochVerdict::kUsable) {
        const CoreMessage line =
            w.verdict == EpochVerdict::kTooFewPoints
                ? Say("epoch.too_few", {{"file", Quoted(o.files[i])}, {"epoch", std::to_string(w.epoch)},
                                        {"kind", KindWord(w.kind)}, {"mid", mid}, {"system", systemLabel},
                                        {"points", std::to_string(w.points)}, {"least", std::to_string(e.minimumPoints)}})
                : Say("epoch.at_edge", {{"file", Quoted(o.files[i])}, {"epoch", std::to_string(w.epoch)},
                                        {"kind", KindWord(w.kind)}, {"mid", mid}, {"system", systemLabel}});
        std::fprintf(stderr, "eclipsefit: %s\n", Text(line).c_str());
        continue;
      }
      if (e.sharedShape && !held.count(w.kind)) continue;  // its shared fit failed, as said
      // A fresh copy for each epoch, as the window is narrowed below and must not carry over to
      // the next one.
      BatchOptions oe = e.sharedShape ? held.at(w.kind) : o;
      MeasurementReadOptions& read = oe.inputs.read;
      // The epoch's window is cut to the window the user gave, if any: 10 to 20 on the command
      // line and an epoch from 18 to 24 leave 18 to 20.
      const long double from = read.window ? std::max(read.windowFrom, w.start) : w.start;
      const long double to = read.window ? std::min(read.windowTo, w.end) : w.end;
      read.window = true;
      read.windowFrom = from;
      read.windowTo = to;
      EpochContext context;
      context.heading = Text(Say("epoch.heading", {{"epoch", std::to_string(w.epoch)}, {"kind", KindWord(w.kind)},
                                                   {"mid", mid}, {"system", systemLabel},
                                                   {"from", DecimalText(from, decimals)},
                                                   {"to", DecimalText(to, decimals)}}));
      context.epochName = EpochName(w);
      context.fits = &fits;
      context.fitsPrefix = std::to_string(w.epoch) + "," + EpochKindName(w.kind) + ",";
      // Apart from `w`, the callback refers to locals of this loop, such as `from`, `to` and
      // `mid`'s neighbours, so it is valid only during the `evaluate` call below.
      context.finish = [&, w](FileEvaluation& done, const DataSet& d, const CampaignResults& r) {
        // Computed before the test because the JSON member reports the row even when the
        // evaluation did not complete; only completed epochs enter the table.
        const TimingTableRow row = TimingRowOf(w, r, d);
        if (done.completed) evaluated.push_back({w, row});
        if (!o.json) return;
        // The epoch's member goes in before the object's closing brace.
        const std::string member =
            ",\"epoch\":{\"number\":" + std::to_string(w.epoch) + ",\"kind\":\"" + EpochKindName(w.kind) +
            "\",\"expected\":" + JsonNumber(w.expectedMid) + ",\"window\":[" + JsonNumber(from) + "," +
            JsonNumber(to) + "],\"t0\":" + JsonNumber(row.t0) + ",\"t0Spread\":" + JsonNumber(row.spread) +
            ",\"ocSeconds\":" + JsonNumber(row.ocSeconds) + "}";
        InsertJsonMember(done.standardOutput, member);
      };
      evaluate(oe, i, seed++, &context, status);
    }
  }
  // Nothing completed, so there is no table to refit, and neither the timings nor the O-C figure
  // are written.
  if (evaluated.empty()) {
    std::fprintf(stderr, "eclipsefit: %s\n", Text(Say("epoch.none", {{"t0", t0Text}, {"period", periodText}})).c_str());
    status = std::max(status, kExitCampaignFailed);
    return;
  }

  // The table in the order of the cycles: files of one object may come in any order.
  std::stable_sort(evaluated.begin(), evaluated.end(), [](const EvaluatedEpoch& a, const EvaluatedEpoch& b) {
    // The sort is stable: epochs of equal cycle keep the order in which they were evaluated.
    return a.window.cycle < b.window.cycle;
  });
  // From here on the order is fixed, as the refit's O-C values are matched to these rows by index.
  std::vector<TimingTableRow> rows;
  for (const EvaluatedEpoch& ev : evaluated) rows.push_back(ev.row);
  const TimingUnit unit = TimeUnitOf(system);
  const EphemerisRefit refit = RefitFromTable(rows, e.secondaryPhase, unit);
  const std::string count = std::to_string(rows.size());
  std::string refitLine;
  if (refit.status == RefitStatus::kFitted) {
    // The period is shown with two decimals more than T0, in a day-based system 8 against 6.
    const ValueSpreadText t0 = ValueWithSpread(refit.t0, refit.t0Error, decimals);
    const ValueSpreadText period = ValueWithSpread(refit.period, refit.periodError, decimals + 2);
    refitLine = Text(Say("epoch.refit", {{"count", count}, {"t0", t0.value}, {"t0_error", t0.spread},
                                         {"system", systemLabel}, {"period", period.value},
                                         {"period_error", period.spread}, {"unit", SpanUnit(system)},
                                         {"covariance", ShortReal(refit.covariance)},
                                         {"chi2nu", std::isfinite(refit.chi2nu) ? DecimalText(refit.chi2nu, 3) : "-"}}));
  } else {
    refitLine = Text(Say("epoch.refit_undetermined", {{"count", count}}));
  }
  // The try stands inside the loop, so one file that cannot be appended to does not keep the line
  // from the others.
  for (const std::string& name : resultFiles) {
    try {
      TextFileWriter file;
      file.Open(name, TextFileWriter::Mode::kAppend);
      file.WriteLines({refitLine, ""});
      file.Close();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "eclipsefit: %s\n", error.what());
      status = kExitTrouble;
    }
  }
  std::string out;
  if (o.json) {
    // The object is written whether or not the refit succeeded; "fitted" tells the reader which
    // case it is.
    const bool fitted = refit.status == RefitStatus::kFitted;
    out = "{\"ephemerisRefit\":{\"fitted\":" + std::string(fitted ? "true" : "false") + ",\"epochs\":" + count +
          ",\"system\":\"" + TimeSystemKey(system) + "\",\"t0\":" + JsonNumber(refit.t0) +
          ",\"t0Error\":" + JsonNumber(refit.t0Error) + ",\"period\":" + JsonNumber(refit.period) +
          ",\"periodError\":" + JsonNumber(refit.periodError) + ",\"covariance\":" + JsonNumber(refit.covariance) +
          ",\"degreesOfFreedom\":" + std::to_string(refit.degreesOfFreedom) + ",\"chi2nu\":" + JsonNumber(refit.chi2nu) + "}}\n";
  } else {
    // The empty line sets the refit apart from the output of the last epoch.
    out = "\n" + refitLine + "\n";
  }
  // A failure comes back as text here, not as an exception, and the files below are still written.
  const std::string problem = WriteStandardOutput(out);
  if (!problem.empty()) {
    std::fprintf(stderr, "eclipsefit: %s\n", problem.c_str());
    status = kExitTrouble;
  }

  if (o.timings) {
    // A failure is reported and sets the status, but the O-C figure is still attempted.
    try {
      ReplaceFileContents(*o.timings, TimingTableBytes(rows, TimingTimesOf(system)));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "eclipsefit: %s\n", error.what());
      status = kExitTrouble;
    }
  }
  if (o.ocFigure) {
    // O-C against the refitted ephemeris where there is one, else against the given one.
    const bool refitted = refit.status == RefitStatus::kFitted;
    // The O-C values are in seconds already, but the spreads are in the table's unit and have to
    // be scaled: 0.001 days become 86.4 s.
    std::vector<OcFigurePoint> marks;
    for (std::size_t r = 0; r < rows.size(); ++r)
      marks.push_back({rows[r].epoch, rows[r].kind, refitted ? refit.ocSeconds[r] : rows[r].ocSeconds,
                       rows[r].spread * SecondsPerTimingUnit(unit)});
    const OcFigureGeometry geometry = LayOutOcFigure(marks, e.secondaryPhase);
    std::vector<std::pair<long double, std::string>> xTicks, yTicks;
    const std::vector<long double> xs = TicksOver(geometry.xMin, geometry.xMax);
    const std::vector<long double> ys = TicksOver(geometry.yMin, geometry.yMax);
    // The step is recovered from the first two ticks. A lone tick has none, so 1 stands in and the
    // label gets no decimals.
    for (const long double x : xs) xTicks.push_back({x, TickText(x, xs.size() > 1 ? xs[1] - xs[0] : 1)});
    for (const long double y : ys) yTicks.push_back({y, TickText(y, ys.size() > 1 ? ys[1] - ys[0] : 1)});
    try {
      SaveFigure(*o.ocFigure, OcFigureFileBytes(geometry, *o.ocFigure, xTicks, yTicks));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "eclipsefit: %s\n", error.what());
      status = kExitTrouble;
    }
  }
}
