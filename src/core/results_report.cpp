// The results report as rows: the numbers of a finished campaign in the units the report gives.
#include "results_report.h"

#include <array>
#include <cmath>
#include <limits>

#include "measurement_reader.h"
#include "time_system.h"

namespace {

// NaN stands for a figure that is not defined. Comparisons with it are false, and JsonNumber
// writes it as null.
constexpr long double kUndefined = std::numeric_limits<long double>::quiet_NaN();

// t0 in the file's own time system, when that is not hours, with its spread in that system's unit;
// without a spread days to 1e-8 (about 1 ms), minutes to 1e-5, seconds to 1e-3.
void AddInputT0Row(std::vector<ReportRow>& rows, const MeasurementSource& source, long double t0Hours,
                   long double spreadHours, bool held) {
  const TimeSystem system = source.timeSystem;
  if (system == TimeSystem::kHours) return;
  ReportRow row{ReportQuantity::kT0Input, TimeOfHours(system, t0Hours, source.dayStart),
                SpanOfHours(system, spreadHours), held};
  row.decimals = IsDayBased(system) ? 8 : system == TimeSystem::kMinutes ? 5 : 3;
  row.label = TimeSystemLabel(system);
  rows.push_back(row);
}

}  // namespace

// Hours are turned into a fraction of a day shifted by half a day: 6 h gives 0.75, and 18 h gives
// 1.25, which is brought back to 0.25. At most one day is taken off, so results lie between 0 and
// 1 for t0 from -12 to 36.
long double DayFraction(long double t0Hours) {
  long double d = t0Hours / 24 + 0.5L;
  if (d > 1) d = d - 1;
  return d;
}

long double ReducedChi2(const DataSet& data, const ParameterVector& means,
                        const ModelOptions& model) {
  // The divisor below must be positive, so 10 points are the least that give a figure. With 109
  // points and a sum of 150 the result is 1.5.
  if (data.pointCount <= 9) return kUndefined;
  long double sum = 0;
  for (int i = 1; i <= data.pointCount; ++i) {
    // One zero error makes the whole figure undefined instead of dividing by it.
    if (data.fluxErrors[i] == 0) return kUndefined;
    const long double r = (data.measuredFluxes[i] - OptionsModelFlux(model, means, data.times[i])) / data.fluxErrors[i];
    sum += r * r;
  }
  return sum / (data.pointCount - 9);
}

// Two tests mark parameters in `named`: a direct-fit error far above the campaign's spread, and
// membership in the most strongly correlated pair. Either one is enough for a result; first,
// second and hold are set only by the pair.
std::optional<WeakDetermination> FindWeakDetermination(const EvaluationInputs& inputs,
                                                       const CampaignResults& results,
                                                       const DirectFitResult& direct) {
  if (!direct.Ok()) return std::nullopt;
  // Flags by index, not a list, so that a parameter caught by both tests is named once and the
  // names come out in parameter order.
  std::array<bool, kParameterCount + 1> named{};
  for (int j = 1; j <= kParameterCount; ++j) {
    // A spread needs at least two fits to mean anything, and a parameter that is not free has none
    // of its own.
    if (!ParameterFree(inputs, j) || results.statisticsFitCount < 2) continue;
    if (direct.errors[j] > kUnderstatedFactor * results.parameterSpreads[j]) named[j] = true;
  }
  WeakDetermination weak;
  // Starting at the threshold means that only a pair beyond it can win. The strict comparison
  // keeps the earlier pair on a tie.
  long double strongest = kStrongCorrelation;
  for (int i = 1; i <= kParameterCount; ++i) {
    for (int j = i + 1; j <= kParameterCount; ++j) {
      if (!ParameterFree(inputs, i) || !ParameterFree(inputs, j)) continue;
      // Strength is compared without the sign; the signed value is stored for the winning pair
      // below.
      const long double r = std::fabs(direct.correlation[i][j]);
      if (r > strongest) {
        strongest = r;
        weak.first = i;
        weak.second = j;
      }
    }
  }
  // Index 0 is no parameter, so it serves as the mark for no pair found.
  if (weak.first != 0) {
    named[weak.first] = named[weak.second] = true;
    weak.correlation = direct.correlation[weak.first][weak.second];
    // The one of the pair that the data fix the least: the larger error relative to the value.
    auto relative = [&](int j) {
      const long double value = std::fabs(direct.parameters[j]);
      // A value of 0 has no relative error and counts as the least determined. For example, 0.5 on
      // 10 gives 0.05 and 0.02 on 0.1 gives 0.2, so the second is suggested for holding; on a tie
      // the first is.
      return value > 0 ? direct.errors[j] / value : std::numeric_limits<long double>::infinity();
    };
    weak.hold = relative(weak.first) >= relative(weak.second) ? weak.first : weak.second;
  }
  for (int j = 1; j <= kParameterCount; ++j)
    if (named[j]) weak.named.push_back(j);
  if (weak.named.empty()) return std::nullopt;
  return weak;
}

