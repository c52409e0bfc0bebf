// The results report: means and spreads of the campaign on the screen and as a block in the result
// file, the reduced chi² of the mean model, and the line telling which keys continue.
#pragma once

#include <string>
#include <vector>

#include "inputs_and_data.h"
#include "fit_campaign.h"
#include "text_file.h"

// Time of day of t0 (hours UT) as a fraction of a day counted from noon, in (0, 1].
long double DayFraction(long double t0Hours);

// chi² of the measured fluxes against the model of `means`, divided by point count - 9; NaN when
// that is not defined (9 points or fewer, a zero flux error).
long double ReducedChi2(const DataSet& data, const ParameterVector& means,
                        const ModelOptions& model = {});

// The screen lines and the result file block, in UTF-8. A value that is not defined prints as
// "nicht definiert"; without any completed fit both say so instead of giving numbers.
std::vector<std::string> ReportScreenLines(const EvaluationInputs& inputs, const DataSet& data,
                                           const CampaignResults& results);
std::vector<std::string> ReportFileLines(const EvaluationInputs& inputs, const DataSet& data,
                                         const CampaignResults& results);

// The line at the bottom of the screen.
extern const char* const kContinueLine;

// Writes the screen lines from two line heights below the top, appends the block to the result
// file, closes it and draws the continue line in light red 5 pixels above the bottom.
void ReportResults(const EvaluationInputs& inputs, const DataSet& data,
                   const CampaignResults& results, TextFileWriter& resultFile);
