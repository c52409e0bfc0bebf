// The posterior method's run and the coverage audit.
#include "posterior_method.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "chain_summary.h"
#include "error_methods.h"
#include "evaluation_core.h"
#include "exponential.h"
#include "start_ball.h"

namespace {

constexpr long double kUndefined = std::numeric_limits<long double>::quiet_NaN();

const char* TerminationName(SamplerTermination t) {
  switch (t) {
    case SamplerTermination::kTooFewWalkers: return "too few walkers";
    case SamplerTermination::kDegenerateStart: return "degenerate start";
    case SamplerTermination::kStartOutsideSupport: return "start outside the support";
    case SamplerTermination::kNotFinite: return "log posterior not finite";
    default: return "not run";
  }
}

}  // namespace

bool RunPosteriorMethod(const EvaluationRequest& request, const EvaluationInputs& inputs, DataSet& data,
                        const EvaluationOutput& output, CampaignResults& results, const DirectFitResult& direct) {
  NoiseSummary& noise = results.noise;
  noise = NoiseSummary{};
  noise.method = ErrorMethod::kPosterior;
  DiagnoseResiduals(inputs, data, direct.parameters, direct.Ok(), noise);
  PosteriorFindings& found = noise.posterior;
  const PosteriorSettings& settings = request.method.posterior;
  found.noise = settings.noise;
  found.walkers = settings.walkers;
  found.maxSteps = settings.maxSteps;
  for (const ModelPriorSpec& prior : settings.priors) found.priorEcho.push_back(prior.echo);
  results.failedCopies = 0;
  results.cancelled = false;
  auto fail = [&](const CoreMessage& reason, bool refusal) {
    if (refusal) noise.refusal = NoiseSummary::Refusal::kNoDirectFit;
    output.Tell(reason, MessageDestination::kConsoleAndResultFile);
    output.Tell(Say("campaign.failed"), MessageDestination::kConsoleAndResultFile);
    for (int j = 1; j <= data.pointCount; ++j) data.firstFitModel[j] = data.fluxes[j];
    results.fitCount = inputs.variationCount > 0 ? inputs.variationCount : 0;
    results.completedFits = 0;
    results.chi2 = kUndefined;
    results.ok = false;
    return false;
  };
  if (!UsableAsBestFit(direct)) return fail(Say("method.no_direct_fit", {{"method", "posterior"}}), true);
  if (!direct.Ok()) {
    noise.fromUnconvergedFit = true;
    output.Tell(Say("method.unconverged_direct_fit", {{"method", "posterior"}}), MessageDestination::kConsoleAndResultFile);
  }

  PosteriorSetup setup;
  const int n = data.pointCount;
  setup.data.times.assign(data.times.begin() + 1, data.times.begin() + n + 1);
  setup.data.fluxes.assign(data.measuredFluxes.begin() + 1, data.measuredFluxes.begin() + n + 1);
  setup.data.errors.assign(data.fluxErrors.begin() + 1, data.fluxErrors.begin() + n + 1);
  for (int i = 1; i <= kParameterCount; ++i) setup.free[i] = ParameterFree(inputs, i);
  setup.best = direct.parameters;
  for (int i = 1; i <= kParameterCount; ++i)
    for (int j = 1; j <= kParameterCount; ++j)
      setup.covariance[i][j] = direct.Ok() && setup.free[i] && setup.free[j]
                                   ? direct.correlation[i][j] * direct.errors[i] * direct.errors[j]
                                   : (i == j ? kUndefined : 0);
  setup.noise = settings.noise;
  setup.options = inputs.model;
  setup.priors = settings.priors;
  setup.seed = request.seed;
  setup.threads = CampaignThreadCount(request.threads);
  setup.walkers = settings.walkers;
  setup.convergence.maxSteps = settings.maxSteps;
  const PosteriorSampling sampling = SamplePosterior(setup);
  found.sampled = sampling.sampled;
  found.reparametrised = sampling.reparametrised;
  found.names = sampling.names;
  const PosteriorRun& run = sampling.run;
  found.converged = run.converged;
  found.steps = run.steps;
  found.burnIn = run.burnIn;
  found.thin = run.thin;
  found.acceptance = run.acceptanceFraction;
  found.lengthInTau = run.lengthInTau;
  found.tau = run.tau;
  found.effectiveSamples = run.effectiveSamples;
  if (!sampling.sampled)
    return fail(Say("method.posterior_failed", {{"reason", TerminationName(sampling.termination)}}), false);

  // Every draw, and the noise parameters' figures over all of them.
  auto draws = std::make_shared<std::vector<std::vector<long double>>>();
  const bool ou = settings.noise == NoiseKind::kWhiteAndOu;
  found.noiseNames = ou ? std::vector<std::string>{"s", "A", "tau"} : std::vector<std::string>{"s"};
  std::vector<std::vector<long double>> noiseColumns(found.noiseNames.size());
  for (std::size_t k = 0; k < sampling.models.size(); ++k) {
    std::vector<long double> row(sampling.models[k].value.begin() + 1, sampling.models[k].value.end());
    const OuNoise& drawn = sampling.noises[k];
    row.push_back(drawn.errorScale);
    noiseColumns[0].push_back(drawn.errorScale);
    if (ou) {
      row.push_back(drawn.amplitude);
      row.push_back(drawn.timeScale);
      noiseColumns[1].push_back(drawn.amplitude);
      noiseColumns[2].push_back(drawn.timeScale);
    }
    draws->push_back(std::move(row));
  }
  for (const auto& column : noiseColumns) {
    found.noiseMedian.push_back(Quantile(column, 0.5L));
    found.noise16.push_back(Quantile(column, 0.16L));
    found.noise84.push_back(Quantile(column, 0.84L));
  }
  found.sampleCount = static_cast<long long>(draws->size());
  found.draws = draws;

  // The draws in the fits' places.
  const std::vector<std::size_t> picked = EvenlySpread(sampling.models.size(), kDataCapacity);
  const int count = static_cast<int>(picked.size());
  found.reportedDraws = count;
  for (int k = 1; k <= count; ++k) {
    const ParameterVector& m = sampling.models[picked[k - 1]];
    results.fitted[k] = m;
    EclipseDurations(m, results.tE[k], results.tD[k], results.fwhm[k]);
    long double chi2 = 0;
    for (int i = 1; i <= n; ++i) {
      const long double r = (data.measuredFluxes[i] - OptionsModelFlux(inputs.model, m, data.times[i])) / data.fluxErrors[i];
      chi2 += r * r;
    }
    results.fitChi2[k] = chi2;
  }
  results.fitCount = count;
  results.completedFits = count;
  results.chi2 = direct.chi2;
  results.ok = true;
  for (int i = 1; i <= n; ++i) {
    data.firstFitModel[i] = OptionsModelFlux(inputs.model, direct.parameters, data.times[i]);
    data.variedFluxes[i] = data.measuredFluxes[i];
  }
  return true;
}

