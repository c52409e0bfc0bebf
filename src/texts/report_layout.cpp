// The report's screen and file renderers: one table of labels and fields per renderer over the
// same rows.
#include "report_layout.h"

#include <cmath>
#include <limits>

#include "measurement_reader.h"
#include "message_catalogue.h"
#include "number_text.h"
#include "parameter_names.h"
#include "spread_text.h"
#include "text_file.h"
#include "input_echo.h"
#include "time_system.h"

namespace {

// False for NaN and for both infinities, so one test covers a quantity that could not be computed
// and one that overflowed. The rows, the chi2 line and the ingress text all choose their "not
// defined" wording by it.
bool Defined(long double x) { return std::isfinite(x); }

// How a renderer writes one quantity: label + F(value, width, decimals) + middle +
// F(spread, spreadWidth, spreadDecimals) + tail; held: label + F(value) + heldUnit + " (fest)"
// (report.row_held); not defined: label + " nicht definiert" (report.row_undefined).
struct RowLayout {
  const char* label;
  // Width and decimals of the value; kT0Input leaves them at 0 because its decimals come with the
  // row.
  int width, decimals;
  // Carries the value's unit as well as the ±, since value and spread may be in different units:
  // t0 is written as "h±" and then a spread ending in "s". Nothing is converted here, so the row
  // must already hold its spread in the unit the tail names.
  const char* middle;
  int spreadWidth, spreadDecimals;
  const char* tail;
  // May be empty, but is still handed over as {unit}: Text throws std::logic_error when the
  // arguments differ from the entry's placeholders.
  const char* heldUnit;
};

// Indexed by ReportQuantity. kT0Input uses the label only. The screen's second tD line repeats
// its label, as the program has always written it.
const RowLayout kScreenLayout[] = {
    {"  t0 =", 10, 6, "h±", 10, 2, "s", "h"},   {"     =", 10, 7, "d±", 10, 7, "d", "d"},
    {"     =", 0, 0, "", 0, 0, "", ""},           {"   v =", 10, 6, " ±", 9, 6, "", ""},
    {"   p =", 10, 6, " ±", 9, 6, "", ""},        {"  Rp =", 10, 6, " ±", 9, 6, "", ""},
    {"  Fs =", 10, 6, " ±", 9, 6, "", ""},        {"  Fp =", 10, 6, " ±", 9, 6, "", ""},
    {"  tE =", 10, 7, "d±", 10, 7, "d", ""},      {"     =", 10, 1, "s±", 10, 1, "s", ""},
    {"  tD =", 10, 7, "d±", 10, 7, "d", ""},      {"  tD =", 10, 1, "s±", 10, 1, "s", ""},
    {"FWHM =", 10, 7, "d±", 10, 7, "d", ""},      {"     =", 10, 2, "s±", 10, 2, "s", ""},
    {"  m  =", 9, 6, " ±", 9, 6, "", ""},         {"  a  =", 9, 6, " ±", 9, 6, "", ""},
};
// Must keep the same entries in the same order as kScreenLayout, because both are indexed by the
// quantity's number without a range check. A new ReportQuantity needs its line at the same
// position in both tables; otherwise later rows take a wrong label or the index runs past the end.
const RowLayout kFileLayout[] = {
    {"t0 =", 10, 6, "h±", 10, 2, "s", "h"},   {"   =", 10, 7, "d±", 10, 7, "d", "d"},
    {"   =", 0, 0, "", 0, 0, "", ""},           {" v =", 9, 6, "±", 9, 6, "", ""},
    {" p =", 9, 6, "±", 9, 6, "", ""},          {"Rp =", 9, 6, "±", 9, 6, "", ""},
    {"Fs =", 9, 6, "±", 9, 6, "", ""},          {"Fp =", 9, 6, "±", 9, 6, "", ""},
    {"tE =", 10, 7, "d±", 10, 7, "d", ""},      {"   =", 10, 1, "s±", 10, 1, "s", ""},
    {"tD =", 10, 7, "d±", 10, 7, "d", ""},      {"   =", 10, 1, "s±", 10, 1, "s", ""},
    {"FWHM =", 10, 7, "d±", 10, 7, "d", ""},    {"     =", 10, 2, "s±", 10, 2, "s", ""},
    {"m  =", 9, 6, "±", 9, 6, "", ""},          {"a  =", 9, 6, "±", 9, 6, "", ""},
};

// The row keeps its label, so an undefined quantity still shows in its place instead of vanishing
// from the block.
std::string Undefined(const std::string& label) { return Text(Say("report.row_undefined", {{"label", label}})); }

// The cases are tested in order: the t0 in the input's own form, then a held parameter, then a
// fitted one. The first must come before the others because its layout entry has zero widths and
// empty texts; its decimals and closing text come from the row itself.
std::string RowLine(const ReportRow& row, const RowLayout& layout) {
  const std::string label = layout.label;
  if (row.quantity == ReportQuantity::kT0Input) {
    if (!Defined(row.value)) return Undefined(label);
    // With its spread at the digits the spread needs (two significant ones), to copy as it stands.
    if (!row.held && Defined(row.spread) && row.spread > 0)
      return label + " " + ValueWithSpreadText(row.value, row.spread, row.decimals) + " " + row.label;
    // Reached when the value is held, or when its spread is not finite or not above zero: the
    // value then stands alone, with the row's own decimals.
    return label + " " + FixedText(row.value, 1, row.decimals) + " " + row.label;
  }
  // Tested before the spread is looked at, because a held parameter is written without one. Below
  // the next test, a held value with a NaN spread would come out as undefined.
  if (row.held) {
    if (!Defined(row.value)) return Undefined(label);
    return Text(Say("report.row_held", {{"label", label},
                                        {"value", FixedText(row.value, layout.width, layout.decimals)},
                                        {"unit", layout.heldUnit}}));
  }
  // A fitted row needs both figures; a finite value with an undefined spread is reported as
  // undefined as a whole, not shown without its error.
  if (!Defined(row.value) || !Defined(row.spread)) return Undefined(label);
  // The first entry of the screen table, for example, gives "  t0 =", the value with 6 decimals,
  // "h±", the spread with 2 decimals and "s".
  return label + FixedText(row.value, layout.width, layout.decimals) + layout.middle +
         FixedText(row.spread, layout.spreadWidth, layout.spreadDecimals) + layout.tail;
}

std::string Chi2Line(long double reducedChi2) {
  if (!Defined(reducedChi2)) return Text(Say("report.chi2_undefined"));
  return Text(Say("report.chi2", {{"value", FixedText(reducedChi2, 5, 2)}}));
}

// The lines naming the model's options, when any is given; short, as the screen's report column
// beside the plot is narrow.
std::vector<std::string> ModelOptionLines(const ResultsReport& r) {
  std::vector<std::string> lines;
  // An empty exposure text means no exposure was given; the supersampling lines then drop out too,
  // even if r.supersample is set.
  if (!r.exposureText.empty()) {
    lines.push_back(Text(Say("report.exposure", {{"value", r.exposureText}, {"unit", r.exposureUnit}})));
    lines.push_back(Text(Say("report.supersample", {{"count", IntegerText(r.supersample)}})));
    // When the supersampling was chosen rather than given, a further line tells what it rests on:
    // the ingress duration if that is finite, else the text for a missing one.
    if (r.supersampleChosen) {
      lines.push_back(Defined(r.ingressDuration)
                          ? Text(Say("report.supersample_from_ingress", {{"hours", FixedText(r.ingressDuration, 0, 6)}}))
                          : Text(Say("report.supersample_no_ingress")));
    }
  }
  if (r.limbDarkened) {
    lines.push_back(Text(Say("report.limb_darkening")));
    lines.push_back(Text(Say("report.limb_darkening_values", {{"u1", FixedText(r.u1, 0, 6)}, {"u2", FixedText(r.u2, 0, 6)}})));
  }
  return lines;
}

// How the file's times and errors were taken, when not as hours with an error column.
std::vector<std::string> SourceLines(const MeasurementSource& source) {
  std::vector<std::string> lines;
  const std::string time = TimeSystemLine(source);
  // An empty text means there is nothing to say about the times; pushing it would leave a blank
  // line in the header.
  if (!time.empty()) lines.push_back(time);
  if (source.errorsFromScatter)
    lines.push_back(Text(Say("report.scatter", {{"sigma", ShortNumberText(source.scatterSigma)}})));
  return lines;
}

// The lines both renderers give before the parameter block, each with the indent.
void AddHeaderLines(std::vector<std::string>& lines, const ResultsReport& r, const std::string& indent) {
  for (const std::string& line : ModelOptionLines(r)) lines.push_back(indent + line);
  for (const std::string& line : SourceLines(r.source)) lines.push_back(indent + line);
  for (const std::string& line : MethodReportLines(r.noise)) lines.push_back(indent + line);
  for (const std::string& line : AuditReportLines(r.noise)) lines.push_back(indent + line);
  // Added even when none of the four groups gave a line, so the parameter block or the "no
  // results" line is set off by a blank line in every case.
  lines.push_back("");
}

void AddHintLines(std::vector<std::string>& lines, const ResultsReport& r, const std::string& indent) {
  for (const std::string& line : NoiseHintLines(r.noise)) lines.push_back(indent + line);
  // The doubted column's name doubles as the switch: empty means no doubt. The direction follows
  // from the direct fit's reduced chi2: 0.4 says the errors are too large, 2.5 that they are too
  // small; exactly 1 falls to the second text.
  if (!r.errorColumnDoubted.empty())
    lines.push_back(indent + Text(Say(r.directReducedChi2 < 1 ? "report.error_column_too_large" : "report.error_column_too_small",
                                      {{"chi2", ShortNumberText(r.directReducedChi2)}, {"column", r.errorColumnDoubted}})));
}

}  // namespace

