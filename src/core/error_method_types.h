// The error methods' settings and findings as plain types, for the campaign, the evaluation core, the
// report and the JSON; what they mean and the functions that make them are in error_methods.h.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

#include "noise_statistics.h"

class RandomSource;

enum class ErrorMethod { kMonteCarlo, kAutoregressive, kPermutation };

// How an evaluation estimates its errors.
struct MethodSettings {
  ErrorMethod method = ErrorMethod::kMonteCarlo;
  bool scaleErrors = false;  // multiply the flux errors by ErrorScaleFactor before the campaign
};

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
  // Why ar or permutation ran no fit: none, no usable direct fit, no noise model in the residuals,
  // too few points for a shift.
  enum class Refusal { kNone, kNoDirectFit, kNoNoiseModel, kTooFewPoints } refusal = Refusal::kNone;
};

// Fills copy[1..pointCount] for fit k (1-based), drawing from `random`.
using CopyMaker = std::function<void(std::int32_t k, RandomSource& random, long double* copy)>;
