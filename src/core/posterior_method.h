// The error method posterior inside an evaluation: after the direct fit, the ensemble sampler on the
// light curve's posterior (posterior_sampling.h) with the method's noise model and priors, and its
// draws in the places the campaign's fits take, so that the report, the JSON, the fits file, the
// figures and the kinds' quantities read them as they read fits: the statistics are those of up to
// kDataCapacity draws spread evenly over the thinned chain; results.noise.posterior has the chain's
// figures and every draw.
#pragma once

#include <cstdint>

#include "evaluation_core.h"
#include "fit_campaign.h"

// Runs the posterior after `direct` (seeded with `seed`, on `threads` threads as CampaignThreadCount
// takes them): the noise diagnostics and the method's lines like ar's; false when no usable chain
// came of it (method.no_direct_fit and a refusal without a usable direct fit;
// method.posterior_failed [reason] with campaign.failed when the sampler gave no chain).
bool RunPosteriorMethod(const MethodSettings& method, std::uint64_t seed, int threads, const EvaluationInputs& inputs,
                        DataSet& data, const EvaluationOutput& output, CampaignResults& results,
                        const DirectFitResult& direct);
