// The evaluation core's building blocks around Evaluate (evaluation.h), the one call of an
// evaluation: the window (evaluation setup and run control) and the command line (batch mode)
// begin an evaluation here, call Evaluate and present what it returns; neither repeats what
// happens here.
//
//   RefuseStartsWithoutInfluence   free parameters that no fit could move, refused before writing
//   BeginEvaluation     measurements, chi² log, result file with the echo of the inputs, start vector
//   ScatterErrors       the errors of points without an error column, from the direct fit's residuals
//   RunMethodCampaign   the campaign of an error method after the direct fit
//   DirectFitReason     why a direct fit gives no errors, as a message id
//   FitMeasurements     one fit of the unmodified measurements with its covariance matrix
//   Percentile          order statistics of the per-fit results
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core_message.h"
#include "inputs_and_data.h"
#include "error_methods.h"
#include "fit_campaign.h"
#include "text_file.h"

// Shown on the title screen and by --version.
extern const char* const kVersionText;
// The chi² log, in the working directory: every evaluation creates it anew, its campaign appends
// the final chi².
extern const char* const kChi2LogFileName;

// Answers as the prompts take them (reals through ParseAnswerReal): a variation count above 1000
// runs 1000 fits; the answer "j" or "J" means yes.
std::int32_t CappedVariationCount(std::int32_t count);
// A start value as the prompt takes it (ParseAnswerReal), optionally followed by "!" (blanks may
// stand before it), which holds the parameter at that value. Returns 0 and sets value and held,
// or the position of the error like ParseAnswerReal.
int ParseStartValue(const std::string& text, long double& value, bool& held);
bool YesAnswer(const std::string& answer);

// The result file name proposed for a measurement file: its bare name up to the first ".csv"
// followed by "res.txt" ("res.txt" when it has no ".csv"). The window's save dialog offers it; the
// command line takes it when no result file is given.
std::string ProposedResultFileName(const std::string& measurementFileName);

// Free parameters that cannot move from their start values, because the model does not depend on
// them there: p = 0 or v = 0 (the model depends on p and v only through p² and (t − t0)²·v², so
// its derivative with respect to them is zero there in exact arithmetic), or any parameter whose
// step of the fitter's forward difference changes the model at no measurement time (Rp so small
// that no point lies within it of a contact, Fp of a body hidden at every point, ...): its row of
// the curvature matrix is then zero and the matrix singular. Also none at all free. Throws
// StartValueError naming the parameters and what to do (its message: start.nothing_free [file], or
// start.without_influence.one/.many [file, names] with one item start.reason.squared [name] or
// start.reason.no_point [name, value] per parameter); nothing else happens. A file with an error
// column whose points are no more than the free parameters throws MeasurementFileError (one
// without is refused for that with the scatter's errors, in BeginEvaluation).
// A result file or chi² log the evaluation cannot write: file.output_problem [file, problem] (the
// problem in the text file layer's words).
class OutputFileError : public std::runtime_error {
 public:
  explicit OutputFileError(CoreMessage message) : std::runtime_error(message.id), message_(std::move(message)) {}
  const CoreMessage& Message() const { return message_; }

 private:
  CoreMessage message_;
};

class StartValueError : public std::runtime_error {
 public:
  explicit StartValueError(CoreMessage message) : std::runtime_error(message.id), message_(std::move(message)) {}
  const CoreMessage& Message() const { return message_; }

 private:
  CoreMessage message_;
};
void RefuseStartsWithoutInfluence(const EvaluationInputs& inputs, const DataSet& data);

// The inputs as the fit takes them, for a file read with `source`: t0's start value (written in
// the file's time system) and the exposure (in the file's time unit) in hours, the exposure's
// default sub-sample count chosen for that.
EvaluationInputs InputsInHours(const EvaluationInputs& inputs, const MeasurementSource& source);

// Starts an evaluation: reads the measurement file (as inputs.read says), turns t0's start value
// from the file's time system into hours, gives a file without errors the scatter's error (the rms
// of the direct fit's residuals with equal weights), opens the result file for appending (waiting
// while another evaluation writes it), creates the chi² log anew with its line "chi^2", copies the
// fluxes as measured and builds the start parameter vector; the caller writes the echo of the
// inputs (EchoBlock, above the core) next, before anything else reaches the result file. A refused file, a file without points, or a measurement file that is the chi²
// log or the result file itself throws MeasurementFileError before anything is written, and leaves
// the data set as it was; so does a start value without influence (StartValueError, see
// RefuseStartsWithoutInfluence); a result file or chi² log that cannot be written (AppendingProblem,
// ReplacingProblem) throws OutputFileError, before anything is written too.
void BeginEvaluation(EvaluationInputs& inputs, DataSet& data, const std::string& chi2LogFileName,
                     TextFileWriter& resultFile);