// The leading space is added here for the heading, header and hint lines, while the parameter rows
// bring their indent within their layout labels. The order of the pushes is the order on the
// screen.
std::vector<std::string> ScreenLines(const ResultsReport& r) {
  std::vector<std::string> lines = {
      " " + Text(Say("report.heading", {{"file", ShownName(r.fileName)}})),
      "",
      " " + Text(Say("report.count", {{"count", IntegerText(r.fitCount, 4)}})),
  };
  // Shown when some but not all fits were used: 90 of 100 gives the line, 100 of 100 does not, and
  // neither does a count of 0.
  if (r.usedCount > 0 && r.usedCount < r.fitCount)
    lines.push_back(" " + Text(Say("report.used", {{"count", IntegerText(r.usedCount, 4)}})));
  lines.push_back(" " + Text(Say("report.factor", {{"factor", r.factorText}})));
  AddHeaderLines(lines, r, " ");
  // Without rows there is no parameter block and no chi2 or weak-determination line, but the hints
  // still follow.
  if (r.rows.empty()) {
    lines.push_back(" " + Text(Say("report.no_results")));
    AddHintLines(lines, r, " ");
    return lines;
  }
  for (const ReportRow& row : r.rows) lines.push_back(RowLine(row, kScreenLayout[static_cast<int>(row.quantity)]));
  lines.push_back("");
  lines.push_back(Chi2Line(r.reducedChi2));
  AddHintLines(lines, r, " ");
  if (r.weak) lines.push_back(WeakDeterminationLine(*r.weak));
  return lines;
}

