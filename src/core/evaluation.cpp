// One evaluation, one call: the request's checks, the direct fit, the method's campaign and its
// statistics, gathered into a fresh result.
#include "evaluation.h"

#include <cmath>
#include <future>
#include <system_error>

#include "evaluation_core.h"
#include "exposure.h"
#include "number_text.h"
#include "posterior_method.h"

namespace {

// The inputs of the campaign's functions for a request: no texts, no file names.
EvaluationInputs InputsOf(const EvaluationRequest& request) {
  EvaluationInputs in;
  in.variationCount = request.variationCount;
  in.startValues = request.start;
  in.startParameters = request.start;
  in.held = request.held;
  in.varySlope = request.varySlope;
  in.varyQuadratic = request.varyQuadratic;
  in.model = request.model;
  return in;
}

void FillDataSet(const EvaluationRequest& request, DataSet& data) {
  const int n = static_cast<int>(request.times.size());
  data.MakeRoomFor(n);
  data.pointCount = n;
  for (int i = 1; i <= n; ++i) {
    data.times[i] = request.times[i - 1];
    data.fluxes[i] = request.fluxes[i - 1];
    data.measuredFluxes[i] = request.fluxes[i - 1];
    data.fluxErrors[i] = request.errors[i - 1];
  }
}

PointArray Slots(const PointArray& from, int n) { return PointArray(from.begin(), from.begin() + n + 1); }

}  // namespace

std::optional<CoreMessage> CheckExposure(long double exposure) {
  if (!(exposure > 0) || !std::isfinite(exposure)) return Say("check.exposure_not_positive");
  return std::nullopt;
}

std::optional<CoreMessage> CheckSupersample(int count) {
  if (count < 1) return Say("check.supersample_below_one", {{"count", IntegerText(count)}});
  if (count % 2 == 0) return Say("check.supersample_even", {{"count", IntegerText(count)}});
  if (count > kMaxSupersample)
    return Say("check.supersample_too_large", {{"count", IntegerText(count)}, {"most", IntegerText(kMaxSupersample)}});
  return std::nullopt;
}

std::optional<CoreMessage> CheckLimbDarkening(long double u1, long double u2) {
  if (!std::isfinite(u1) || !std::isfinite(u2)) return Say("check.limb_darkening_not_finite");
  auto intensity = [&](long double x) { return 1 - u1 * x - u2 * x * x; };
  bool negative = intensity(1) < 0;
  if (u2 != 0) {
    const long double vertex = -u1 / (2 * u2);
    if (vertex > 0 && vertex < 1 && intensity(vertex) < 0) negative = true;
  }
  if (negative) return Say("check.limb_darkening_negative");
  return std::nullopt;
}

std::vector<CoreMessage> EvaluationRequest::Check() const {
  std::vector<CoreMessage> problems;
  if (times.empty()) problems.push_back(Say("check.no_points"));
  if (fluxes.size() != times.size() || errors.size() != times.size())
    problems.push_back(Say("check.unequal_lengths"));
  if (variationCount < 1 || variationCount > kDataCapacity)
    problems.push_back(Say("check.count_out_of_range", {{"count", IntegerText(variationCount)}}));
  // The plain model has exposure 0 and one sub-sample; an exposure needs a count of its own.
  if (model.exposure != 0 || model.supersample != 1) {
    if (auto problem = CheckExposure(model.exposure)) problems.push_back(*problem);
    if (auto problem = CheckSupersample(model.supersample)) problems.push_back(*problem);
  }
  if (auto problem = CheckLimbDarkening(model.u1, model.u2)) problems.push_back(*problem);
  return problems;
}

EvaluationRequest RequestOf(const EvaluationInputs& inputs, const DataSet& data, const MethodSettings& method,
                            std::uint64_t seed, int threads) {
  EvaluationRequest request;
  const int n = data.pointCount;
  request.times.assign(data.times.begin() + 1, data.times.begin() + n + 1);
  request.fluxes.assign(data.measuredFluxes.begin() + 1, data.measuredFluxes.begin() + n + 1);
  request.errors.assign(data.fluxErrors.begin() + 1, data.fluxErrors.begin() + n + 1);
  request.model = inputs.model;
  request.start = inputs.startValues;
  request.held = inputs.held;
  request.varySlope = inputs.varySlope;
  request.varyQuadratic = inputs.varyQuadratic;
  request.variationCount = inputs.variationCount;
  request.method = method;
  request.seed = seed;
  request.threads = threads;
  return request;
}

