// The fit campaign exactly as first written: one fit after another on the calling thread, every
// step through the literal fitter. The yardstick the fast, parallel campaign must match bit for bit.
#pragma once

#include <string>

#include "fit_campaign.h"

namespace reference {

// What the literal campaign saw on its way, for tests that must know a case was really covered.
struct CampaignTrace {
  int firstTestStops = 0;  // fits ended by the comparison with the previous fit's chi²
  int steps = 0;           // iterating MRQMIN calls
};

bool RunFitCampaign(const EvaluationInputs& inputs, DataSet& data, RandomSource& random,
                    const EvaluationOutput& output, const std::string& chi2LogFileName,
                    CampaignResults& results, CampaignTrace* trace = nullptr);

}  // namespace reference