// Same sequence as ScreenLines, but without indent or padded counts, and with a heading above the
// parameters. Both ways out end with an empty line, which the screen version does not have; a
// change to the order of the report belongs in both functions.
std::vector<std::string> FileLines(const ResultsReport& r) {
  std::vector<std::string> lines = {
      Text(Say("report.file_heading")),
      Text(Say("report.count", {{"count", IntegerText(r.fitCount)}})),
  };
  if (r.usedCount > 0 && r.usedCount < r.fitCount)
    lines.push_back(Text(Say("report.used", {{"count", IntegerText(r.usedCount)}})));
  lines.push_back(Text(Say("report.factor", {{"factor", r.factorText}})));
  AddHeaderLines(lines, r, "");
  if (r.rows.empty()) {
    lines.push_back(Text(Say("report.no_results")));
    AddHintLines(lines, r, "");
    lines.push_back("");
    return lines;
  }
  lines.push_back(Text(Say("report.parameters")));
  for (const ReportRow& row : r.rows) lines.push_back(RowLine(row, kFileLayout[static_cast<int>(row.quantity)]));
  lines.push_back(Chi2Line(r.reducedChi2));
  AddHintLines(lines, r, "");
  if (r.weak) lines.push_back(WeakDeterminationLine(*r.weak));
  lines.push_back("");
  return lines;
}

