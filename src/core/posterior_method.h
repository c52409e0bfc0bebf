// The error method posterior inside an evaluation: after the direct fit, the ensemble sampler on the
// light curve's posterior (posterior_sampling.h) with the request's noise model and priors, and its
// draws in the places the campaign's fits take, so that the report, the JSON, the fits file, the
// figures and the kinds' quantities read them as they read fits: the statistics are those of up to
// kDataCapacity draws spread evenly over the thinned chain; results.noise.posterior has the chain's
// figures and every draw.
//
// And the coverage audit (--audit K) of any method: K copies of the best fit (the direct fit) plus
// noise drawn from the fitted noise model, each evaluated like the measurements, counting the copies
// whose 16-84 % range holds the best fit's value. The noise models: mc and permutation white noise of
// the flux errors; ar its AR model times the errors; posterior the white part s sigma_i plus the OU
// component (A, tau) at the posterior's medians. Copy k draws from a Mersenne twister seeded with
// seed + k (k = 1..K) and is evaluated with that seed; the copies run one after another, each on the
// request's threads.
#pragma once

#include <cstdint>

#include "evaluation.h"

// Runs the posterior after `direct`: the noise diagnostics and the method's lines like ar's; false
// when no usable chain came of it (method.no_direct_fit and a refusal without a usable direct fit;
// method.posterior_failed [termination] with campaign.failed when the sampler gave no chain).
bool RunPosteriorMethod(const EvaluationRequest& request, const EvaluationInputs& inputs, DataSet& data,
                        const EvaluationOutput& output, CampaignResults& results, const DirectFitResult& direct);

// The audit of a completed evaluation of `request` (results and direct as it gave them).
AuditFindings RunCoverageAudit(const EvaluationRequest& request, const CampaignResults& results,
                               const DirectFitResult& direct);
