// The coverage audit of an evaluation (--audit K, any method): K copies of the fitted model plus
// noise drawn from the fitted noise model, each evaluated like the measurements, counting the
// copies whose 16-84 % range holds the fitted value. The fitted model is the direct fit, for the
// posterior the medians of its draws. The noise models: mc and permutation white noise of the flux
// errors; ar its AR model times the errors; posterior the white part s sigma_i plus the OU component
// (A, tau) at the posterior's medians. Copy k draws from a Mersenne twister seeded with seed + k
// (k = 1..K) and is evaluated with that seed; the copies run one after another, each on the
// request's threads, so the findings are the same for any thread count.
#pragma once

#include "evaluation.h"

// The audit of a completed evaluation of `request` (results and direct as it gave them).
AuditFindings RunCoverageAudit(const EvaluationRequest& request, const CampaignResults& results,
                               const DirectFitResult& direct);

// With request.method.auditCopies > 0 and a completed evaluation whose direct fit can stand as the
// best fit: the audit into result.campaign->noise.audit. Otherwise nothing.
void AuditEvaluation(const EvaluationRequest& request, EvaluationResult& result);