// Screen and file both take their figures from BuildReport, so for the same arguments they differ
// in layout, not in the rows.
std::vector<std::string> ReportScreenLines(const EvaluationInputs& inputs, const DataSet& data,
                                           const CampaignResults& results, const DirectFitResult* direct) {
  return ScreenLines(BuildReport(inputs, data, results, direct));
}

std::vector<std::string> ReportFileLines(const EvaluationInputs& inputs, const DataSet& data,
                                         const CampaignResults& results, const DirectFitResult* direct) {
  return FileLines(BuildReport(inputs, data, results, direct));
}

// The indices in weak.named, first, second and hold all point into kParameterNames and are used
// unchecked.
std::string WeakDeterminationLine(const WeakDetermination& weak) {
  std::vector<std::string> names;
  for (const int j : weak.named) names.push_back(kParameterNames[j]);
  const std::string list = ListText(names);
  // A first of 0 marks that no correlated pair was found, so index 0 cannot name a parameter of a
  // pair. With a pair, the sentence also names the correlation and the parameter to hold.
  if (weak.first != 0) {
    return Text(Say("report.weak.many.correlation",
                    {{"names", list},
                     {"first", kParameterNames[weak.first]},
                     {"second", kParameterNames[weak.second]},
                     {"correlation", FixedText(weak.correlation, 6, 4)},
                     {"hold", kParameterNames[weak.hold]}}));
  }
  // Without a pair, singular and plural are separate catalogue entries, chosen by the number of
  // names.
  return Text(Say(names.size() > 1 ? "report.weak.many.errors" : "report.weak.one.errors", {{"names", list}}));
}

// Searches and words the finding in one call; an empty string means there was none, so a caller
// must test for it before printing a line.
std::string WeakDeterminationLine(const EvaluationInputs& inputs, const CampaignResults& results,
                                  const DirectFitResult& direct) {
  const std::optional<WeakDetermination> weak = FindWeakDetermination(inputs, results, direct);
  return weak ? WeakDeterminationLine(*weak) : "";
}

// At most one method gives its lines here, and a method not named below gives none. The failed
// copies and the scaling are independent of the method and may follow any of them.
std::vector<std::string> MethodReportLines(const NoiseSummary& summary) {
  std::vector<std::string> lines;
  if (summary.method == ErrorMethod::kAutoregressive)
    lines.push_back(Text(Say("report.method_ar", {{"order", IntegerText(summary.ar.model.Order())}})));
  if (summary.method == ErrorMethod::kPermutation)
    lines.push_back(Text(Say("report.method_permutation", {{"shifts", IntegerText(summary.shiftCount)}})));
  if (summary.method == ErrorMethod::kPosterior) {
    for (const std::string& line : PosteriorReportLines(summary)) lines.push_back(line);
  }
  if (summary.failedCopies > 0) {
    lines.push_back(Text(Say(summary.failedCopies == 1 ? "report.failed_copies.one" : "report.failed_copies.many",
                             {{"failed", IntegerText(summary.failedCopies)}, {"copies", IntegerText(summary.copyCount)}})));
  }
  if (summary.scaled)
    lines.push_back(Text(Say("report.scaled", {{"factor", FixedText(summary.scaleFactor, 0, 4)}})));
  return lines;
}

