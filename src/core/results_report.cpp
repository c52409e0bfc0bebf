// The results report: the two tables of the campaign's results and their output.
#include "results_report.h"

#include <cmath>
#include <limits>

#include "error_methods.h"
#include "kern_graf.h"
#include "number_text.h"

namespace {

constexpr const char* kNotDefined = " nicht definiert";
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

std::string Chi2Line(long double reducedChi2) {
  const std::string label = "chi²(reduziert) =";
  if (!Defined(reducedChi2)) return label + kNotDefined;
  return label + FixedText(reducedChi2, 5, 2);
}

}  // namespace

const char* const kContinueLine =
    " weiter mit Tastendruck: \"s\": Abspeichern des Bildes, \"Esc\": erneute Eingabe, "
    "\"Strg-C\": Programmabbruch";

long double DayFraction(long double t0Hours) {
  long double d = t0Hours / 24 + 0.5L;
  if (d > 1) d = d - 1;
  return d;
}

long double ReducedChi2(const DataSet& data, const ParameterVector& means) {
  const long double undefined = std::numeric_limits<long double>::quiet_NaN();
  if (data.pointCount <= 9) return undefined;
  long double sum = 0;
  for (int i = 1; i <= data.pointCount; ++i) {
    if (data.fluxErrors[i] == 0) return undefined;
    const long double r = (data.measuredFluxes[i] - ModelFlux(means, data.times[i])) / data.fluxErrors[i];
    sum += r * r;
  }
  return sum / (data.pointCount - 9);
}

std::vector<std::string> ReportScreenLines(const EvaluationInputs& inputs, const DataSet& data,
                                           const CampaignResults& results) {
  const int n = inputs.variationCount;
  const int used = results.statisticsFitCount;
  std::vector<std::string> lines = {
      " Ergebnisse für " + ShownName(inputs.measurementFileName) + ":",
      "",
      " Anzahl der Zufallsvariationen = " + IntegerText(n, 4),
  };
  if (used > 0 && used < n) lines.push_back(" davon abgeschlossen und ausgewertet = " + IntegerText(used, 4));
  lines.push_back(" Vergrößerung der Fehler um den Faktor " + inputs.errorMagnificationText);
  for (const std::string& line : MethodReportLines(results.noise)) lines.push_back(" " + line);
  lines.push_back("");
  if (used <= 0) {
    lines.push_back(std::string(" ") + kNoResults);
    for (const std::string& line : NoiseHintLines(results.noise)) lines.push_back(" " + line);
    return lines;
  }

  const ParameterVector& mean = results.parameterMeans;
  const ParameterVector& spread = results.parameterSpreads;
  lines.push_back(ValueLine("  t0 =", mean[kT0], 10, 6, "h±", spread[kT0] * 3600, 10, 2, "s"));
  lines.push_back(ValueLine("     =", DayFraction(mean[kT0]), 10, 7, "d±", spread[kT0] / 24, 10, 7, "d"));
  lines.push_back(ValueLine("   v =", mean[kV], 10, 6, " ±", spread[kV], 9, 6, ""));
  lines.push_back(ValueLine("   p =", mean[kP], 10, 6, " ±", spread[kP], 9, 6, ""));
  lines.push_back(ValueLine("  Rp =", mean[kRp], 10, 6, " ±", spread[kRp], 9, 6, ""));
  lines.push_back(ValueLine("  Fs =", mean[kFs], 10, 6, " ±", spread[kFs], 9, 6, ""));
  lines.push_back(ValueLine("  Fp =", mean[kFp], 10, 6, " ±", spread[kFp], 9, 6, ""));
  lines.push_back(ValueLine("  tE =", results.tEMean / 24, 10, 7, "d±", results.tESpread / 24, 10, 7, "d"));
  lines.push_back(ValueLine("     =", results.tEMean * 3600, 10, 1, "s±", results.tESpread * 3600, 10, 1, "s"));
  lines.push_back(ValueLine("  tD =", results.tDMean / 24, 10, 7, "d±", results.tDSpread / 24, 10, 7, "d"));
  lines.push_back(ValueLine("  tD =", results.tDMean * 3600, 10, 1, "s±", results.tDSpread * 3600, 10, 1, "s"));
  lines.push_back(ValueLine("FWHM =", results.fwhmMean / 24, 10, 7, "d±", results.fwhmSpread / 24, 10, 7, "d"));
  lines.push_back(ValueLine("     =", results.fwhmMean * 3600, 10, 2, "s±", results.fwhmSpread * 3600, 10, 2, "s"));
  if (inputs.varySlope) lines.push_back(ValueLine("  m  =", mean[kM], 9, 6, " ±", spread[kM], 9, 6, ""));
  if (inputs.varySlope && inputs.varyQuadratic)
    lines.push_back(ValueLine("  a  =", mean[kA], 9, 6, " ±", spread[kA], 9, 6, ""));
  lines.push_back("");
  lines.push_back(Chi2Line(ReducedChi2(data, mean)));
  for (const std::string& line : NoiseHintLines(results.noise)) lines.push_back(" " + line);
  return lines;
}

