// Event kinds and start values found from the data (see event_starts.h).
#include "event_starts.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "evaluation_core.h"
#include "exposure.h"
#include "number_text.h"
#include "parameter_names.h"
#include "spread_text.h"
#include "text_file.h"
#include "time_stamps.h"
#include "time_system.h"

namespace {

// Sets up one file's fit for a chosen event kind and turns the finished fits into the quantities
// reported for that kind. StartsForFile runs before the campaign: it holds parameters, searches
// the series for start values and rejects unusable geometry by throwing StartValueError.
// KindDurations and KindQuantities run afterwards on the fitted vectors, and KindJson puts both
// stages into one JSON member. Calculations run in hours, while start values and reported figures
// are in the file's own time system, so conversions sit at those borders. The undefined value
// below marks results that a fit cannot supply.
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// The measurements as the search takes them (hours), 0-based.
struct Series {
  std::vector<long double> times, fluxes, errors;
};

// DataSet keeps its points at 1..pointCount, while the search takes plain vectors, so point i
// lands at index i - 1.
Series SeriesOf(const DataSet& data) {
  Series s;
  for (int i = 1; i <= data.pointCount; ++i) {
    s.times.push_back(data.times[i]);
    s.fluxes.push_back(data.fluxes[i]);
    // With errors taken from the scatter the errors vector stays empty, so the search must not
    // assume it is as long as times.
    if (!data.source.errorsFromScatter) s.errors.push_back(data.fluxErrors[i]);
  }
  return s;
}

// A start value's text with `decimals` decimals, read back so that the value used is the one shown.
void SetStart(EvaluationInputs& in, int j, long double value, int decimals) {
  std::string text = DecimalText(value, decimals);
  // Zeros after the last significant decimal say nothing: 0.200000 is echoed as 0.2.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    // Stripping the zeros of 2.000 leaves "2.", so the bare point goes too and the text becomes
    // "2". Text without a point never gets here, which keeps the zeros of a whole number such as
    // 100.
    if (text.back() == '.') text.pop_back();
  }
  long double parsed = 0;
  // Text that cannot be read back leaves both the old text and the old value in place, so the two
  // never disagree.
  if (ParseAnswerReal(text, parsed) != 0) return;
  in.startValueTexts[j] = text;
  in.startValues[j] = parsed;
}

// Decimals that keep six significant digits of x (at least 0 for |x| >= 1e5, 6 for 0).
int SignificantDecimals(long double x) {
  // The negated comparison catches NaN as well as zero; neither has a decimal exponent to work
  // from.
  if (!(std::fabs(x) > 0) || !std::isfinite(x)) return 6;
  // An exponent of -2, as for 0.0123, gives 7 decimals; an exponent of 3, as for 1234.5, gives 2.
  return 5 - DecimalExponent(std::fabs(x));
}

// The argument relative is the share of the span to resolve: 0.01 hands a hundredth of the span to
// SpreadDecimals as if it were a spread.
std::string SpanText(TimeSystem system, long double hours, long double relative) {
  const long double span = SpanOfHours(system, hours);
  return DecimalText(span, SpreadDecimals(span * relative, 6));
}

// The time itself is converted with the day start, but the resolution is a difference and must be
// converted as a span, without an origin.
std::string TimeText(const MeasurementSource& source, long double hours, long double resolutionHours) {
  const long double value = TimeOfHours(source.timeSystem, hours, source.dayStart);
  return DecimalText(value, SpreadDecimals(SpanOfHours(source.timeSystem, resolutionHours), 6));
}

// Expects values in slots 1 and up with slot 0 unused, hence the count of size minus one.
// MeanAndSpread skips NaN entries, so a fit without a defined value drops out of the mean and
// spread; a single defined value gives a spread of 0.
KindQuantity Quantity(const std::string& key, const std::vector<long double>& values, bool time, bool duration) {
  KindQuantity q;
  q.key = key;
  q.time = time;
  q.duration = duration;
  MeanAndSpread(values.data(), static_cast<int>(values.size()) - 1, q.mean, q.spread);
  const Quantiles quantiles = QuantilesOf(values.data(), static_cast<int>(values.size()) - 1);
  q.median = quantiles.median;
  q.p16 = quantiles.p16;
  q.p84 = quantiles.p84;
  return q;
}

