// The fit campaign: N fits of the eclipse model to randomly varied copies of the measured fluxes,
// the eclipse durations of every fit, and the means and spreads over the fits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core_message.h"
#include "eclipse_model.h"
#include "error_method_types.h"
#include "inputs_and_data.h"
#include "levenberg_marquardt.h"

// Uniform random numbers in [0, 1).
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual long double Uniform() = 0;
  // A copy in the same state, which draws the same numbers from here on; nullptr when the source
  // cannot be copied. The campaign's threads draw ahead from a copy.
  virtual std::unique_ptr<RandomSource> Copy() const { return nullptr; }
  // Skips as many numbers as `count` calls of Uniform would give.
  virtual void Discard(unsigned long long count) {
    for (; count > 0; --count) Uniform();
  }
};

class MersenneTwisterRandom final : public RandomSource {
 public:
  void Seed(std::uint64_t seed);
  // 64 random bits scaled by 2^-64: never 1.
  long double Uniform() override;
  std::unique_ptr<RandomSource> Copy() const override;
  void Discard(unsigned long long count) override;

 private:
  std::mt19937_64 engine_;
};

// +1 when x >= 0, -1 otherwise.
long double SignOf(long double x);

// value plus a random deviation of up to 3 sigma: u1 picks one of six half-sigma bands with the
// normal distribution's probabilities and also the position inside it, u2 the sign.
long double VaryValue(long double value, long double sigma, RandomSource& random);

// The fitter's state during one fit, reset by ResetFitState before every fit.
struct FitWork {
  ParameterVector parameters;  // the vector being fitted
  ParameterList lista{};
  int freeCount = 0;  // the free parameters, first in LISTA in parameter order
  Matrix covariance{};
  Matrix curvature{};
  FitterState fitter;
};

// What the chi² log holds instead of a number when the final chi² is not finite.
inline const std::string kChi2NotFinite = "nicht endlich";
// The chi² log's first line, with its line end: an evaluation starts the log with it.
inline const std::string kChi2LogHeading = "chi^2\r\n";

// The chi² log as the campaign leaves it: the heading and the final chi² (a chi² that is no finite
// number as kChi2NotFinite), Windows-1252 with CR LF.
std::string Chi2LogContents(long double chi2);
// The same with notFinite (UTF-8, the front end's text in the program's language) in place of
// kChi2NotFinite.
std::string Chi2LogContents(long double chi2, const std::string& notFinite);

// Maximum number of iterating MRQMIN calls of one fit; a fit that has not stopped by then fails.
constexpr int kMaxFitIterations = 1000;

// Everything a campaign produces (about 200 KB: allocate it once and keep it). Per-fit arrays are
// 1-based; slots above the completed fits keep what an earlier campaign left there. A duration
// that is not defined for a fit (no eclipse, a negative root, v = 0) is NaN.
struct CampaignResults {
  std::array<ParameterVector, kDataCapacity + 1> fitted{};
  DataArray tE{};    // first to last contact, hours
  DataArray tD{};    // between the inner contacts, hours
  DataArray fwhm{};  // (tE + tD) / 2
  DataArray fitChi2{};  // chi² of fit k's parameters against its varied fluxes
  std::int32_t fitCount = 0;       // fits the campaign set out to run
  std::int32_t completedFits = 0;  // fits of this campaign that ran to their end
  // Copies (CampaignOptions::copies) whose fit failed: they are left out, the fits that completed
  // stand in slots 1..completedFits in fit order. Always 0 for the random variations.
  std::int32_t failedCopies = 0;
  bool cancelled = false;          // options.stop ended it before fitCount fits had run
  long double chi2 = 0;            // the fitter's chi² when the campaign ended
  bool ok = false;                 // the ok flag of the last MRQMIN call
  FitWork work;  // the fit state as the last fit that ran left it

  // Set by ComputeStatistics. Means and spreads are NaN where there was nothing to average.
  std::int32_t statisticsFitCount = 0;  // fits the statistics ran over
  ParameterVector parameterMeans;
  ParameterVector parameterSpreads;
  long double tEMean = 0, tESpread = 0;
  long double tDMean = 0, tDSpread = 0;
  long double fwhmMean = 0, fwhmSpread = 0;

