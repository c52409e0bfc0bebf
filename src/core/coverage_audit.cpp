// The coverage audit: copies of the fitted model with the fitted noise, evaluated again.
#include "coverage_audit.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "error_methods.h"
#include "evaluation_core.h"
#include "event_search.h"
#include "exponential.h"
#include "start_ball.h"

// Tests how far the reported ranges can be believed: it simulates measurements from the fitted
// model, puts each set through the whole evaluation and counts how often the 16-84 % range
// contains the value the simulation started from. RunCoverageAudit first fixes the true values and
// the noise parameters, then loops over the copies, which share nothing but these. Arrays of
// values per quantity run from index 1, the parameters first and the three durations after them.
// AuditEvaluation is the entry point and stores the findings in the campaign it was given.
AuditFindings RunCoverageAudit(const EvaluationRequest& request, const CampaignResults& results,
                               const DirectFitResult& direct) {
  AuditFindings audit;
  audit.copies = request.method.auditCopies;
  // The fitted model: the direct fit, for the posterior the medians of its draws (with priors the
  // posterior's values are not the direct fit's).
  ParameterVector best = direct.parameters;
  if (results.noise.method == ErrorMethod::kPosterior && results.statisticsFitCount > 0) {
    // Entry 0 of `values` stays unused because the fits count from 1, here and in the loop over
    // the copies.
    for (int j = 1; j <= kParameterCount; ++j) {
      std::vector<long double> values(results.statisticsFitCount + 1);
      for (int f = 1; f <= results.statisticsFitCount; ++f) values[f] = results.fitted[f][j];
      best[j] = QuantilesOf(values.data(), results.statisticsFitCount).median;
    }
  }
  long double bestValues[kAuditQuantities + 1] = {};
  for (int j = 1; j <= kParameterCount; ++j) bestValues[j] = best[j];
  EclipseDurations(best, bestValues[kAuditTE], bestValues[kAuditTD], bestValues[kAuditFwhm]);
  EvaluationInputs inputs;
  inputs.held = request.held;
  inputs.varySlope = request.varySlope;
  inputs.varyQuadratic = request.varyQuadratic;
  // Held parameters are left out: they are not fitted, so counting them would test nothing.
  for (int j = 1; j <= kParameterCount; ++j) audit.audited[j] = ParameterFree(inputs, j);
  // A duration that is not finite could never lie inside a range, so it would count as a miss in
  // every copy.
  for (int d = kAuditTE; d <= kAuditFwhm; ++d) audit.audited[d] = std::isfinite(bestValues[d]);

  // The noise model fitted.
  const NoiseSummary& noise = results.noise;
  const std::size_t n = request.times.size();
  const std::vector<std::size_t> order = TimeOrder(request.times);
  std::vector<long double> model(n);
  for (std::size_t i = 0; i < n; ++i) model[i] = OptionsModelFlux(request.model, best, request.times[i]);
  // These defaults mean white noise of exactly the flux errors; they stay in force for every
  // method but the posterior.
  long double scale = 1, amplitude = 0, timeScale = 1;
  if (noise.method == ErrorMethod::kPosterior && !noise.posterior.noiseMedian.empty()) {
    scale = noise.posterior.noiseMedian[0];
    // Three medians are the white factor, the amplitude and the time scale; with any other number
    // only the white factor is used.
    if (noise.posterior.noiseMedian.size() == 3) {
      amplitude = noise.posterior.noiseMedian[1];
      timeScale = noise.posterior.noiseMedian[2];
    }
  }
  const bool ar = noise.method == ErrorMethod::kAutoregressive && noise.ar.valid;

  for (int k = 1; k <= audit.copies; ++k) {
    EvaluationRequest copy = request;
    // With a count of 0 AuditEvaluation returns at once for a copy, so a copy never starts an
    // audit of its own.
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
      // The series runs in time order while the request may not, so value t goes to the point
      // order[t].
      for (std::size_t t = 0; t < n; ++t) deviation[order[t]] = std::fabs(request.errors[order[t]]) * series[t];
    } else {
      long double state = 0;
      for (std::size_t t = 0; t < n; ++t) {
        const std::size_t i = order[t];
        deviation[i] = scale * std::fabs(request.errors[i]) * gaussian(random);
        if (amplitude > 0) {
          // The factor sqrt(1 - phi²) keeps the variance at amplitude² for any gap. A gap of one
          // timeScale gives phi = 0.368 and a factor of 0.930; two points at the same time give
          // phi = 1 and share one state. The first point has phi = 0 and so starts at the full
          // amplitude.
          const long double phi = t == 0 ? 0 : Exponential(-(request.times[i] - request.times[order[t - 1]]) / timeScale);
          state = phi * state + amplitude * std::sqrt(1 - phi * phi) * gaussian(random);
          deviation[i] += state;
        }
      }
    }
    for (std::size_t i = 0; i < n; ++i) copy.fluxes[i] = model[i] + deviation[i];
    const EvaluationResult evaluated = Evaluate(copy);
    // A copy without a usable campaign counts neither as evaluated nor as a miss, so `holds` must
    // be read against `evaluated`, not against `copies`.
    if (!evaluated.Usable()) continue;
    ++audit.evaluated;
    const CampaignResults& c = *evaluated.campaign;
    const int used = c.statisticsFitCount;
    for (int q = 1; q <= kAuditQuantities; ++q) {
      if (!audit.audited[q]) continue;
      std::vector<long double> values(used + 1);
      for (int f = 1; f <= used; ++f)
        values[f] = q <= kParameterCount ? c.fitted[f][q] : q == kAuditTE ? c.tE[f] : q == kAuditTD ? c.tD[f] : c.fwhm[f];
      const Quantiles range = QuantilesOf(values.data(), used);
      // Both ends belong to the range. Of 100 evaluated copies about 68 should count here if the
      // ranges are right.
      if (range.p16 <= bestValues[q] && bestValues[q] <= range.p84) ++audit.holds[q];
    }
  }
  return audit;
}

void AuditEvaluation(const EvaluationRequest& request, EvaluationResult& result) {
  // Usable() is asked first because the next line dereferences the campaign.
  if (request.method.auditCopies <= 0 || !result.Usable() || !UsableAsBestFit(result.direct)) return;
  result.campaign->noise.audit = RunCoverageAudit(request, *result.campaign, result.direct);
}