std::string JsonNumberOf(long double x) {
  // JSON has no notation for NaN or infinity, so undefined statistics become null.
  if (!std::isfinite(x)) return "null";
  char buffer[40];
  // to_chars ignores the locale, so the decimal separator is a point, and it writes no terminating
  // zero; the string must therefore end at result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(x));
  return std::string(buffer, result.ptr);
}

}  // namespace

std::optional<EventKind> EventKindNamed(const std::string& name) {
  if (name == "eclipse") return EventKind::kEclipse;
  if (name == "transit") return EventKind::kTransit;
  if (name == "occultation") return EventKind::kOccultation;
  if (name == "mutual") return EventKind::kMutual;
  return std::nullopt;
}

std::string EventKindKey(EventKind kind) {
  switch (kind) {
    case EventKind::kTransit: return "transit";
    case EventKind::kOccultation: return "occultation";
    case EventKind::kMutual: return "mutual";
    // Eclipse shares the return after the switch, which also gives a result for a value that
    // matches no case.
    case EventKind::kEclipse: break;
  }
  return "eclipse";
}

FileStarts StartsForFile(const EvaluationInputs& options, const KindOptions& kind, const DataSet& data) {
  FileStarts s;
  s.inputs = options;
  EvaluationInputs& in = s.inputs;
  const MeasurementSource& source = data.source;
  const TimeSystem system = source.timeSystem;
  const std::string file = ShownName(in.measurementFileName);
  if (kind.kind == EventKind::kTransit) {
    // The planet in front is dark: all light outside the transit is the star's.
    in.held[kFs] = true;
    // The value and its text are replaced together, even if the caller gave Fs. The loops below
    // skip Fs for a transit, so the search cannot overwrite this zero.
    in.startValues[kFs] = 0;
    in.startValueTexts[kFs] = "0";
  }
  if (kind.kind == EventKind::kOccultation) {
    // A point-like star's D and R fix t0 and the chord's duration, not p and v apart: p and Rp are
    // held unless given.
    if (!kind.given[kP]) in.held[kP] = true;
    // Holding only takes a parameter out of the fit. Its start value is still filled in from the
    // search below when it was not given.
    if (!kind.given[kRp]) in.held[kRp] = true;
  }
  // Without points the held flags are set but nothing is searched or checked; the code below reads
  // times[0] and needs at least one point.
  if (data.pointCount <= 0) return s;
  const Series series = SeriesOf(data);
  long double lo = series.times[0], hi = series.times[0];
  for (const long double t : series.times) {
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  const long double spacing = MedianSpacing(series.times);
  if (!kind.builtinStarts) {
    if (kind.given[kT0]) {
      const long double t0 = HoursOf(system, in.startValues[kT0], source.dayStart);
      // Both ends of the range count as inside. The negated form also rejects a t0 that is NaN,
      // which would pass a test for t0 < lo or t0 > hi.
      if (!(t0 >= lo && t0 <= hi)) {
        const std::string unit = SpanUnit(system);
        throw StartValueError(Say("start.t0_outside", {{"file", file},
                                                       {"t0", in.startValueTexts[kT0]},
                                                       {"from", TimeText(source, lo, spacing / 10)},
                                                       {"to", TimeText(source, hi, spacing / 10)},
                                                       {"system", TimeSystemLabel(system)}}));
      }
    }
    bool missing = false;
    for (int j = 1; j <= kParameterCount; ++j)
      if (!kind.given[j] && !(kind.kind == EventKind::kTransit && j == kFs)) missing = true;
    EventSearchOptions search;
    // The search runs even when every start value was given; its event then serves the hint in
    // EventElsewhereNote.
    s.event = FindEvent(series.times, series.fluxes, series.errors, search);
    if (s.event.found) s.event = RefineEvent(series.times, series.fluxes, series.errors, s.event, kind.kind, search);
    s.searched = true;
    // A search without a result is an error only if a start value depends on it. With all of them
    // given, the fit goes ahead.
    if (missing && !s.event.found) throw StartValueError(Say("start.no_event", {{"file", file}}));
    if (missing) {
      ParameterVector start = StartParameters(s.event, kind.kind);
      for (int j = 1; j <= kParameterCount; ++j) {
        if (kind.given[j] || (kind.kind == EventKind::kTransit && j == kFs)) continue;
        if (j == kT0) {
          const long double t0 = TimeOfHours(system, start[kT0], source.dayStart);
          // A thousandth of the event's width sets the decimals of t0: a width of 3 hours gives
          // 0.003 hours, or 0.000125 in a system that counts days.
          SetStart(in, kT0, t0, SpreadDecimals(SpanOfHours(system, s.event.width) / 1000, 6));
        } else if (j == kA) {
          SetStart(in, kA, 0, 0);
        } else {
          SetStart(in, j, start[j], SignificantDecimals(start[j]));
        }
        // This mark is what the echo and the JSON list as found, and it silences
        // EventElsewhereNote when set for t0.
        s.found[j] = true;
      }
    }
  }
  // The exposure's default sub-sample count follows the start values used.
  if (!in.exposureText.empty() && !in.supersampleGiven) {
    // The ingress is computed from the start values, so this step has to follow the search that
    // may have replaced them.
    in.ingressDuration = IngressDuration(in.startValues);
    in.model.supersample = DefaultSupersample(in.model.exposure, in.ingressDuration);
  }
  // Without an exposure, an ingress shorter than the spacing leaves the contacts without points.
  if (in.exposureText.empty() && (!kind.builtinStarts || kind.kind != EventKind::kEclipse)) {
    const ParameterVector& v = in.startValues;
    // Only t0 depends on the file's time system; the other seven parameters go in unchanged. The
    // series is in hours, so t0 must be too before the two are compared.
    const ParameterVector start = MakeParameterVector(HoursOf(system, v[kT0], source.dayStart), v[kV], v[kP],
                                                      v[kRp], v[kFs], v[kFp], v[kM], v[kA]);
    const IngressCheck check = CheckIngress(start, series.times);
    if (check.shorterThanSpacing) {
      const long double ingressSpan = SpanOfHours(system, check.ingress);
      const long double spacingSpan = SpanOfHours(system, check.spacing);
      throw StartValueError(Say("start.ingress_short",
                                {{"file", file},
                                 {"ingress", DecimalText(ingressSpan, SpreadDecimals(ingressSpan, 6))},
                                 {"spacing", DecimalText(spacingSpan, SpreadDecimals(spacingSpan, 6))},
                                 {"unit", SpanUnit(system)}}));
    }
  }
  return s;
}

std::optional<CoreMessage> FoundStartsNote(const FileStarts& starts) {
  std::vector<std::string> names;
  for (int j = 1; j <= kParameterCount; ++j)
    if (starts.found[j]) names.push_back(kParameterNames[j]);
  if (names.empty()) return std::nullopt;
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return Say("start.found", {{"names", list}});
}

std::optional<CoreMessage> EventElsewhereNote(const FileStarts& starts, const MeasurementSource& source) {
  // A t0 taken from the search already lies at the event, so only a t0 from elsewhere can earn the
  // hint.
  if (!starts.searched || !starts.event.found || starts.found[kT0]) return std::nullopt;
  const long double t0 = HoursOf(source.timeSystem, starts.inputs.startValues[kT0], source.dayStart);
  // With the event centred at 5 hours and 2 hours wide, a start t0 of 6.5 says nothing, while 7.5
  // brings the hint.
  if (std::fabs(t0 - starts.event.centre) <= starts.event.width) return std::nullopt;
  return Say("start.event_elsewhere", {{"t0", TimeText(source, starts.event.centre, starts.event.width / 100)},
                                      {"width", SpanText(source.timeSystem, starts.event.width, 0.01L)},
                                      {"unit", SpanUnit(source.timeSystem)},
                                      {"given", starts.inputs.startValueTexts[kT0]}});
}

// Must run after the campaign, which fills these slots with EclipseDurations. The slots are
// overwritten in place, so anything that reads the durations of another kind has to come later.
void KindDurations(const KindOptions& kind, CampaignResults& results) {
  if (kind.kind == EventKind::kEclipse) return;
  for (int f = 1; f <= results.completedFits && f <= kDataCapacity; ++f) {
    const EventDurations d = Durations(results.fitted[f]);
    results.tE[f] = d.tE;
    results.tD[f] = d.tD;
    results.fwhm[f] = d.fwhm;
  }
  // The means and spreads still describe the old durations until this call; passing the existing
  // count keeps the statistics on the same fits.
  ComputeStatistics(results.statisticsFitCount, results);
}

std::vector<KindQuantity> KindQuantities(const KindOptions& kind, const EvaluationInputs& inputs,
                                         const DataSet& data, const CampaignResults& results) {
  std::vector<KindQuantity> out;
  const int used = results.statisticsFitCount;
  // Stopping here also ensures that the vectors built below hold at least one fit.
  if (kind.kind == EventKind::kEclipse || used <= 0) return out;
  const TimeSystem system = data.source.timeSystem;
  const long double dayStart = data.source.dayStart;
  auto series = [&](auto quantity) {
    // One slot more than the fits keeps the numbering from 1 that Quantity expects; slot 0 stays
    // NaN and is not read.
    std::vector<long double> values(static_cast<std::size_t>(used) + 1, kNaN);
    for (int f = 1; f <= used; ++f) values[f] = quantity(results.fitted[f]);
    return values;
  };
  auto span = [&](long double hours) { return SpanOfHours(system, hours); };
  const long double u1 = inputs.model.u1, u2 = inputs.model.u2;
  if (kind.kind == EventKind::kTransit) {
    // The period arrives in the file's time unit and the model works in hours, so 3.5 days become
    // 84. Zero means no period, and the two quantities that need one are then left out.
    const long double period = kind.period > 0 ? HoursOfSpan(system, kind.period) : 0;
    auto transit = [&](const ParameterVector& p) { return TransitFromModel(p, u1, u2, period); };
    out.push_back(Quantity("depth", series([&](const ParameterVector& p) { return transit(p).depth; }), false, false));
    out.push_back(Quantity("k", series([&](const ParameterVector& p) { return transit(p).k; }), false, false));
    out.push_back(Quantity("b", series([&](const ParameterVector& p) { return transit(p).b; }), false, false));
    out.push_back(Quantity("T14", series([&](const ParameterVector& p) { return span(transit(p).t14); }), false, true));
    out.push_back(Quantity("T23", series([&](const ParameterVector& p) { return span(transit(p).t23); }), false, true));
    if (period > 0) {
      out.push_back(Quantity("aOverR", series([&](const ParameterVector& p) { return transit(p).aOverR; }), false, false));
      out.push_back(Quantity("inclination", series([&](const ParameterVector& p) { return transit(p).inclination; }),
                             false, false));
    }
  } else if (kind.kind == EventKind::kOccultation) {
    auto occultation = [](const ParameterVector& p) {
      const OccultationTimes o = OccultationFromModel(p);
      // A fit without a defined occultation gives NaN throughout, so it is left out of the mean
      // instead of pulling it with meaningless times.
      return o.defined ? o : OccultationTimes{false, kNaN, kNaN, kNaN, {}};
    };
    out.push_back(Quantity("D", series([&](const ParameterVector& p) {
                             return TimeOfHours(system, occultation(p).disappearance, dayStart);
                           }), true, false));
    out.push_back(Quantity("R", series([&](const ParameterVector& p) {
                             return TimeOfHours(system, occultation(p).reappearance, dayStart);
                           }), true, false));
    out.push_back(Quantity("chordDuration",
                           series([&](const ParameterVector& p) { return span(occultation(p).chordDuration); }), false,
                           true));
    if (kind.shadowSpeed > 0)
      out.push_back(Quantity("chordLength", series([&](const ParameterVector& p) {
                               // The factor 3600 joins a duration in hours to a speed in km/s:
                               // 0.005 hours at 20 km/s is 18 seconds, or 360 km.
                               return ChordLengthKm(occultation(p).chordDuration, 3600, kind.shadowSpeed);
                             }), false, false));
  } else {
    out.push_back(Quantity("depth", series([&](const ParameterVector& p) {
                             return TransitFromModel(p, u1, u2, 0).depth;
                           }), false, false));
  }
  return out;
}

ClockParts ClockPartsOf(const MeasurementSource& source, long double value, long double spreadSpan) {
  const TimeSystem system = source.timeSystem;
  ClockParts parts;
  parts.scale = system == TimeSystem::kBtjd || system == TimeSystem::kBkjd ? "BJD" : "UT";
  const long double hours = HoursOf(system, value, source.dayStart);
  // The spread is a difference, so it is converted as a span; HoursOf would bring in the day
  // start.
  const long double spreadSeconds = HoursOfSpan(system, spreadSpan) * 3600;
  // A time that is not finite keeps its scale but gets no clock or date, and never reaches the
  // conversion to a whole day number below.
  if (!std::isfinite(hours)) return parts;
  // Rounding down keeps the remainder within 0 to 24 hours for times before the day start too:
  // -1.5 hours gives day -1 and 22:30, and 25.5 hours gives day 1 and 01:30.
  const long double days = std::floor(hours / 24);
  parts.clock = ClockTextForSpread((hours - 24 * days) * 3600, spreadSeconds, 4);
  if (IsDayBased(system)) {
    // The date is derived from a copy whose day start is moved to the value's own day; the
    // caller's source stays as it was.
    MeasurementSource day = source;
    day.dayStart += days;
    parts.date = DayStartDate(day);
  } else if (system == TimeSystem::kUt && source.utDateKnown) {
    // Seconds past midnight count on from the first point's day.
    parts.date = DateText(source.utDay + static_cast<long long>(days));
  }
  return parts;
}

std::string KindJson(const KindOptions& kind, const FileStarts& starts, const EvaluationInputs& inputs,
                     const DataSet& data, const CampaignResults& results) {
  // The text is joined by hand without escaping, so a new key or label must not contain quotes or
  // backslashes.
  std::string j = ",\"event\":{\"kind\":\"" + EventKindKey(kind.kind) + "\"";
  j += ",\"starts\":\"" + std::string(kind.builtinStarts ? "builtin" : "auto") + "\"";
  j += ",\"startsFound\":{";
  for (int k = 1; k <= kParameterCount; ++k)
    j += std::string(k > 1 ? "," : "") + "\"" + kParameterNames[k] + "\":" + (starts.found[k] ? "true" : "false");
  j += "}";
  j += ",\"timeSystem\":\"" + TimeSystemKey(data.source.timeSystem) + "\"";
  j += ",\"spanUnit\":\"" + SpanUnit(data.source.timeSystem) + "\"";
  if (kind.period > 0) j += ",\"period\":" + JsonNumberOf(kind.period);
  if (kind.shadowSpeed > 0) j += ",\"shadowSpeed\":" + JsonNumberOf(kind.shadowSpeed);
  j += ",\"quantities\":{";
  bool first = true;
  for (const KindQuantity& q : KindQuantities(kind, inputs, data, results)) {
    j += std::string(first ? "" : ",") + "\"" + q.key + "\":{\"mean\":" + JsonNumberOf(q.mean) +
         ",\"spread\":" + JsonNumberOf(q.spread) + ",\"median\":" + JsonNumberOf(q.median) +
         ",\"p16\":" + JsonNumberOf(q.p16) + ",\"p84\":" + JsonNumberOf(q.p84);
    if (q.time) {
      // The clock time as the report prints it, for copying: "hh:mm:ss.ssss" with the digits the
      // spread needs, its scale (UT, or BJD for BTJD and BKJD) and the date where known.
      const ClockParts parts = ClockPartsOf(data.source, q.mean, q.spread);
      // Clock, scale and date are left out together when there is no clock time, so a reader must
      // treat them as optional.
      if (!parts.clock.empty()) {
        j += ",\"clock\":\"" + parts.clock + "\",\"clockScale\":\"" + parts.scale + "\"";
        if (!parts.date.empty()) j += ",\"date\":\"" + parts.date + "\"";
      }
    }
    j += "}";
    first = false;
  }
  // Closes quantities and then event. For an eclipse, or without fits, quantities is an empty
  // object rather than absent.
  j += "}}";
  return j;
}

