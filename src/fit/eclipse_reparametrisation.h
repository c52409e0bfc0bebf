// The sampling parameters of a non-grazing eclipse (the body passes wholly behind the unit disk,
// 0 < Rp < 1): the pair (v, p) of the model is replaced by the durations (tE, tD), which a light
// curve measures almost independently of each other, while v, p and Rp correlate at |rho| ~ 0.97 and
// make an ensemble sampler crawl.
//
// The durations are the campaign's own:
//   tE = 2 sqrt((1 + Rp)^2 - p^2) / v  (first to last contact),
//   tD = 2 sqrt((1 - Rp)^2 - p^2) / v  (second to third contact).
// Inverted with D = tE^2 - tD^2 = 16 Rp / v^2:
//   v = 4 sqrt(Rp / D),  p^2 = (1 - Rp)^2 - 4 Rp tD^2 / D.
// The model depends on v and p only through s^2 = (dt v)^2 and p^2, so (v, p) and (|v|, |p|) give the
// same light curve; the sampling side always returns v > 0 and p > 0.
//
// A density flat in the model's (v, p) is, in (tE, tD), the absolute Jacobian determinant
//   |d(v, p) / d(tE, tD)| = 4 Rp v tE tD / (p D^2)
// (t0, Rp, Fs, Fp, m, a map to themselves). It grows without bound as p -> 0 (integrably, as
// 1 / sqrt of the distance from the line p = 0); the line itself has measure zero and is left out,
// so that no sampled point ever gets an infinite density.
#pragma once

#include "eclipse_model.h"

// Indices of the durations in a sampling vector (t0, tE, tD, Rp, Fs, Fp, m, a); the other six
// indices are the model's.
enum SamplingIndex : int { kTE = 2, kTD = 3 };

// The sampling vector of a model vector: true for a non-grazing event (v != 0, 0 < Rp < 1,
// |p| < 1 - Rp, all finite), false otherwise (sampling is then left unchanged).
bool SamplingFromModel(const ParameterVector& model, ParameterVector& sampling);

// The model vector (v > 0, p > 0) of a sampling vector, and the return value ln |d(v, p) / d(tE, tD)|.
// -infinity, with `model` unspecified, where no non-grazing event has these durations: Rp outside
// (0, 1), tD <= 0, tE <= tD, p^2 <= 0 from the formula above, or anything not finite.
long double ModelFromSampling(const ParameterVector& sampling, ParameterVector& model);