std::vector<std::string> ReportFileLines(const EvaluationInputs& inputs, const DataSet& data,
                                         const CampaignResults& results) {
  const int n = inputs.variationCount;
  const int used = results.statisticsFitCount;
  std::vector<std::string> lines = {
      "Fit-Ergebnisse:",
      "Anzahl der Zufallsvariationen = " + IntegerText(n),
  };
  if (used > 0 && used < n) lines.push_back("davon abgeschlossen und ausgewertet = " + IntegerText(used));
  lines.push_back("Vergrößerung der Fehler um den Faktor " + inputs.errorMagnificationText);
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
  lines.push_back(ValueLine("t0 =", mean[kT0], 10, 6, "h±", spread[kT0] * 3600, 10, 2, "s"));
  lines.push_back(ValueLine("   =", DayFraction(mean[kT0]), 10, 7, "d±", spread[kT0] / 24, 10, 7, "d"));
  lines.push_back(ValueLine(" v =", mean[kV], 9, 6, "±", spread[kV], 9, 6, ""));
  lines.push_back(ValueLine(" p =", mean[kP], 9, 6, "±", spread[kP], 9, 6, ""));
  lines.push_back(ValueLine("Rp =", mean[kRp], 9, 6, "±", spread[kRp], 9, 6, ""));
  lines.push_back(ValueLine("Fs =", mean[kFs], 9, 6, "±", spread[kFs], 9, 6, ""));
  lines.push_back(ValueLine("Fp =", mean[kFp], 9, 6, "±", spread[kFp], 9, 6, ""));
  lines.push_back(ValueLine("tE =", results.tEMean / 24, 10, 7, "d±", results.tESpread / 24, 10, 7, "d"));
  lines.push_back(ValueLine("   =", results.tEMean * 3600, 10, 1, "s±", results.tESpread * 3600, 10, 1, "s"));
  lines.push_back(ValueLine("tD =", results.tDMean / 24, 10, 7, "d±", results.tDSpread / 24, 10, 7, "d"));
  lines.push_back(ValueLine("   =", results.tDMean * 3600, 10, 1, "s±", results.tDSpread * 3600, 10, 1, "s"));
  lines.push_back(ValueLine("FWHM =", results.fwhmMean / 24, 10, 7, "d±", results.fwhmSpread / 24, 10, 7, "d"));
  lines.push_back(ValueLine("     =", results.fwhmMean * 3600, 10, 2, "s±", results.fwhmSpread * 3600, 10, 2, "s"));
  if (inputs.varySlope) lines.push_back(ValueLine("m  =", mean[kM], 9, 6, "±", spread[kM], 9, 6, ""));
  if (inputs.varySlope && inputs.varyQuadratic)
    lines.push_back(ValueLine("a  =", mean[kA], 9, 6, "±", spread[kA], 9, 6, ""));
  lines.push_back(Chi2Line(ReducedChi2(data, mean)));
  for (const std::string& line : NoiseHintLines(results.noise)) lines.push_back(line);
  lines.push_back("");
  return lines;
}

void ReportResults(const EvaluationInputs& inputs, const DataSet& data,
                   const CampaignResults& results, TextFileWriter& resultFile) {
  const std::vector<std::string> screen = ReportScreenLines(inputs, data, results);
  const std::vector<std::string> block = ReportFileLines(inputs, data, results);
  MoveTextCursor(0, 2 * Kern().lineHeight);
  for (const std::string& line : screen) WriteLine(line);
  resultFile.WriteLines(block);  // one block: whole or not at all
  resultFile.Close();
  OutTextAt(0, MaxY() - 5, kContinueLine, Colours().LightRed);
}
