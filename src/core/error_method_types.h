// The error methods' settings and findings as plain types, for the campaign, the evaluation core, the
// report and the JSON; what they mean and the functions that make them are in error_methods.h.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "noise_statistics.h"
#include "posterior_sampling.h"

class RandomSource;

enum class ErrorMethod { kMonteCarlo, kAutoregressive, kPermutation, kPosterior };

// The posterior's settings (method posterior): the noise model, the user's priors on model
// parameters (in the model's units: t0 in hours), the sampler's walkers and step cap.
struct PosteriorSettings {
  NoiseKind noise = NoiseKind::kWhiteAndOu;
  std::vector<ModelPriorSpec> priors;
  int walkers = 32;
  long long maxSteps = 20000;
};

// How an evaluation estimates its errors.
struct MethodSettings {
  ErrorMethod method = ErrorMethod::kMonteCarlo;
  bool scaleErrors = false;  // multiply the flux errors by ErrorScaleFactor before the campaign
  PosteriorSettings posterior;
  // The coverage audit: this many copies of the best fit plus noise of the fitted noise model,
  // each evaluated with the same method (0: none); run by the caller after Evaluate
  // (AuditEvaluation, coverage_audit.h).
  int auditCopies = 0;
};

// What the posterior's run found (method posterior).
struct PosteriorFindings {
  bool sampled = false;         // a usable chain
  bool converged = false;       // the stop rule was met before the cap
  bool reparametrised = false;  // sampled in durations (tE, tD), else in v and p
  NoiseKind noise = NoiseKind::kWhiteAndOu;
  int walkers = 0;
  long long steps = 0, maxSteps = 0, burnIn = 0;
  int thin = 1;
  long double acceptance = 0, lengthInTau = 0;
  std::vector<std::string> names;         // of the sampled entries
  std::vector<long double> tau, effectiveSamples;  // per sampled entry, in steps
  long long sampleCount = 0;              // draws after the burn-in, thinned
  int reportedDraws = 0;                  // of them in the statistics (at most kDataCapacity)
  // The noise parameters' median and 16/84 % points over all draws: s, and A and tau for ou.
  std::vector<std::string> noiseNames;
  std::vector<long double> noiseMedian, noise16, noise84;
  std::vector<std::string> priorEcho;     // the user's priors, as given
  // Every draw: t0 (hours), v, p, Rp, Fs, Fp, m, a, then the noise parameters.
  std::shared_ptr<const std::vector<std::vector<long double>>> draws;
};

// The coverage audit's findings (MethodSettings::auditCopies): per parameter (1..8) and duration
// (tE, tD, FWHM at 9..11), the copies whose 16-84 % range holds the best fit's value.
constexpr int kAuditQuantities = 11;
struct AuditFindings {
  int copies = 0;     // asked for
  int evaluated = 0;  // evaluations that completed (the others count as not holding)
  std::array<int, kAuditQuantities + 1> holds{};
  std::array<bool, kAuditQuantities + 1> audited{};  // free parameters and defined durations
};
constexpr int kAuditTE = 9, kAuditTD = 10, kAuditFwhm = 11;  // the durations' places

// The name of the audit's quantity q (1..kAuditQuantities), as the report and the JSON give it.
inline const char* AuditQuantityName(int q) {
  static const char* const kNames[] = {"", "t0", "v", "p", "Rp", "Fs", "Fp", "m", "a", "tE", "tD", "FWHM"};
  return kNames[q];
}

// The share of the copies whose range held quantity q's value, and its binomial standard error
// sqrt(share (1 - share) / copies).
inline long double AuditShare(const AuditFindings& a, int q) {
  return static_cast<long double>(a.holds[q]) / a.copies;
}
inline long double AuditShareError(const AuditFindings& a, int q) {
  const long double share = AuditShare(a, q);
  return std::sqrt(share * (1 - share) / a.copies);
}

// A hint line is given for beta and for the reduced chi² above this value.
constexpr long double kNoiseHintLimit = 1.2L;

// What the evaluation found about the noise and which method it used. NaN where not computed.
struct NoiseSummary {
  ErrorMethod method = ErrorMethod::kMonteCarlo;
  long double beta = std::numeric_limits<long double>::quiet_NaN();
  long double reducedChi2 = std::numeric_limits<long double>::quiet_NaN();
  bool scaled = false;  // the flux errors were multiplied by scaleFactor
  long double scaleFactor = 1;
  ArEstimate ar;        // the noise model of method ar
  int shiftCount = 0;   // the shifts of method permutation
  int copyCount = 0;     // ar, permutation: the copies fitted (the campaign's fits)
  int failedCopies = 0;  // ar, permutation: copies whose fit failed, left out of the statistics
  bool fromUnconvergedFit = false;  // ar, permutation: the best fit is a direct fit that did not converge
  PosteriorFindings posterior;  // method posterior
  AuditFindings audit;          // --audit
  // Why ar or permutation ran no fit: none, no usable direct fit, no noise model in the residuals,
  // too few points for a shift.
  enum class Refusal { kNone, kNoDirectFit, kNoNoiseModel, kTooFewPoints } refusal = Refusal::kNone;
};

// Fills copy[1..pointCount] for fit k (1-based), drawing from `random`.
using CopyMaker = std::function<void(std::int32_t k, RandomSource& random, long double* copy)>;
