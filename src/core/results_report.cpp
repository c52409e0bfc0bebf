// The results report: the two tables of the campaign's results and their output.
#include "results_report.h"

#include <array>
#include <cmath>
#include <limits>

#include "error_methods.h"
#include "measurement_reader.h"
#include "number_text.h"
#include "parameter_names.h"
#include "time_system.h"

namespace {

constexpr const char* kNotDefined = " nicht definiert";
constexpr const char* kHeldMarker = " (fest)";
constexpr const char* kNoResults = "Kein Fit wurde abgeschlossen, es gibt keine Ergebnisse.";

bool Defined(long double x) { return std::isfinite(x); }

// label + F(a, wa, da) + middle + F(b, wb, db) + tail, or label + " nicht definiert" when either
// number is not defined.
std::string ValueLine(const std::string& label, long double a, int wa, int da,
                      const std::string& middle, long double b, int wb, int db,
                      const std::string& tail) {
  if (!Defined(a) || !Defined(b)) return label + kNotDefined;
  return label + FixedText(a, wa, da) + middle + FixedText(b, wb, db) + tail;
}

// A parameter held at its start value has no spread: label + F(a, wa, da) + unit + " (fest)".
std::string HeldLine(const std::string& label, long double a, int wa, int da, const std::string& unit) {
  if (!Defined(a)) return label + kNotDefined;
  return label + FixedText(a, wa, da) + unit + kHeldMarker;
}

std::string Chi2Line(long double reducedChi2) {
  const std::string label = "chi²(reduziert) =";
  if (!Defined(reducedChi2)) return label + kNotDefined;
  return label + FixedText(reducedChi2, 5, 2);
}

// The lines naming the model's options, when any is given; short, as the screen's report column
// beside the plot is narrow.
std::vector<std::string> ModelOptionLines(const EvaluationInputs& inputs, const MeasurementSource& source) {
  std::vector<std::string> lines;
  if (!inputs.exposureText.empty()) {
    lines.push_back("Belichtungszeit = " + inputs.exposureText + " " + SpanUnit(source.timeSystem));
    lines.push_back("Modell gemittelt über " + IntegerText(inputs.model.supersample) + " Zeitpunkte");
    if (!inputs.supersampleGiven) {
      lines.push_back(std::isfinite(inputs.ingressDuration)
                          ? "(aus der Eintrittsdauer " + FixedText(inputs.ingressDuration, 0, 6) + " h)"
                          : "(Eintrittsdauer nicht bestimmbar)");
    }
  }
  if (!inputs.limbDarkeningText.empty()) {
    lines.push_back("Randverdunkelung (bedeckter Körper):");
    lines.push_back("u1 = " + FixedText(inputs.model.u1, 0, 6) + ", u2 = " + FixedText(inputs.model.u2, 0, 6));
  }
  return lines;
}

// How the file's times and errors were taken, when not as hours with an error column.
void AddSourceLines(std::vector<std::string>& lines, const MeasurementSource& source, const char* indent) {
  std::string time = TimeSystemLine(source);
  if (!time.empty()) lines.push_back(indent + time);
  if (source.errorsFromScatter)
    lines.push_back(indent + std::string("Flussfehler aus der Streuung (rms der Residuen des direkten "
                                         "Fits): sigma = ") + ShortNumberText(source.scatterSigma));
}

// t0 in the file's own time system, when that is not hours: days to 1e-8 (about 1 ms).
void AddInputT0Line(std::vector<std::string>& lines, const MeasurementSource& source,
                    const std::string& label, long double t0Hours) {
  const TimeSystem system = source.timeSystem;
  if (system == TimeSystem::kHours) return;
  const int decimals = IsDayBased(system) ? 8 : system == TimeSystem::kMinutes ? 5 : 3;
  const long double t0 = TimeOfHours(system, t0Hours, source.dayStart);
  if (!Defined(t0)) {
    lines.push_back(label + kNotDefined);
    return;
  }
  lines.push_back(label + " " + FixedText(t0, 1, decimals) + " " + TimeSystemLabel(system));
}

}  // namespace

