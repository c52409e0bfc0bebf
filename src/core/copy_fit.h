// The fit of one copy of the data (the copies of ar and permutation), iterated to the copy's own
// minimum with the stopping test described at kCopyChi2Tolerance (fit_campaign.h).
#pragma once

#include <cstdint>
#include <optional>

#include "core_message.h"
#include "fit_campaign.h"

struct CopyFitOutcome {
  bool failed = false;
  bool ok = true;  // the ok flag of the fit's last MRQMIN call
  long double chi2 = 0;
  // Why it failed, as the campaign names a failed fit; none when the fitter's own check (a
  // singular matrix) ended it.
  std::optional<CoreMessage> reason;
};

// Fit k of the copy values[1..pointCount] from inputs.startValues with the free parameters of
// `inputs`; `work` is the caller's, reused from fit to fit, and holds the fitted state afterwards
// (without a message sink: the fitter's lines of a copy are not passed on).
CopyFitOutcome FitCopy(const EvaluationInputs& inputs, const DataSet& data, const long double* values,
                       std::int32_t k, FitWork& work);
