// Batch mode's options, report lines and figure texts of the event kinds (see event_kinds.h).
#include "event_kinds.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "evaluation_core.h"
#include "exposure.h"
#include "message_catalogue.h"
#include "number_text.h"
#include "parameter_names.h"
#include "result_figure.h"
#include "spread_text.h"
#include "text_file.h"
#include "time_stamps.h"
#include "time_system.h"

// Turns the event kind's options into settings, and the quantities of a kind into report lines and
// figure texts. Option values are checked and stored one at a time, so the kind has to be stored
// before a period or a shadow speed arrives. The report and the figure both ask KindQuantities
// with the same settings, inputs, data and results, so their numbers have one source; the figure
// leaves some quantities out. The wording comes from the message catalogue by id. An empty string
// means that a value was taken or that there is nothing to say.
std::string TakeKindValue(const std::string& option, const std::string& value, KindOptions& kind) {
  const std::string quoted = "\"" + ShownName(value) + "\"";
  if (option == "kind") {
    const std::optional<EventKind> named = EventKindNamed(value);
    // Each refusal returns before its setting is written, so a refused value leaves `kind` as it
    // was.
    if (!named) return Text(Say("option.kind_unknown", {{"value", quoted}}));
    kind.kind = *named;
  } else if (option == "starts") {
    if (value != "auto" && value != "builtin") return Text(Say("option.starts_unknown", {{"value", quoted}}));
    kind.builtinStarts = value == "builtin";
  } else {
    // Every option name other than "kind" and "starts" lands here, and all of them but "period"
    // are taken for the shadow speed: the caller must pass known names only.
    long double real = 0;
    if (ParseAnswerReal(value, real) != 0) return Text(Say("option.not_a_number", {{"value", quoted}}));
    // The comparisons are negated so that a NaN, which fails both, is refused too. Zero, infinity
    // and 1e300 itself are refused as well.
    if (!(real > 0) || !(real < 1e300L)) return Text(Say("option.not_positive", {{"value", quoted}}));
    // A shadow speed given with kind transit wants an occultation, so it is refused with a message
    // naming that kind.
    const EventKind wanted = option == "period" ? EventKind::kTransit : EventKind::kOccultation;
    if (kind.kind != wanted) return Text(Say("option.only_with_kind", {{"kind", EventKindKey(wanted)}}));
    (option == "period" ? kind.period : kind.shadowSpeed) = real;
  }
  return "";
}

std::string EventElsewhereLine(const FileStarts& starts, const MeasurementSource& source) {
  const std::optional<CoreMessage> note = EventElsewhereNote(starts, source);
  return note ? Text(*note) : "";
}

namespace {

// The last return has no test: a key without a line of its own gets the chord length's name, so a
// new quantity needs its own line here.
std::string NameOf(const std::string& key) {
  if (key == "depth") return Text(Say("kind.name.depth"));
  if (key == "k") return Text(Say("kind.name.k"));
  if (key == "b") return Text(Say("kind.name.b"));
  if (key == "T14") return Text(Say("kind.name.t14"));
  if (key == "T23") return Text(Say("kind.name.t23"));
  if (key == "aOverR") return Text(Say("kind.name.a_over_r"));
  if (key == "inclination") return Text(Say("kind.name.inclination"));
  if (key == "D") return Text(Say("kind.name.disappearance"));
  if (key == "R") return Text(Say("kind.name.reappearance"));
  if (key == "chordDuration") return Text(Say("kind.name.chord_duration"));
  return Text(Say("kind.name.chord_length"));
}

// Without a clock text the whole result is empty, even if a scale or a date is known; without a
// date only the scale and the clock are joined.
std::string ClockOf(const MeasurementSource& source, long double value, long double spreadSpan) {
  const ClockParts parts = ClockPartsOf(source, value, spreadSpan);
  if (parts.clock.empty()) return "";
  return parts.scale + " " + (parts.date.empty() ? "" : parts.date + " ") + parts.clock;
}

}  // namespace