long double DayFraction(long double t0Hours) {
  long double d = t0Hours / 24 + 0.5L;
  if (d > 1) d = d - 1;
  return d;
}

long double ReducedChi2(const DataSet& data, const ParameterVector& means,
                        const ModelOptions& model) {
  const long double undefined = std::numeric_limits<long double>::quiet_NaN();
  if (data.pointCount <= 9) return undefined;
  long double sum = 0;
  for (int i = 1; i <= data.pointCount; ++i) {
    if (data.fluxErrors[i] == 0) return undefined;
    const long double r = (data.measuredFluxes[i] - OptionsModelFlux(model, means, data.times[i])) / data.fluxErrors[i];
    sum += r * r;
  }
  return sum / (data.pointCount - 9);
}

std::string WeakDeterminationLine(const EvaluationInputs& inputs, const CampaignResults& results,
                                  const DirectFitResult& direct) {
  const auto& kNames = kParameterNames;
  if (!direct.Ok()) return "";
  std::array<bool, kParameterCount + 1> named{};
  for (int j = 1; j <= kParameterCount; ++j) {
    if (!ParameterFree(inputs, j) || results.statisticsFitCount < 2) continue;
    if (direct.errors[j] > kUnderstatedFactor * results.parameterSpreads[j]) named[j] = true;
  }
  int first = 0, second = 0;
  long double strongest = kStrongCorrelation;
  for (int i = 1; i <= kParameterCount; ++i) {
    for (int j = i + 1; j <= kParameterCount; ++j) {
      if (!ParameterFree(inputs, i) || !ParameterFree(inputs, j)) continue;
      const long double r = std::fabs(direct.correlation[i][j]);
      if (r > strongest) {
        strongest = r;
        first = i;
        second = j;
      }
    }
  }
  if (first != 0) named[first] = named[second] = true;
  std::vector<int> list;
  for (int j = 1; j <= kParameterCount; ++j)
    if (named[j]) list.push_back(j);
  if (list.empty()) return "";

  std::string line = list.size() > 1 ? "Hinweis: die Streuungen von " : "Hinweis: die Streuung von ";
  for (std::size_t k = 0; k < list.size(); ++k)
    line += std::string(k == 0 ? "" : k + 1 == list.size() ? " und " : ", ") + kNames[list[k]];
  line += list.size() > 1 ? " unterschätzen die Unsicherheit" : " unterschätzt die Unsicherheit";
  if (first == 0) return line + " (Fehler des direkten Fits über 3 × Streuung).";
  // The one of the pair that the data fix the least: the larger error relative to the value.
  auto relative = [&](int j) {
    const long double value = std::fabs(direct.parameters[j]);
    return value > 0 ? direct.errors[j] / value : std::numeric_limits<long double>::infinity();
  };
  const int hold = relative(first) >= relative(second) ? first : second;
  return line + "; " + kNames[first] + " und " + kNames[second] + " korrelieren zu " +
         FixedText(direct.correlation[first][second], 6, 4) + ": " + kNames[hold] + " festhalten.";
}

