// The results report as rows: what the report says about a finished campaign, built once. The
// screen and the result file lay these rows out each in their own way (report_layout.h, above the
// core, which has the words); the numbers, their units and which rows there are come from here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "error_method_types.h"
#include "fit_campaign.h"
#include "inputs_and_data.h"

// Time of day of t0 (hours UT) as a fraction of a day counted from noon, in (0, 1].
long double DayFraction(long double t0Hours);

// chi² of the measured fluxes against the model of `means`, divided by point count - 9; NaN when
// that is not defined (9 points or fewer, a zero flux error).
long double ReducedChi2(const DataSet& data, const ParameterVector& means,
                        const ModelOptions& model = {});

// Thresholds of the weak-determination hint: a covariance error of the direct fit above this many
// campaign spreads, a correlation of two free parameters beyond this in magnitude.
constexpr long double kUnderstatedFactor = 3;
constexpr long double kStrongCorrelation = 0.99L;
// The reduced chi² of the direct fit outside which a file's error column cannot hold the errors of
// its fluxes (they would be 4.5 times too large or too small).
constexpr long double kErrorColumnChi2Low = 0.05L, kErrorColumnChi2High = 20;

// What the direct fit shows about campaign spreads that understate the uncertainty: the free
// parameters whose covariance error exceeds kUnderstatedFactor times their spread (with at least
// two fits in the statistics) and those of the most strongly correlated pair of free parameters
// beyond kStrongCorrelation (first < second), with the one of the pair to hold (the one with the
// larger error relative to its value, which the data fix the least). Nothing without a successful
// direct fit or without such a finding.
struct WeakDetermination {
  std::vector<int> named;  // parameter indices, ascending
  int first = 0, second = 0, hold = 0;  // 0: no strongly correlated pair
  long double correlation = 0;
};
std::optional<WeakDetermination> FindWeakDetermination(const EvaluationInputs& inputs,
                                                       const CampaignResults& results,
                                                       const DirectFitResult& direct);

// The quantities of the report's parameter block, in the order the report gives them.
enum class ReportQuantity {
  kT0Hours,      // t0 in hours, spread in seconds
  kT0Day,        // t0 as a fraction of the day (DayFraction), spread in days
  kT0Input,      // t0 in the file's own time system (with its spread there; decimals and label in the row)
  kV, kP, kRp, kFs, kFp,
  kTEDays, kTESeconds, kTDDays, kTDSeconds, kFwhmDays, kFwhmSeconds,
  kM, kA,
};

// One row: the value and spread in the row's unit (NaN: not defined), whether the user held it.
struct ReportRow {
  ReportQuantity quantity;
  long double value = 0, spread = 0;
  bool held = false;
  int decimals = 0;    // kT0Input: days to 1e-8, minutes to 1e-5, seconds to 1e-3
  std::string label;   // kT0Input: the time system's label (TimeSystemLabel)
};

struct ResultsReport {
  std::string fileName;
  int fitCount = 0;   // the fits the campaign set out to run
  int usedCount = 0;  // the fits the statistics ran over
  std::string factorText;
  // The model's options, as given (empty texts: not given).
  std::string exposureText, exposureUnit;
  int supersample = 1;
  bool supersampleChosen = false;  // from the ingress duration below (NaN: not determinable)
  long double ingressDuration = 0;
  bool limbDarkened = false;
  long double u1 = 0, u2 = 0;
  MeasurementSource source;
  NoiseSummary noise;
  // Empty when no fit completed: the report says so instead of giving numbers.
  std::vector<ReportRow> rows;
  long double reducedChi2 = 0;
  std::optional<WeakDetermination> weak;  // only with a direct fit given
  // A file of columns whose error column the direct fit's reduced chi² (outside kErrorColumnChi2Low
  // .. kErrorColumnChi2High) shows to be no errors: that column (MeasurementSource::errorColumn)
  // and the reduced chi²; empty otherwise.
  std::string errorColumnDoubted;
  long double directReducedChi2 = 0;
};

// The report of a finished campaign whose statistics are computed.
ResultsReport BuildReport(const EvaluationInputs& inputs, const DataSet& data, const CampaignResults& results,
                          const DirectFitResult* direct = nullptr);