// The errors of a file without an error column (BeginEvaluation's, and the Python module's for
// points given without errors): every point gets the rms of the residuals of the direct fit with
// equal weights, so that the direct fit's chi² per degree of freedom is 1, times the magnification
// factor; data.source.scatterSigma gets that rms. The inputs in hours (InputsInHours). Throws
// MeasurementFileError naming in.measurementFileName (scatter.too_few_points [points, free],
// scatter.no_direct_fit, scatter.zero_or_not_finite).
void ScatterErrors(const EvaluationInputs& inputs, DataSet& data);

struct DirectFitResult;

// Whether the direct fit's parameters can stand as the best fit the copies of ar and permutation
// are made from and started at: a converged fit, and also one that stopped without converging or
// without a covariance matrix at a finite chi² (kNoConvergence, kSingularAtMinimum, kNoCovariance),
// since the copies need its residuals and derivatives, not its errors, and each copy is iterated to
// its own minimum. Not one that never got anywhere (singular on the way, chi² not finite, no step).
bool UsableAsBestFit(const DirectFitResult& direct);

// A method that ends before its first copy: the reason and the campaign's failure told to the
// console and the result file, the plot's first model the measurements, no fit completed.
// noise.refusal becomes `refusal` (kNone leaves it). Returns false, the method's result.
bool FailBeforeAnyCopy(NoiseSummary::Refusal refusal, const CoreMessage& reason, const EvaluationInputs& inputs,
                       DataSet& data, const EvaluationOutput& output, CampaignResults& results);

// The direct fit as the best fit a method's copies or draws start from: true when it is
// UsableAsBestFit, one that did not converge noted in results.noise.fromUnconvergedFit and told
// (method.unconverged_direct_fit); otherwise the method refused with method.no_direct_fit
// (FailBeforeAnyCopy) and false. `method` is the method's name in the messages.
bool TakeDirectFitAsBest(const std::string& method, const DirectFitResult& direct, const EvaluationInputs& inputs,
                         DataSet& data, const EvaluationOutput& output, CampaignResults& results);

// The campaign of an error method after the direct fit of the same data set: results.noise with the
// diagnostics of the direct fit's residuals and the method; with method.scaleErrors the flux errors
// of `data` and the direct fit's chi² and errors scaled by ErrorScaleFactor; then RunFitCampaign, for
// ar and permutation on the method's copies from the direct fit's parameters (permutation: one
// fit per shift, results.fitCount of them; each copy iterated to its own minimum, a failed copy
// counted in noise.failedCopies and left out, more than MostFailedCopies of them failing the
// campaign). A direct fit that did not converge but is UsableAsBestFit serves as the best fit with
// the line method.unconverged_direct_fit [method] (noise.fromUnconvergedFit). Without a usable
// direct fit (method.no_direct_fit) or noise model, or with too few points for a shift, those two
// run no fit: noise.refusal says why, the reason
// (method.no_direct_fit, method.no_noise_model, method.too_few_points [method]) and campaign.failed
// go to the console and the result file, and the chi² log keeps only its heading.
bool RunMethodCampaign(const EvaluationInputs& inputs, DataSet& data, RandomSource& random,
                       const EvaluationOutput& output, const std::string& chi2LogFileName,
                       CampaignResults& results, const CampaignOptions& options,
                       const MethodSettings& method, DirectFitResult& direct);

// The fit of the unmodified measurements (DirectFitResult, in fit_campaign.h): from the start
// values with the same free parameters as the campaign, iterated until a nearly undamped step
// lowers chi² by less than 1e-10 of it (or no step is accepted any more), then the covariance
// matrix. Uses neither the campaign's random numbers nor its results. Each step's model, derivative
// columns and sums are shared out over `threads` threads (FitterState::threads): the same bits for
// any count.
// Maximum number of MRQMIN calls of the direct fit.
constexpr int kDirectFitMaxCalls = 2000;

DirectFitResult FitMeasurements(const EvaluationInputs& inputs, const DataSet& data, int threads = 1);

// Why a direct fit that did not converge gives no errors: direct_fit.singular, .not_finite,
// .no_convergence [steps], .no_step, .singular_at_minimum, .no_covariance; nothing for kConverged
// and kNotRun.
std::optional<CoreMessage> DirectFitReason(DirectFitOutcome outcome);

// The q-quantile (0 <= q <= 1) of values sorted ascending, by linear interpolation between the
// order statistics: position h = (n - 1) q, value x[floor h] + (h - floor h) (x[floor h + 1] -
// x[floor h]) (numpy's default). NaN for no values.
long double Percentile(const std::vector<long double>& sorted, long double q);

// Median, 16th and 84th percentile of the defined values among values[1..count].
struct Quantiles {
  long double median, p16, p84;
};
Quantiles QuantilesOf(const long double* values, int count);