std::vector<std::string> PosteriorReportLines(const NoiseSummary& summary) {
  std::vector<std::string> lines;
  const PosteriorFindings& f = summary.posterior;
  // Nothing was sampled, so the remaining findings hold no figures to report.
  if (!f.sampled) return lines;
  std::vector<std::string> taus;
  // Starts at infinity so that the first sample count replaces it; the smallest one is reported,
  // as the worst parameter limits the whole chain. Counts of 850, 620 and 700 give 620. std::fmin
  // passes over a NaN.
  long double ess = std::numeric_limits<long double>::infinity();
  // Stops at the shorter of names and tau, and the sample counts are checked separately, so lists
  // of unequal length are not read past their end.
  for (std::size_t k = 0; k < f.names.size() && k < f.tau.size(); ++k) {
    taus.push_back(f.names[k] + " " + FixedText(f.tau[k], 0, 0));
    if (k < f.effectiveSamples.size()) ess = std::fmin(ess, f.effectiveSamples[k]);
  }
  std::string tauList;
  for (const std::string& t : taus) tauList += (tauList.empty() ? "" : ", ") + t;
  lines.push_back(Text(Say(f.noise == NoiseKind::kWhite ? "report.method_posterior.white" : "report.method_posterior.ou",
                           {{"walkers", IntegerText(f.walkers)},
                            {"steps", IntegerText(f.steps)},
                            {"length", FixedText(f.lengthInTau, 0, 1)},
                            {"taus", tauList},
                            {"ess", FixedText(ess, 0, 0)},
                            {"acceptance", FixedText(f.acceptance, 0, 3)},
                            {"draws", IntegerText(f.sampleCount)},
                            {"used", IntegerText(f.reportedDraws)},
                            {"sampled", f.reparametrised ? "t0, tE, tD" : "t0, v, p"}})));
  // Reads the median and both percentiles at the same index, so noise16 and noise84 must be at
  // least as long as noiseMedian; the sizes tested below are those of noiseMedian alone.
  auto figure = [&](std::size_t k) {
    return Text(Say("report.posterior_value", {{"median", ShortNumberText(f.noiseMedian[k])},
                                               {"low", ShortNumberText(f.noise16[k])},
                                               {"high", ShortNumberText(f.noise84[k])}}));
  };
  // One noise parameter is s; three are s, a and tau in that order. Any other number gives no
  // noise line.
  if (f.noiseMedian.size() == 1)
    lines.push_back(Text(Say("report.posterior_noise.white", {{"s", figure(0)}})));
  else if (f.noiseMedian.size() == 3)
    lines.push_back(Text(Say("report.posterior_noise.ou", {{"s", figure(0)}, {"a", figure(1)}, {"tau", figure(2)}})));
  if (!f.priorEcho.empty()) {
    std::string list;
    for (const std::string& p : f.priorEcho) list += (list.empty() ? "" : ", ") + p;
    lines.push_back(Text(Say("report.posterior_priors", {{"priors", list}})));
  }
  return lines;
}

std::vector<std::string> AuditReportLines(const NoiseSummary& summary) {
  std::vector<std::string> lines;
  const AuditFindings& a = summary.audit;
  // No audit copies means no audit was run, and the report stays without its line.
  if (a.copies <= 0) return lines;
  std::string list;
  // Quantities are numbered from 1, so audited needs kAuditQuantities + 1 places; those not
  // audited are left out of the list.
  for (int q = 1; q <= kAuditQuantities; ++q) {
    if (!a.audited[q]) continue;
    // Shares are fractions and are written in percent without decimals: 0.683 with an error of
    // 0.021 is passed on as 68.3 and 2.1.
    list += (list.empty() ? "" : ", ") + std::string(AuditQuantityName(q)) + " " + FixedText(100 * AuditShare(a, q), 0, 0) +
            "±" + FixedText(100 * AuditShareError(a, q), 0, 0) + " %";
  }
  lines.push_back(Text(Say("report.audit", {{"copies", IntegerText(a.copies)},
                                            {"evaluated", IntegerText(a.evaluated)},
                                            {"shares", list}})));
  return lines;
}

std::vector<std::string> NoiseHintLines(const NoiseSummary& summary) {
  std::vector<std::string> lines;
  // Needs a chain that was really sampled: without that test, an unsampled posterior would be
  // reported as one that stopped before converging.
  if (summary.method == ErrorMethod::kPosterior && summary.posterior.sampled && !summary.posterior.converged)
    lines.push_back(Text(Say("report.hint_posterior_cap",
                             {{"steps", IntegerText(summary.posterior.steps)},
                              {"length", FixedText(summary.posterior.lengthInTau, 0, 1)}})));
  // Beta and the reduced chi2 are held against the same limit but tested separately, so both hints
  // can appear. A value equal to the limit gives none, and neither does NaN, as its comparison is
  // false.
  if (summary.beta > kNoiseHintLimit)
    lines.push_back(Text(Say("report.hint_beta", {{"beta", FixedText(summary.beta, 5, 2)}})));
  if (summary.reducedChi2 > kNoiseHintLimit)
    lines.push_back(Text(Say("report.hint_chi2", {{"value", FixedText(summary.reducedChi2, 5, 2)}})));
  return lines;
}
