// The posterior method's run.
#include "posterior_method.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chain_summary.h"
#include "error_methods.h"
#include "evaluation_core.h"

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

// Order matters here: the findings are reset, the residuals diagnosed and the settings echoed
// before TakeDirectFitAsBest can end the run, so a refused run still reports them. Then the setup
// is filled, the chain sampled, every draw stored, and a spread selection copied into the fit
// arrays. Only the last part sets results.ok.
bool RunPosteriorMethod(const MethodSettings& method, std::uint64_t seed, int threads, const EvaluationInputs& inputs,
                        DataSet& data, const EvaluationOutput& output, CampaignResults& results,
                        const DirectFitResult& direct) {
  NoiseSummary& noise = results.noise;
  noise = NoiseSummary{};
  noise.method = ErrorMethod::kPosterior;
  DiagnoseResiduals(inputs, data, direct.parameters, direct.Ok(), noise, CampaignThreadCount(threads));
  PosteriorFindings& found = noise.posterior;
  const PosteriorSettings& settings = method.posterior;
  found.noise = settings.noise;
  found.walkers = settings.walkers;
  found.maxSteps = settings.maxSteps;
  for (const ModelPriorSpec& prior : settings.priors) found.priorEcho.push_back(prior.echo);
  results.failedCopies = 0;
  results.cancelled = false;
  if (!TakeDirectFitAsBest("posterior", direct, inputs, data, output, results)) return false;

  PosteriorSetup setup;
  const int n = data.pointCount;
  // The data arrays count from 1 and the sampler's vectors from 0, so elements 1..n are copied and
  // the unused element 0 is left behind.
  setup.data.times.assign(data.times.begin() + 1, data.times.begin() + n + 1);
  setup.data.fluxes.assign(data.measuredFluxes.begin() + 1, data.measuredFluxes.begin() + n + 1);
  setup.data.errors.assign(data.fluxErrors.begin() + 1, data.fluxErrors.begin() + n + 1);
  for (int i = 1; i <= kParameterCount; ++i) setup.free[i] = ParameterFree(inputs, i);
  setup.best = direct.parameters;
  // Correlations become covariances through the errors: a correlation of 0.5 with errors 0.2 and
  // 0.4 gives 0.04. Without a usable direct fit, or where a parameter is not free, the variance on
  // the diagonal is NaN and the entries beside it are 0, so that an unknown scale cannot pass for
  // a real one.
  for (int i = 1; i <= kParameterCount; ++i)
    for (int j = 1; j <= kParameterCount; ++j)
      setup.covariance[i][j] = direct.Ok() && setup.free[i] && setup.free[j]
                                   ? direct.correlation[i][j] * direct.errors[i] * direct.errors[j]
                                   : (i == j ? kUndefined : 0);
  setup.noise = settings.noise;
  setup.options = inputs.model;
  setup.priors = settings.priors;
  setup.seed = seed;
  setup.threads = CampaignThreadCount(threads);
  setup.walkers = settings.walkers;
  setup.convergence.maxSteps = settings.maxSteps;
  const PosteriorSampling sampling = SamplePosterior(setup);
  // The chain's figures are taken over before the check for failure, so that the refused run keeps
  // them as well.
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
    return FailBeforeAnyCopy(NoiseSummary::Refusal::kNone,
                             Say("method.posterior_failed", {{"reason", TerminationName(sampling.termination)}}), inputs,
                             data, output, results);

  // Every draw; the noise parameters' figures are the chain summary's: the same values (the noise
  // entries of every stored draw, which close the sampled vector) in another order, sorted alike.
  auto draws = std::make_shared<std::vector<std::vector<long double>>>();
  const bool ou = settings.noise == NoiseKind::kWhiteAndOu;
  // These names set the column order of SamplesCsv; the values pushed to each row below must
  // follow the same order.
  found.noiseNames = ou ? std::vector<std::string>{"s", "A", "tau"} : std::vector<std::string>{"s"};
  for (std::size_t k = 0; k < sampling.models.size(); ++k) {
    // Index 0 of a parameter vector is unused and dropped here, which puts t0 at row[0], where
    // SamplesCsv reads it.
    std::vector<long double> row(sampling.models[k].value.begin() + 1, sampling.models[k].value.end());
    const OuNoise& drawn = sampling.noises[k];
    row.push_back(drawn.errorScale);
    if (ou) {
      row.push_back(drawn.amplitude);
      row.push_back(drawn.timeScale);
    }
    draws->push_back(std::move(row));
  }
  // The noise entries are the last of the summary. With 5 sampled model parameters and s, A, tau
  // there are 8 entries, and the first noise entry is at index 5.
  const std::size_t firstNoise = run.summary.parameters.size() - found.noiseNames.size();
  for (std::size_t k = 0; k < found.noiseNames.size(); ++k) {
    const ParameterSummary& p = run.summary.parameters[firstNoise + k];
    found.noiseMedian.push_back(p.quantile50);
    found.noise16.push_back(p.quantile16);
    found.noise84.push_back(p.quantile84);
  }
  found.sampleCount = static_cast<long long>(draws->size());
  found.draws = draws;

  // The draws in the fits' places.
  const std::vector<std::size_t> picked = EvenlySpread(sampling.models.size(), kDataCapacity);
  const int count = static_cast<int>(picked.size());
  found.reportedDraws = count;
  for (int k = 1; k <= count; ++k) {
    // The picked indices count from 0 and the result arrays from 1, so place 1 takes picked[0].
    const ParameterVector& m = sampling.models[picked[k - 1]];
    results.fitted[k] = m;
    EclipseDurations(m, results.tE[k], results.tD[k], results.fwhm[k]);
    long double chi2 = 0;
    for (int i = 1; i <= n; ++i) {
      // Each draw's chi2 uses the errors as measured; the draw's own noise parameters do not
      // enter.
      const long double r = (data.measuredFluxes[i] - OptionsModelFlux(inputs.model, m, data.times[i])) / data.fluxErrors[i];
      chi2 += r * r;
    }
    results.fitChi2[k] = chi2;
  }
  // FitsCsv writes completedFits lines, so this count must cover exactly the places filled above.
  results.fitCount = count;
  results.completedFits = count;
  results.chi2 = direct.chi2;
  results.ok = true;
  // No varied copies exist in this method: the model curve is the direct fit's, and the varied
  // fluxes are the measured ones.
  for (int i = 1; i <= n; ++i) {
    data.firstFitModel[i] = OptionsModelFlux(inputs.model, direct.parameters, data.times[i]);
    data.variedFluxes[i] = data.measuredFluxes[i];
  }
  return true;
}

