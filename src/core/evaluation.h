// One evaluation, one call: Evaluate takes a request of values (the points, the model, the start,
// the method, the seed) and returns a result built fresh on every call (the numbers, the per-fit
// values, the direct fit, the noise diagnostics, how it ended, and the message lines in the order
// the program writes them). The request says nothing about files, the screen or the language; the
// front ends read the measurement file, write the result file, the chi² log, the screen and the
// pictures from the result. Progress and cancelling are hooks.
//
// The model options' value checks live here too (CheckExposure, CheckSupersample,
// CheckLimbDarkening), so that every caller refuses the same values: the command line's parser
// takes them, and EvaluationRequest::Check repeats them on the values as the fit takes them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_message.h"
#include "error_method_types.h"
#include "fit_campaign.h"
#include "inputs_and_data.h"
#include "model_options.h"

// Refusals of the model options' values, with the message ids they give (arguments in brackets):
// an exposure that is not > 0 or not finite (check.exposure_not_positive); an even sub-sample
// count (check.supersample_even [count]), one below 1 (check.supersample_below_one [count]) or
// above kMaxSupersample (check.supersample_too_large [count, most]); limb
// darkening that is not finite (check.limb_darkening_not_finite) or whose profile
// I(mu) = 1 - u1 (1 - mu) - u2 (1 - mu)^2 turns negative anywhere on the body
// (check.limb_darkening_negative; its minimum over 1 - mu in [0, 1] lies at an end or the vertex).
std::optional<CoreMessage> CheckExposure(long double exposure);
std::optional<CoreMessage> CheckSupersample(int count);
std::optional<CoreMessage> CheckLimbDarkening(long double u1, long double u2);

struct EvaluationRequest {
  // The measurements, 0-based: times in hours, fluxes, and the flux errors as the fits take them
  // (magnified by the user's factor, or the scatter's).
  std::vector<long double> times, fluxes, errors;
  ModelOptions model;  // exposure in hours
  // Start values of t0 (hours), v, p, Rp, Fs, Fp, m, a at indices 1..8; held ones stay there. The
  // trends are held besides while their vary flags are off.
  ParameterVector start;
  std::array<bool, kParameterCount + 1> held{};
  bool varySlope = false, varyQuadratic = false;
  std::int32_t variationCount = 100;  // 1..kDataCapacity
  MethodSettings method;
  std::uint64_t seed = 0;  // of the Mersenne twister the campaign draws from
  int threads = 0;         // 0: ECLIPSEFIT_THREADS when set, else all cores

  // What is wrong with the request, each as a message id with its arguments; empty when it can
  // run. Besides the model options: no points (check.no_points), lists of unequal length
  // (check.unequal_lengths), a count outside 1..kDataCapacity (check.count_out_of_range [count]).
  std::vector<CoreMessage> Check() const;
};

// How an evaluation ended. Only kCompleted gives numbers to use as the campaign's result.
enum class EvaluationOutcome {
  kNotRun,          // the result of no call yet: nothing in it means anything
  kRefused,         // the request failed its Check (the messages say why): no fit ran, no numbers
  kCompleted,       // every fit of the campaign completed: the numbers can be used
  kCampaignFailed,  // a fit failed and the campaign stopped there: the statistics cover the fits
                    // before it, which are not the campaign asked for; do not use them as its result
  kMethodRefused,   // ar or permutation ran no fit (no direct fit, no noise model, too few points):
                    // no campaign numbers; the direct fit and the diagnostics are as far as they got
  kCancelled,       // a hook said stop: the fits before it are there, but not the campaign asked for
};

// One message line of an evaluation: where the program writes it (the console, and with
// kConsoleAndResultFile the result file too, in the same order).
struct EvaluationLine {
  CoreMessage message;
  MessageDestination destination = MessageDestination::kConsoleOnly;
};

struct EvaluationResult {
  EvaluationOutcome outcome = EvaluationOutcome::kNotRun;
  bool Usable() const { return outcome == EvaluationOutcome::kCompleted; }

  std::vector<CoreMessage> refusals;  // kRefused: the request's Check
  // The campaign's messages (a failed fit's reason and campaign.failed, a refused method's
  // reason), in the order the program writes them.
  std::vector<EvaluationLine> lines;
  // The fits the method set out to run: the request's count, for permutation at most N - 1.
  std::int32_t fitCount = 0;
  // Whether the campaign ran and so ends the chi² log with its final chi² (campaign->chi2, as
  // Chi2LogContents writes it).
  bool chi2Logged = false;
  DirectFitResult direct;
  // Per-fit values, statistics (over min(fitCount, completed fits)), noise diagnostics.
  std::unique_ptr<CampaignResults> campaign = std::make_unique<CampaignResults>();
  // 1-based like a data set: the flux errors as the fits used them (scaled with
  // method.scaleErrors), the first fit's model values (the fluxes while no fit completed), the
  // last fit's varied fluxes.
  PointArray fluxErrors, firstFitModel, variedFluxes;
};

// Hooks answer whether the evaluation goes on.
enum class HookAnswer { kGoOn, kStop };

struct EvaluationHooks {
  // After each fit k of fitCount (completed or failed), in fit order, on the calling thread.
  // kStop ends the campaign after that fit (EvaluationOutcome::kCancelled); after the last fit it
  // changes nothing.
  std::function<HookAnswer(std::int32_t fitsDone, std::int32_t fitCount)> progress;
  // The source the campaign draws from instead of a Mersenne twister seeded with request.seed
  // (tests hold a campaign at a fit with it); it is drawn from as the seeded one would be.
  RandomSource* random = nullptr;
};

// The evaluation: Check, the direct fit of the measurements (beside the campaign for mc without
// scaling), the noise diagnostics of its residuals, the scaled errors when asked, the campaign of
// the method and its statistics. The request is not changed; the result is new.
EvaluationResult Evaluate(const EvaluationRequest& request, const EvaluationHooks& hooks = {});

// The request of a begun evaluation (BeginEvaluation): its points, converted start values, model,
// held parameters and trends, count; with the method, seed and threads given.
EvaluationRequest RequestOf(const EvaluationInputs& inputs, const DataSet& data, const MethodSettings& method,
                            std::uint64_t seed, int threads);

// The data set and inputs as the report, the plot and the exports show a finished evaluation: the
// flux errors, first fit model and varied fluxes of the result, and the count of fits the method
// ran.
void TakeResult(const EvaluationResult& result, DataSet& data);
EvaluationInputs InputsAsRun(const EvaluationInputs& inputs, const EvaluationResult& result);
