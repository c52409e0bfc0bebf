// The results for programs: one evaluation as a JSON object and the per-fit results as CSV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "evaluation.h"
#include "evaluation_core.h"
#include "fit_campaign.h"

// Per-fit results as CSV: the header, then one line per completed fit.
std::string FitsCsv(const CampaignResults& results);

// The JSON object of one evaluation, on one line without its line end.
std::string EvaluationJson(const EvaluationInputs& inputs, std::uint64_t seed, const DataSet& data,
                           const CampaignResults& results, const std::vector<std::string>& failure,
                           const DirectFitResult& direct);