std::vector<std::string> KindReportLines(const KindOptions& kind, const EvaluationInputs& inputs,
                                         const DataSet& data, const CampaignResults& results) {
  std::vector<std::string> lines;
  if (kind.kind == EventKind::kEclipse) return lines;
  if (kind.kind == EventKind::kTransit) lines.push_back(Text(Say("kind.heading.transit")));
  if (kind.kind == EventKind::kOccultation) lines.push_back(Text(Say("kind.heading.occultation")));
  if (kind.kind == EventKind::kMutual) lines.push_back(Text(Say("kind.heading.mutual")));
  const std::vector<KindQuantity> quantities = KindQuantities(kind, inputs, data, results);
  // The heading is already in the list, so a kind without quantities still gives two lines, the
  // heading and the note.
  if (quantities.empty()) {
    lines.push_back(Text(Say("kind.no_fits")));
    return lines;
  }
  const MeasurementSource& source = data.source;
  const std::string unit = SpanUnit(source.timeSystem);
  for (const KindQuantity& q : quantities) {
    // The decimals chosen here are used again for p16 and p84 of a time, so that the numbers on
    // one line can be compared digit by digit. KindFigure passes the same 6 and 4; change both
    // together, or the figure rounds differently from the report.
    const ValueSpreadText shown = ValueWithSpread(q.mean, q.spread, q.time || q.duration ? 6 : 4);
    const std::string name = NameOf(q.key);
    // The flags are asked before the keys, so a quantity marked as a time or a duration gets its
    // unit whatever its key is.
    if (q.time) {
      lines.push_back(Text(Say("kind.line.time", {{"name", name},
                                                  {"value", shown.value},
                                                  {"spread", shown.spread},
                                                  {"system", TimeSystemLabel(source.timeSystem)},
                                                  {"p16", DecimalText(q.p16, shown.decimals)},
                                                  {"p84", DecimalText(q.p84, shown.decimals)},
                                                  {"clock", ClockOf(source, q.mean, q.spread)}})));
    } else if (q.duration) {
      lines.push_back(Text(Say("kind.line.duration",
                               {{"name", name}, {"value", shown.value}, {"spread", shown.spread}, {"unit", unit}})));
    } else if (q.key == "inclination") {
      lines.push_back(Text(Say("kind.line.degrees", {{"name", name}, {"value", shown.value}, {"spread", shown.spread}})));
    } else if (q.key == "chordLength") {
      lines.push_back(Text(Say("kind.line.km", {{"name", name}, {"value", shown.value}, {"spread", shown.spread}})));
    } else {
      // What is left has no unit in its line; a new quantity with a unit needs a branch above.
      lines.push_back(Text(Say("kind.line.number", {{"name", name}, {"value", shown.value}, {"spread", shown.spread}})));
    }
  }
  return lines;
}

KindFigureTexts KindFigure(const KindOptions& kind, const EvaluationInputs& inputs, const DataSet& data,
                           const CampaignResults& results) {
  KindFigureTexts texts;
  // Eclipse leaves all three texts empty, the axis title included.
  if (kind.kind == EventKind::kEclipse) return texts;
  const std::string file = ShownName(inputs.measurementFileName);
  if (kind.kind == EventKind::kTransit) texts.title = Text(Say("kind.figure_title.transit", {{"file", file}}));
  if (kind.kind == EventKind::kOccultation)
    texts.title = Text(Say("kind.figure_title.occultation", {{"file", file}}));
  if (kind.kind == EventKind::kMutual) texts.title = Text(Say("kind.figure_title.mutual", {{"file", file}}));
  const std::vector<KindQuantity> quantities = KindQuantities(kind, inputs, data, results);
  const MeasurementSource& source = data.source;
  const TimeSystem system = source.timeSystem;
  std::string subtitle;
  // Three spaces separate the parts; the first part goes in without them, so the line stays
  // centred when drawn.
  auto add = [&subtitle](const std::string& part) { subtitle += (subtitle.empty() ? "" : "   ") + part; };
  // With no fits in the statistics there is no mean to show, and the subtitle begins with the
  // first quantity instead.
  if (results.statisticsFitCount > 0) {
    const long double t0 = TimeOfHours(system, results.parameterMeans[kT0], source.dayStart);
    // A spread is a length of time, so it is converted without the day's start that t0 needs: 0.24
    // hours are 0.01 day, whichever day it is.
    const long double spread = SpanOfHours(system, results.parameterSpreads[kT0]);
    add(Text(Say("kind.figure.part", {{"name", "t0"}, {"value", ValueWithSpreadText(t0, spread, 6)},
                                      {"unit", TimeSystemLabel(system)}})));
  }
  for (const KindQuantity& q : quantities) {
    // The line has room for t0 and the times and durations; k, b and the rest are in the report.
    if (q.key == "aOverR" || q.key == "inclination" || q.key == "chordLength" || q.key == "k" || q.key == "b")
      continue;
    // The chord duration is named by the difference it is, in the letters the subtitle uses for
    // the reappearance and the disappearance.
    const std::string name = q.key == "chordDuration" ? "R - D" : q.key;
    if (q.time || q.duration) {
      add(Text(Say("kind.figure.part", {{"name", name},
                                        {"value", ValueWithSpreadText(q.mean, q.spread, 6)},
                                        {"unit", q.time ? TimeSystemLabel(system) : SpanUnit(system)}})));
    } else {
      add(Text(Say("kind.figure.number", {{"name", name}, {"value", ValueWithSpreadText(q.mean, q.spread, 4)}})));
    }
  }
  texts.subtitle = subtitle;
  // The order matters only for the last branch: a system not named before it is labelled in hours,
  // so a new time system needs its own branch here.
  if (IsDayBased(system)) {
    texts.axisTitle = Text(Say("kind.axis.days", {{"day", DayText(source)}}));
  } else if (system == TimeSystem::kSeconds || system == TimeSystem::kUt) {
    // UT stamps are counted in seconds like a file of seconds.
    texts.axisTitle = Text(Say("kind.axis.seconds"));
  } else if (system == TimeSystem::kMinutes) {
    texts.axisTitle = Text(Say("kind.axis.minutes"));
  } else {
    texts.axisTitle = Text(Say("axis.time_hours"));
  }
  return texts;
}