AuditFindings RunCoverageAudit(const EvaluationRequest& request, const CampaignResults& results,
                               const DirectFitResult& direct) {
  AuditFindings audit;
  audit.copies = request.method.auditCopies;
  // The fitted model: the direct fit, for the posterior the medians of its draws (with priors the
  // posterior's values are not the direct fit's).
  ParameterVector best = direct.parameters;
  if (results.noise.method == ErrorMethod::kPosterior && results.statisticsFitCount > 0) {
    for (int j = 1; j <= kParameterCount; ++j) {
      std::vector<long double> values(results.statisticsFitCount + 1);
      for (int f = 1; f <= results.statisticsFitCount; ++f) values[f] = results.fitted[f][j];
      best[j] = QuantilesOf(values.data(), results.statisticsFitCount).median;
    }
  }
  long double bestValues[kAuditQuantities + 1] = {};
  for (int j = 1; j <= kParameterCount; ++j) bestValues[j] = best[j];
  EclipseDurations(best, bestValues[9], bestValues[10], bestValues[11]);
  EvaluationInputs inputs;
  inputs.held = request.held;
  inputs.varySlope = request.varySlope;
  inputs.varyQuadratic = request.varyQuadratic;
  for (int j = 1; j <= kParameterCount; ++j) audit.audited[j] = ParameterFree(inputs, j);
  for (int d = 9; d <= 11; ++d) audit.audited[d] = std::isfinite(bestValues[d]);

  // The noise model fitted.
  const NoiseSummary& noise = results.noise;
  const std::size_t n = request.times.size();
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return request.times[a] < request.times[b]; });
  std::vector<long double> model(n);
  for (std::size_t i = 0; i < n; ++i) model[i] = OptionsModelFlux(request.model, best, request.times[i]);
  long double scale = 1, amplitude = 0, timeScale = 1;
  if (noise.method == ErrorMethod::kPosterior && !noise.posterior.noiseMedian.empty()) {
    scale = noise.posterior.noiseMedian[0];
    if (noise.posterior.noiseMedian.size() == 3) {
      amplitude = noise.posterior.noiseMedian[1];
      timeScale = noise.posterior.noiseMedian[2];
    }
  }
  const bool ar = noise.method == ErrorMethod::kAutoregressive && noise.ar.valid;

  for (int k = 1; k <= audit.copies; ++k) {
    EvaluationRequest copy = request;
    copy.method.auditCopies = 0;
    copy.seed = request.seed + static_cast<std::uint64_t>(k);
    std::mt19937_64 random(copy.seed);
    PolarGaussian gaussian;
    std::vector<long double> deviation(n, 0);
    if (ar) {
      MersenneTwisterRandom source;
      source.Seed(copy.seed);
      NormalDeviates deviates([&source] { return source.Uniform(); });
      const std::vector<long double> series =
          SimulateAr(noise.ar.model, static_cast<int>(n), ArDecayLength(noise.ar.model, 1e-10L), deviates);
      for (std::size_t t = 0; t < n; ++t) deviation[order[t]] = std::fabs(request.errors[order[t]]) * series[t];
    } else {
      long double state = 0;
      for (std::size_t t = 0; t < n; ++t) {
        const std::size_t i = order[t];
        deviation[i] = scale * std::fabs(request.errors[i]) * gaussian(random);
        if (amplitude > 0) {
          const long double phi = t == 0 ? 0 : Exponential(-(request.times[i] - request.times[order[t - 1]]) / timeScale);
          state = phi * state + amplitude * std::sqrt(1 - phi * phi) * gaussian(random);
          deviation[i] += state;
        }
      }
    }
    for (std::size_t i = 0; i < n; ++i) copy.fluxes[i] = model[i] + deviation[i];
    const EvaluationResult evaluated = Evaluate(copy);
    if (!evaluated.Usable()) continue;
    ++audit.evaluated;
    const CampaignResults& c = *evaluated.campaign;
    const int used = c.statisticsFitCount;
    for (int q = 1; q <= kAuditQuantities; ++q) {
      if (!audit.audited[q]) continue;
      std::vector<long double> values(used + 1);
      for (int f = 1; f <= used; ++f)
        values[f] = q <= kParameterCount ? c.fitted[f][q] : q == 9 ? c.tE[f] : q == 10 ? c.tD[f] : c.fwhm[f];
      const Quantiles range = QuantilesOf(values.data(), used);
      if (range.p16 <= bestValues[q] && bestValues[q] <= range.p84) ++audit.holds[q];
    }
  }
  return audit;
}