ResultsReport BuildReport(const EvaluationInputs& inputs, const DataSet& data, const CampaignResults& results,
                          const DirectFitResult* direct) {
  ResultsReport report;
  report.fileName = inputs.measurementFileName;
  report.fitCount = inputs.variationCount;
  report.usedCount = results.statisticsFitCount;
  report.factorText = inputs.errorMagnificationText;
  if (!inputs.exposureText.empty()) {
    report.exposureText = inputs.exposureText;
    // Given with its unit: also in the file's unit, as every other time of the report.
    if (inputs.exposureHasUnit)
      report.exposureText += " = " + ShortNumberText(SpanOfHours(data.source.timeSystem, inputs.exposureHours));
    report.exposureUnit = SpanUnit(data.source.timeSystem);
    report.supersample = inputs.model.supersample;
    report.supersampleChosen = !inputs.supersampleGiven;
    // An infinite duration is reduced to NaN, so readers have one mark for undefined to test.
    report.ingressDuration = std::isfinite(inputs.ingressDuration) ? inputs.ingressDuration : kUndefined;
  }
  report.limbDarkened = !inputs.limbDarkeningText.empty();
  report.u1 = inputs.model.u1;
  report.u2 = inputs.model.u2;
  report.source = data.source;
  report.noise = results.noise;
  // The error column is judged only when the errors really came from a column and the direct fit
  // is usable.
  if (direct != nullptr && direct->Ok() && !data.source.errorsFromScatter && !data.source.errorColumn.empty()) {
    int free = 0;
    for (int j = 1; j <= kParameterCount; ++j) free += ParameterFree(inputs, j) ? 1 : 0;
    // More points than free parameters keep the divisor positive. With 100 points, 5 free and a
    // chi2 of 190 the reduced value is 2.
    if (data.pointCount > free) {
      const long double reduced = direct->chi2 / (data.pointCount - free);
      if (reduced < kErrorColumnChi2Low || reduced > kErrorColumnChi2High) {
        report.errorColumnDoubted = data.source.errorColumn;
        report.directReducedChi2 = reduced;
      }
    }
  }
  // Without used fits the means are not meaningful, so the report ends here with its head filled
  // and no rows.
  if (results.statisticsFitCount <= 0) return report;

  const ParameterVector& mean = results.parameterMeans;
  const ParameterVector& spread = results.parameterSpreads;
  const auto& held = inputs.held;
  std::vector<ReportRow>& rows = report.rows;
  // The value is in hours but its spread in seconds: 0.001 h becomes 3.6.
  rows.push_back({ReportQuantity::kT0Hours, mean[kT0], spread[kT0] * 3600, held[kT0]});
  rows.push_back({ReportQuantity::kT0Day, DayFraction(mean[kT0]), spread[kT0] / 24, held[kT0]});
  AddInputT0Row(rows, data.source, mean[kT0], spread[kT0], held[kT0]);
  const std::pair<ReportQuantity, int> parameters[] = {{ReportQuantity::kV, kV},   {ReportQuantity::kP, kP},
                                                       {ReportQuantity::kRp, kRp}, {ReportQuantity::kFs, kFs},
                                                       {ReportQuantity::kFp, kFp}};
  for (const auto& [quantity, j] : parameters) rows.push_back({quantity, mean[j], spread[j], held[j]});
  // Durations are kept in hours and given twice: 0.12 h is 0.005 days and 432 s.
  rows.push_back({ReportQuantity::kTEDays, results.tEMean / 24, results.tESpread / 24});
  rows.push_back({ReportQuantity::kTESeconds, results.tEMean * 3600, results.tESpread * 3600});
  rows.push_back({ReportQuantity::kTDDays, results.tDMean / 24, results.tDSpread / 24});
  rows.push_back({ReportQuantity::kTDSeconds, results.tDMean * 3600, results.tDSpread * 3600});
  rows.push_back({ReportQuantity::kFwhmDays, results.fwhmMean / 24, results.fwhmSpread / 24});
  rows.push_back({ReportQuantity::kFwhmSeconds, results.fwhmMean * 3600, results.fwhmSpread * 3600});
  if (inputs.varySlope) rows.push_back({ReportQuantity::kM, mean[kM], spread[kM], held[kM]});
  // The quadratic term is reported only together with the slope, even if varyQuadratic is set
  // alone.
  if (inputs.varySlope && inputs.varyQuadratic) rows.push_back({ReportQuantity::kA, mean[kA], spread[kA], held[kA]});
  report.reducedChi2 = ReducedChi2(data, mean, inputs.model);
  if (direct != nullptr) report.weak = FindWeakDetermination(inputs, results, *direct);
  return report;
}