  // Set by the evaluation core: the error method and the noise found in the direct fit's residuals
  // (NaN where not computed: no hint lines).
  NoiseSummary noise;
};

// The number of free parameters for the two vary flags: 6, 7 (m) or 8 (m and a).
int FreeParameterCount(bool varySlope, bool varyQuadratic);

// Whether parameter `index` (1..8) is fitted: not held by the user, and for the trends varied
// (m with the slope answer, a with both answers).
bool ParameterFree(const EvaluationInputs& inputs, int index);

// A fresh fit state: parameters at the start values, LISTA the free parameters in parameter order
// and then the others, the free count. Nothing held: LISTA 1..8 and the count from the vary flags.
// The fitter's state and work space are left for the fit's first MRQMIN call to start.
void ResetFitState(const EvaluationInputs& inputs, FitWork& work);

// How a campaign runs.
struct CampaignOptions {
  int threads = 0;  // 0: ECLIPSEFIT_THREADS when set, else all cores
  // Called in fit order, on the thread that called RunFitCampaign, after each fit k (1..fitCount) has
  // completed or failed.
  std::function<void(std::int32_t fitsDone, std::int32_t fitCount)> progress;
  // Copies other than the random variations of the measured fluxes (error_methods.h): made for each
  // fit in fit order, from `random`. Each such fit stands on its own and is iterated to its own
  // minimum (the test at kCopyChi2Tolerance below), not stopped by the campaign's test of the first step; a copy whose
  // fit fails is counted (results.failedCopies) and left out, without its lines, and the campaign
  // goes on. More than MostFailedCopies of them fail the campaign: campaign.too_many_failed_copies
  // [failed, copies, most], the first failed copy's reason, campaign.failed.
  CopyMaker copies;
  // Asked after each fit but the last (after progress): true ends the campaign there, with
  // results.cancelled set.
  std::function<bool()> stop;
};

// The stopping test of a copy's fit. A copy starts at the best fit of the data it was made from, so
// its first step often gains less than the campaign's 0.1 in chi² while the copy's own minimum is
// still far; and where a free parameter has almost no influence at the start (p near 0, where the
// model depends on p²) the fitter damps every step so strongly that each gains nearly nothing. The
// fit therefore goes on until one of these holds after an accepted step:
// - converged: kCopyConfirmations accepted steps in a row, each nearly undamped (lambda below 1
//   after it), each lowering chi² by at most kCopyChi2Tolerance of it and moving every free
//   parameter by at most kCopyStepTolerance * (1 + |value|);
// - no step lowers chi² any more (lambda above 1e15, as the direct fit takes it).
// A copy's fit that has not stopped after kCopyMaxCalls calls fails, and so does one that ends with
// every free parameter still at the best fit (it never moved: no spread of 0 from a frozen fit).
// Between the calls lambda goes down by 3 after a step taken and up by 2 after one turned down
// (MRQMIN's own factors 10 undone by the two below), which crosses a curved valley in fewer calls.
constexpr long double kCopyLambdaAfterStep = 10.0L / 3;
constexpr long double kCopyLambdaAfterRefusal = 0.2L;
constexpr long double kCopyChi2Tolerance = 1e-9L;
constexpr long double kCopyStepTolerance = 1e-7L;
constexpr int kCopyConfirmations = 2;
constexpr int kCopyMaxCalls = 2000;

// How the fit of one copy ended.
struct CopyFitOutcome {
  bool failed = false;
  bool ok = true;  // the ok flag of the fit's last MRQMIN call
  long double chi2 = 0;
  // Why it failed, as the campaign names a failed fit; none when the fitter's own check (a
  // singular matrix) ended it.
  std::optional<CoreMessage> reason;
};

// Fit k of the copy values[1..pointCount] from inputs.startValues with the free parameters of
// `inputs`, to the copy's own minimum by the test above (in copy_fit.cpp). `work` is the caller's,
// reused from fit to fit, and holds the fitted state afterwards; the fitter's lines go to the sink
// the caller set in work.fitter.messages.
CopyFitOutcome FitCopy(const EvaluationInputs& inputs, const DataSet& data, const long double* values,
                       std::int32_t k, FitWork& work);

