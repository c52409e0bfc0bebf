// The fit of one copy of the data (the copies of ar and permutation) to its own minimum
// (FitCopy, declared with the campaign in fit_campaign.h).
#include <cmath>
#include <string>

#include "fit_campaign.h"
#include "number_text.h"

namespace {

// Every free parameter of the work at its value in `reference`.
bool SameFreeParameters(const FitWork& work, const ParameterVector& reference) {
  for (int j = 1; j <= work.freeCount; ++j) {
    const int i = work.lista[j];
    if (!(work.parameters[i] == reference[i])) return false;
  }
  return true;
}

}  // namespace

CopyFitOutcome FitCopy(const EvaluationInputs& inputs, const DataSet& data, const long double* values,
                       std::int32_t k, FitWork& work) {
  ResetFitState(inputs, work);
  CopyFitOutcome outcome;
  auto call = [&](long double& chi2, long double& lambda, bool& ok) {
    MRQMIN(data.times.data(), values, data.fluxErrors.data(), data.pointCount, work.parameters,
           kParameterCount, work.lista, work.freeCount, work.covariance, work.curvature, chi2,
           lambda, ok, work.fitter);
  };
  auto fail = [&](std::optional<CoreMessage> reason, long double chi2) {
    outcome.failed = true;
    outcome.ok = false;
    outcome.reason = std::move(reason);
    outcome.chi2 = chi2;
    return outcome;
  };
  const std::string fit = IntegerText(k);

  long double chi2 = 0;
  long double lambda = -1;
  bool ok = true;
  int confirmations = 0;
  bool converged = false;
  for (int calls = 1; calls <= kCopyMaxCalls; ++calls) {
    const long double previous = chi2;
    const ParameterVector before = work.parameters;
    call(chi2, lambda, ok);
    if (!ok) return fail(std::nullopt, chi2);
    if (!std::isfinite(chi2)) return fail(Say("campaign.fit_not_finite", {{"fit", fit}}), chi2);
    // MRQMIN took the step (and divided lambda by 10) or turned it down (and multiplied it by 10);
    // the copy's fit lowers lambda by 3 after a step taken and raises it by 2 after one turned down
    // instead ("delayed gratification"). Along the narrow curved valley of v, p and Rp of a small
    // body the undamped step overshoots: with the factors 10 every other step was turned down, and
    // the steps taken were damped more than needed.
    const bool moved = !SameFreeParameters(work, before);
    lambda *= moved ? kCopyLambdaAfterStep : kCopyLambdaAfterRefusal;
    if (lambda > 1e15L) {  // no step lowers chi² any more
      converged = true;
      break;
    }
    // The first call's chi² is the start's or its trial's, whichever is lower: its gain is not
    // known, so it never confirms convergence. A rejected step grew lambda and moved nothing.
    if (calls == 1 || !(chi2 < previous)) continue;
    bool small = lambda < 1 && previous - chi2 <= kCopyChi2Tolerance * previous;
    for (int j = 1; small && j <= work.freeCount; ++j) {
      const int i = work.lista[j];
      small = std::fabs(work.parameters[i] - before[i]) <= kCopyStepTolerance * (1 + std::fabs(before[i]));
    }
    confirmations = small ? confirmations + 1 : 0;
    if (confirmations >= kCopyConfirmations) {
      converged = true;
      break;
    }
  }
  if (!converged)
    return fail(Say("campaign.fit_no_convergence", {{"fit", fit}, {"steps", IntegerText(kCopyMaxCalls)}}), chi2);
  if (SameFreeParameters(work, inputs.startValues)) return fail(Say("campaign.fit_never_moved", {{"fit", fit}}), chi2);
  lambda = 0;
  call(chi2, lambda, ok);
  outcome.chi2 = chi2;
  outcome.ok = ok;
  if (!ok) return fail(std::nullopt, chi2);
  return outcome;
}
