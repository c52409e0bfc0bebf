// The screen of a finished evaluation: the cleared screen, the report's screen lines, the continue
// line and the plot; the report's block appended to the result file in between, as the program has
// always written it. The font the report is drawn in is selected when an evaluation begins.
#pragma once

#include <string>

#include <vector>

#include "fit_campaign.h"
#include "inputs_and_data.h"
#include "text_file.h"

// The line at the bottom of the screen, in the program's language.
std::string ContinueLine();

// The report's font (12-point Courier), selected when an evaluation has begun.
void SelectReportFont();

// Writes the screen lines from two line heights below the top, appends the block to the result
// file, closes it and draws the continue line in light red 5 pixels above the bottom.
// `extra` (an event kind's lines, say) follows the report's lines on the screen and in the block,
// before the block's empty last line.
void ReportResults(const EvaluationInputs& inputs, const DataSet& data,
                   const CampaignResults& results, TextFileWriter& resultFile,
                   const DirectFitResult* direct = nullptr, const std::vector<std::string>& extra = {});

// What follows a finished campaign whose statistics are computed: the cleared screen with the
// report (ReportResults) and the plot of the start and optimised models.
void PresentEvaluation(const EvaluationInputs& inputs, const DataSet& data,
                       const CampaignResults& results, TextFileWriter& resultFile,
                       const DirectFitResult* direct = nullptr, const std::vector<std::string>& extra = {});