// The most copies of `copies` that may fail without failing the campaign: a tenth of them (rounded
// down), so that at least nine in ten copies are in the statistics.
std::int32_t MostFailedCopies(std::int32_t copies);

// Whether the campaign ran every fit it set out to run, with no more than MostFailedCopies copies
// failed (and no random variation failed): its statistics are the campaign's result.
bool CampaignComplete(const CampaignResults& results);

// The mean and the sample spread (n - 1 in the denominator, n for a single value) of the defined
// entries of values[1..count]; NaN entries are left out, and with none defined both are NaN.
void MeanAndSpread(const long double* values, int count, long double& mean, long double& spread);

// The number of fitting threads for a requested count: the request when positive, else a positive
// ECLIPSEFIT_THREADS, else the number of cores (at least 1).
int CampaignThreadCount(int requested);

// Runs inputs.variationCount fits from inputs.startValues (copies: see CampaignOptions::copies). The first fit's model values go to
// data.firstFitModel[1..pointCount] (the fluxes as read while no fit has completed). A fit fails
// when MRQMIN reports a failure (also in the covariance call: a matrix that stays singular), when
// chi² is not finite, when it has not stopped after kMaxFitIterations calls, or when it stops with
// every free parameter still at its start value (no step was ever taken); then its reason
// (campaign.fit_not_finite, campaign.fit_no_convergence, campaign.fit_never_moved [fit]; the
// fitter's own lines as fit.line [text]) and campaign.failed go to the console and the result file
// and no further fit runs. Afterwards chi2LogFileName (unless empty) is replaced
// whole by the log's heading and the final chi² (Chi2LogContents), so that evaluations sharing the log (runs in one
// folder) never mix their lines: the log is always one evaluation's, the last to finish. Returns
// (and stores in results.ok) the ok flag of the last MRQMIN call, which for a completed last fit is
// that of its covariance call.
// The fits run on options.threads threads; every result, message line (in fit order, on the calling
// thread) and the random numbers drawn are those of fitting one variation after another: the
// threads draw ahead from a copy of `random`, which afterwards skips exactly the numbers of the fits
// that ran. A source that cannot be copied serves the fits one after another on the calling thread.
bool RunFitCampaign(const EvaluationInputs& inputs, DataSet& data, RandomSource& random,
                    const EvaluationOutput& output, const std::string& chi2LogFileName,
                    CampaignResults& results, const CampaignOptions& options = {});

// Means and spreads over the first min(n, results.completedFits) fits; a duration's over its
// defined values among them.
void ComputeStatistics(std::int32_t n, CampaignResults& results);

// How the direct fit ended. Only kConverged gives errors and correlations; with every other value
// they are NaN (the parameters are where the fit stopped, and are no minimum to use).
enum class DirectFitOutcome {
  kNotRun,             // no fit ran
  kConverged,          // converged, with a covariance matrix: everything can be used
  kSingular,           // MRQMIN found the curvature matrix singular on the way
  kNotFinite,          // chi² became no finite number
  kNoConvergence,      // not converged after kDirectFitMaxCalls calls
  kNoStep,             // no step lowered chi²: the parameters stayed at their start values
  kSingularAtMinimum,  // the covariance call found the matrix singular
  kNoCovariance,       // the covariance matrix has a negative or undefined diagonal
};

// The result of the direct fit of the unmodified measurements (FitMeasurements, in the evaluation
// core), which the report's hint reads. Errors are the square roots of the covariance diagonal (the flux errors taken
// as true one-sigma errors), 0 for a fixed parameter; a correlation is NaN where a parameter is
// fixed. Unless the outcome is kConverged errors and correlations are NaN.
struct DirectFitResult {
  DirectFitOutcome outcome = DirectFitOutcome::kNotRun;
  bool Ok() const { return outcome == DirectFitOutcome::kConverged; }
  long double chi2 = 0;
  ParameterVector parameters;
  ParameterVector errors;
  Matrix correlation{};  // [i][j], i and j 1..8 in parameter order
  std::vector<std::string> messages;  // the fitter's message lines, if any
};
