// How the campaign's copies of the data are made, and what the direct fit's residuals say about the
// noise.
//
// Methods (the command line's --method):
// - mc: random variations of the measured fluxes within their errors, each fitted from the start
//   values (the campaign as it always was). Independent variations assume white noise.
// - ar: a Monte Carlo with correlated noise. An AR(p) model (p <= 10, by AICc) of the normalised
//   residuals of the direct fit, corrected for what the fit absorbed (FitArModelToResiduals); each
//   copy is the best-fit model plus sigma_i times a fresh simulated series of that model (burn-in
//   after ArDecayLength), fitted from the best fit to its own minimum.
// - permutation: residual permutation ("prayer bead"): the residuals shifted cyclically onto the
//   best-fit model, each copy fitted from the best fit to its own minimum; every shift 1..N-1 when the count allows,
//   otherwise that many shifts spread evenly over the series (PermutationShifts).
// The best-fit model, its residuals and its derivatives are those of the model with its options
// (--ld, --exposure), the model the fits use. A copy whose fit fails is counted and left out
// (CampaignOptions::copies); more than a tenth of them fail the method.
// Residual series are taken in time order (the points sorted by time, ties in file order), so a
// file whose lines are not sorted still has its correlations where they are in time.
//
// Noise diagnostics of the direct fit's residuals, computed for every evaluation: the time-averaging
// factor beta (bins of 0.5 to 2 ingress durations) and the reduced chi² over N minus the free
// parameters. Each gives a hint line in the report when above kNoiseHintLimit.
//
// The copies of one campaign are drawn in fit order from the campaign's random source, on one thread
// at a time, so they are the same for any number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "eclipse_model.h"
#include "error_method_types.h"
#include "inputs_and_data.h"
#include "model_options.h"
#include "noise_statistics.h"


// "mc", "ar", "permutation"; and the method of such a name.
const char* ErrorMethodName(ErrorMethod method);
std::optional<ErrorMethod> ErrorMethodNamed(const std::string& name);

// The direct fit's residuals in time order: order[t] is the 1-based index of the t-th point in
// time, model/residuals/errors are that point's best-fit model flux (with the model's options, as
// the fits take it: OptionsModelFlux), measured minus model flux and flux error.
struct ResidualSeries {
  std::vector<int> order;
  std::vector<long double> model, residuals, errors;
};
ResidualSeries ResidualsInTimeOrder(const DataSet& data, const ParameterVector& parameters,
                                    const ModelOptions& model = {});

// beta and the reduced chi² of the normalised residuals of the direct fit with parameters `fitted`
// against the model with the options of `inputs` (NaN when the fit is not ok, or a flux error is
// 0): beta for bins around the ingress duration
// (tE - tD) / 2 of the fitted parameters divided by the mean spacing of the times; the reduced chi²
// over N minus the free parameters of `inputs`. beta's bin sizes are shared out over `threads`
// threads (the same bits for any count).
void DiagnoseResiduals(const EvaluationInputs& inputs, const DataSet& data, const ParameterVector& fitted,
                       bool fitOk, NoiseSummary& summary, int threads = 1);

// max(1, sqrt(reduced chi²)) * max(1, beta); a value that is not defined counts as 1.
long double ErrorScaleFactor(long double beta, long double reducedChi2);

// The design of the direct fit at its parameters for the points in series order: the derivative
// columns of the free parameters of `inputs` (of the model with its options, as the fitter forms
// them) and the flux errors.
FitDesign DesignInTimeOrder(const EvaluationInputs& inputs, const DataSet& data,
                            const ParameterVector& parameters, const ResidualSeries& series);


// The copies of the AR method: model + sigma * simulated series, in time order.
CopyMaker ArCopies(const ResidualSeries& series, const ArModel& model);
// The copies of the permutation method: copy k is the model plus the residuals, each time with the
// part of the noise the fit absorbed restored by a fresh draw (AbsorbedWhiteNoise of the direct
// fit's design, at the residuals' own scale, the rms of the normalised residuals over N minus the
// design's rank), shifted by shifts[k-1]. The residuals of a fit lack that part, the components
// along the fit's derivative columns; a shifted copy moves the rest of the noise under columns
// that are not the shifted ones, so without it the fits of the copies see too little noise (t0 of an
// eclipse about 0.8 of its covariance error under white noise). With it a copy under white noise
// carries noise of the residuals' variance in every direction. A design of rank 0 (malformed) or
// residuals without scatter leave the residuals as they are.
CopyMaker PermutationCopies(const ResidualSeries& series, const std::vector<int>& shifts,
                            const FitDesign& design);