std::vector<std::string> ReportScreenLines(const EvaluationInputs& inputs, const DataSet& data,
                                           const CampaignResults& results,
                                           const DirectFitResult* direct) {
  const int n = inputs.variationCount;
  const int used = results.statisticsFitCount;
  std::vector<std::string> lines = {
      " Ergebnisse für " + ShownName(inputs.measurementFileName) + ":",
      "",
      " Anzahl der Zufallsvariationen = " + IntegerText(n, 4),
  };
  if (used > 0 && used < n) lines.push_back(" davon abgeschlossen und ausgewertet = " + IntegerText(used, 4));
  lines.push_back(" Vergrößerung der Fehler um den Faktor " + inputs.errorMagnificationText);
  for (const std::string& line : ModelOptionLines(inputs, data.source)) lines.push_back(" " + line);
  AddSourceLines(lines, data.source, " ");
  for (const std::string& line : MethodReportLines(results.noise)) lines.push_back(" " + line);
  lines.push_back("");
  if (used <= 0) {
    lines.push_back(std::string(" ") + kNoResults);
    for (const std::string& line : NoiseHintLines(results.noise)) lines.push_back(" " + line);
    return lines;
  }

  const ParameterVector& mean = results.parameterMeans;
  const ParameterVector& spread = results.parameterSpreads;
  const auto& held = inputs.held;
  if (held[kT0]) {
    lines.push_back(HeldLine("  t0 =", mean[kT0], 10, 6, "h"));
    lines.push_back(HeldLine("     =", DayFraction(mean[kT0]), 10, 7, "d"));
  } else {
    lines.push_back(ValueLine("  t0 =", mean[kT0], 10, 6, "h±", spread[kT0] * 3600, 10, 2, "s"));
    lines.push_back(ValueLine("     =", DayFraction(mean[kT0]), 10, 7, "d±", spread[kT0] / 24, 10, 7, "d"));
  }
  AddInputT0Line(lines, data.source, "     =", mean[kT0]);
  const struct {
    int index;
    const char* label;
  } values[] = {{kV, "   v ="}, {kP, "   p ="}, {kRp, "  Rp ="}, {kFs, "  Fs ="}, {kFp, "  Fp ="}};
  for (const auto& v : values)
    lines.push_back(held[v.index] ? HeldLine(v.label, mean[v.index], 10, 6, "")
                                  : ValueLine(v.label, mean[v.index], 10, 6, " ±", spread[v.index], 9, 6, ""));
  lines.push_back(ValueLine("  tE =", results.tEMean / 24, 10, 7, "d±", results.tESpread / 24, 10, 7, "d"));
  lines.push_back(ValueLine("     =", results.tEMean * 3600, 10, 1, "s±", results.tESpread * 3600, 10, 1, "s"));
  lines.push_back(ValueLine("  tD =", results.tDMean / 24, 10, 7, "d±", results.tDSpread / 24, 10, 7, "d"));
  lines.push_back(ValueLine("  tD =", results.tDMean * 3600, 10, 1, "s±", results.tDSpread * 3600, 10, 1, "s"));
  lines.push_back(ValueLine("FWHM =", results.fwhmMean / 24, 10, 7, "d±", results.fwhmSpread / 24, 10, 7, "d"));
  lines.push_back(ValueLine("     =", results.fwhmMean * 3600, 10, 2, "s±", results.fwhmSpread * 3600, 10, 2, "s"));
  if (inputs.varySlope)
    lines.push_back(held[kM] ? HeldLine("  m  =", mean[kM], 9, 6, "")
                             : ValueLine("  m  =", mean[kM], 9, 6, " ±", spread[kM], 9, 6, ""));
  if (inputs.varySlope && inputs.varyQuadratic)
    lines.push_back(held[kA] ? HeldLine("  a  =", mean[kA], 9, 6, "")
                             : ValueLine("  a  =", mean[kA], 9, 6, " ±", spread[kA], 9, 6, ""));
  lines.push_back("");
  lines.push_back(Chi2Line(ReducedChi2(data, mean, inputs.model)));
  for (const std::string& line : NoiseHintLines(results.noise)) lines.push_back(" " + line);
  if (direct != nullptr) {
    const std::string hint = WeakDeterminationLine(inputs, results, *direct);
    if (!hint.empty()) lines.push_back(hint);
  }
  return lines;
}

