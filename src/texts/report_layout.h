// The results report laid out: the rows of results_report.h as the screen's lines and as the result
// file's block, each renderer with its own table of labels and field widths for the same rows. In
// UTF-8. A value that is not defined prints as "nicht definiert"; without any completed fit both
// say so instead of giving numbers. A parameter the user held prints its value and " (fest)"
// instead of a spread. With a direct fit, its weak-determination hint (if any) is the last screen
// line and the block's line before its empty one.
#pragma once

#include <string>
#include <vector>

#include "error_method_types.h"
#include "fit_campaign.h"
#include "inputs_and_data.h"
#include "results_report.h"

std::vector<std::string> ScreenLines(const ResultsReport& report);
std::vector<std::string> FileLines(const ResultsReport& report);

// BuildReport, then the renderer.
std::vector<std::string> ReportScreenLines(const EvaluationInputs& inputs, const DataSet& data,
                                           const CampaignResults& results,
                                           const DirectFitResult* direct = nullptr);
std::vector<std::string> ReportFileLines(const EvaluationInputs& inputs, const DataSet& data,
                                         const CampaignResults& results,
                                         const DirectFitResult* direct = nullptr);

// The hint line of a weak determination (singular and plural from the catalogue); "" when the
// direct fit shows none.
std::string WeakDeterminationLine(const WeakDetermination& weak);
std::string WeakDeterminationLine(const EvaluationInputs& inputs, const CampaignResults& results,
                                  const DirectFitResult& direct);

// The report's lines on the method and the noise, without indentation: the method when it is not mc
// and the scale factor when used (after the factor line), the hints (at the end).
std::vector<std::string> MethodReportLines(const NoiseSummary& summary);
// The posterior's lines (in MethodReportLines): the method line with the chain's figures (walkers,
// steps, length in autocorrelation times, the tau of every sampled entry, the smallest effective
// sample size, the acceptance fraction, the draws), the noise parameters' medians and 16/84 % points,
// the user's priors as given.
std::vector<std::string> PosteriorReportLines(const NoiseSummary& summary);
// The coverage audit's line (after the method's lines): per free parameter and defined duration the
// share of copies whose 16-84 % range holds the best fit's value, with its binomial error.
std::vector<std::string> AuditReportLines(const NoiseSummary& summary);
std::vector<std::string> NoiseHintLines(const NoiseSummary& summary);
