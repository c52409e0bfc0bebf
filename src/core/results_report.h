// The results report: means and spreads of the campaign on the screen and as a block in the result
// file, the reduced chi² of the mean model, and the line telling which keys continue.
#pragma once

#include <string>
#include <vector>

#include "inputs_and_data.h"
#include "fit_campaign.h"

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

// The one line that ends the report when the direct fit shows that campaign spreads understate the
// uncertainty: free parameters whose covariance error exceeds kUnderstatedFactor times their spread
// (with at least two fits in the statistics), and the most strongly correlated pair of free
// parameters beyond kStrongCorrelation, with the one of the pair to hold (the one with the larger
// error relative to its value, which the data fix the least). Empty when there is no such finding
// or no successful direct fit.
std::string WeakDeterminationLine(const EvaluationInputs& inputs, const CampaignResults& results,
                                  const DirectFitResult& direct);

// The screen lines and the result file block, in UTF-8. A value that is not defined prints as
// "nicht definiert"; without any completed fit both say so instead of giving numbers. A parameter
// the user held prints its value and " (fest)" instead of a spread. With a direct fit, its
// weak-determination hint (if any) is the last screen line and the block's line before its empty
// one.
std::vector<std::string> ReportScreenLines(const EvaluationInputs& inputs, const DataSet& data,
                                           const CampaignResults& results,
                                           const DirectFitResult* direct = nullptr);
std::vector<std::string> ReportFileLines(const EvaluationInputs& inputs, const DataSet& data,
                                         const CampaignResults& results,
                                         const DirectFitResult* direct = nullptr);