std::vector<std::string> ReportFileLines(const EvaluationInputs& inputs, const DataSet& data,
                                         const CampaignResults& results,
                                         const DirectFitResult* direct) {
  const int n = inputs.variationCount;
  const int used = results.statisticsFitCount;
  std::vector<std::string> lines = {
      "Fit-Ergebnisse:",
      "Anzahl der Zufallsvariationen = " + IntegerText(n),
  };
  if (used > 0 && used < n) lines.push_back("davon abgeschlossen und ausgewertet = " + IntegerText(used));
  lines.push_back("Vergrößerung der Fehler um den Faktor " + inputs.errorMagnificationText);
  for (const std::string& line : ModelOptionLines(inputs, data.source)) lines.push_back(line);
  AddSourceLines(lines, data.source, "");
  for (const std::string& line : MethodReportLines(results.noise)) lines.push_back(line);
  lines.push_back("");
  if (used <= 0) {
    lines.push_back(kNoResults);
    for (const std::string& line : NoiseHintLines(results.noise)) lines.push_back(line);
    lines.push_back("");
    return lines;
  }

  const ParameterVector& mean = results.parameterMeans;
  const ParameterVector& spread = results.parameterSpreads;
  lines.push_back("Modellparameter:");
  const auto& held = inputs.held;
  if (held[kT0]) {
    lines.push_back(HeldLine("t0 =", mean[kT0], 10, 6, "h"));
    lines.push_back(HeldLine("   =", DayFraction(mean[kT0]), 10, 7, "d"));
  } else {
    lines.push_back(ValueLine("t0 =", mean[kT0], 10, 6, "h±", spread[kT0] * 3600, 10, 2, "s"));
    lines.push_back(ValueLine("   =", DayFraction(mean[kT0]), 10, 7, "d±", spread[kT0] / 24, 10, 7, "d"));
  }
  AddInputT0Line(lines, data.source, "   =", mean[kT0]);
  const struct {
    int index;
    const char* label;
  } values[] = {{kV, " v ="}, {kP, " p ="}, {kRp, "Rp ="}, {kFs, "Fs ="}, {kFp, "Fp ="}};
  for (const auto& v : values)
    lines.push_back(held[v.index] ? HeldLine(v.label, mean[v.index], 9, 6, "")
                                  : ValueLine(v.label, mean[v.index], 9, 6, "±", spread[v.index], 9, 6, ""));
  lines.push_back(ValueLine("tE =", results.tEMean / 24, 10, 7, "d±", results.tESpread / 24, 10, 7, "d"));
  lines.push_back(ValueLine("   =", results.tEMean * 3600, 10, 1, "s±", results.tESpread * 3600, 10, 1, "s"));
  lines.push_back(ValueLine("tD =", results.tDMean / 24, 10, 7, "d±", results.tDSpread / 24, 10, 7, "d"));
  lines.push_back(ValueLine("   =", results.tDMean * 3600, 10, 1, "s±", results.tDSpread * 3600, 10, 1, "s"));
  lines.push_back(ValueLine("FWHM =", results.fwhmMean / 24, 10, 7, "d±", results.fwhmSpread / 24, 10, 7, "d"));
  lines.push_back(ValueLine("     =", results.fwhmMean * 3600, 10, 2, "s±", results.fwhmSpread * 3600, 10, 2, "s"));
  if (inputs.varySlope)
    lines.push_back(held[kM] ? HeldLine("m  =", mean[kM], 9, 6, "")
                             : ValueLine("m  =", mean[kM], 9, 6, "±", spread[kM], 9, 6, ""));
  if (inputs.varySlope && inputs.varyQuadratic)
    lines.push_back(held[kA] ? HeldLine("a  =", mean[kA], 9, 6, "")
                             : ValueLine("a  =", mean[kA], 9, 6, "±", spread[kA], 9, 6, ""));
  lines.push_back(Chi2Line(ReducedChi2(data, mean, inputs.model)));
  for (const std::string& line : NoiseHintLines(results.noise)) lines.push_back(line);
  if (direct != nullptr) {
    const std::string hint = WeakDeterminationLine(inputs, results, *direct);
    if (!hint.empty()) lines.push_back(hint);
  }
  lines.push_back("");
  return lines;
}