EvaluationResult Evaluate(const EvaluationRequest& request, const EvaluationHooks& hooks) {
  EvaluationResult result;
  result.refusals = request.Check();
  if (!result.refusals.empty()) {
    result.outcome = EvaluationOutcome::kRefused;
    return result;
  }
  const EvaluationInputs inputs = InputsOf(request);
  auto data = std::make_unique<DataSet>();
  FillDataSet(request, *data);
  MersenneTwisterRandom seeded;
  seeded.Seed(request.seed);
  RandomSource& random = hooks.random != nullptr ? *hooks.random : seeded;

  EvaluationOutput output;
  output.messages = [&result](const CoreMessage& message, MessageDestination destination) {
    result.lines.push_back({message, destination});
  };
  bool stop = false;
  CampaignOptions options;
  options.threads = request.threads;
  options.progress = [&hooks, &stop](std::int32_t done, std::int32_t count) {
    if (hooks.progress && hooks.progress(done, count) == HookAnswer::kStop) stop = true;
  };
  options.stop = [&stop] { return stop; };

  CampaignResults& campaign = *result.campaign;
  const MethodSettings& method = request.method;
  const int threads = CampaignThreadCount(request.threads);
  if (method.method == ErrorMethod::kMonteCarlo && !method.scaleErrors) {
    // The direct fit reads only the times, measured fluxes and errors, which the campaign leaves
    // alone: it runs beside the campaign on a thread of its own.
    // When no thread can be started for it, it runs after the campaign.
    // Its steps are shared out over the campaign's thread count too (long series only, see
    // kPointsPerFitterThread), so that the one tightly converged fit does not end last.
    std::future<DirectFitResult> fitting;
    try {
      fitting = std::async(std::launch::async,
                           [&inputs, &data, threads] { return FitMeasurements(inputs, *data, threads); });
    } catch (const std::system_error&) {
    }
    RunFitCampaign(inputs, *data, random, output, "", campaign, options);
    result.direct = fitting.valid() ? fitting.get() : FitMeasurements(inputs, *data, threads);
    campaign.noise = NoiseSummary{};
    DiagnoseResiduals(inputs, *data, result.direct.parameters, result.direct.Ok(), campaign.noise, threads);
  } else if (method.method == ErrorMethod::kPosterior) {
    result.direct = FitMeasurements(inputs, *data, threads);
    RunPosteriorMethod(method, request.seed, request.threads, inputs, *data, output, campaign, result.direct);
  } else {
    result.direct = FitMeasurements(inputs, *data, threads);
    RunMethodCampaign(inputs, *data, random, output, "", campaign, options, method, result.direct);
  }
  result.fitCount = campaign.fitCount;
  ComputeStatistics(result.fitCount, campaign);
  const bool refused = campaign.noise.refusal != NoiseSummary::Refusal::kNone;
  result.chi2Logged = !refused;
  // The posterior counts its reported draws as completed fits and fails before any draw otherwise
  // (no fit completed of a count of at least 1): complete exactly when it sampled.
  const bool complete = CampaignComplete(campaign);
  result.outcome = refused                                   ? EvaluationOutcome::kMethodRefused
                   : campaign.cancelled                      ? EvaluationOutcome::kCancelled
                   : complete                                ? EvaluationOutcome::kCompleted
                                                             : EvaluationOutcome::kCampaignFailed;
  const int n = data->pointCount;
  result.fluxErrors = Slots(data->fluxErrors, n);
  result.firstFitModel = Slots(data->firstFitModel, n);
  result.variedFluxes = Slots(data->variedFluxes, n);
  return result;
}

void TakeResult(const EvaluationResult& result, DataSet& data) {
  const int n = static_cast<int>(result.fluxErrors.size()) - 1;
  for (int i = 1; i <= n && i <= data.pointCount; ++i) {
    data.fluxErrors[i] = result.fluxErrors[i];
    data.firstFitModel[i] = result.firstFitModel[i];
    data.variedFluxes[i] = result.variedFluxes[i];
  }
}

EvaluationInputs InputsAsRun(const EvaluationInputs& inputs, const EvaluationResult& result) {
  EvaluationInputs shown = inputs;
  shown.variationCount = result.fitCount;
  return shown;
}
