// The map between the model's (v, p) and the durations (tE, tD), and its Jacobian.
#include "eclipse_reparametrisation.h"

#include <cmath>
#include <limits>

#include "natural_log.h"

// Converts between (v, p) and (tE, tD) and supplies the log Jacobian that keeps a prior flat in
// the model's terms. Both directions copy the other six parameters and refuse grazing or
// non-finite input. This direction takes absolute values first, so a round trip returns positive v
// and p.
bool SamplingFromModel(const ParameterVector& model, ParameterVector& sampling) {
  const long double v = std::fabs(model[kV]);
  const long double p = std::fabs(model[kP]);
  const long double rp = model[kRp];
  for (int i = 1; i <= kParameterCount; ++i)
    if (!std::isfinite(model[i])) return false;
  if (!(v > 0) || !(rp > 0) || !(rp < 1) || !(p < 1 - rp)) return false;
  ParameterVector out = model;
  out[kTE] = std::sqrt((rp + 1) * (rp + 1) - p * p) * (2 / v);
  out[kTD] = std::sqrt((1 - rp) * (1 - rp) - p * p) * (2 / v);
  if (!(out[kTD] > 0) || !(out[kTE] > out[kTD]) || !std::isfinite(out[kTE])) return false;
  sampling = out;
  return true;
}

// With Rp = 0.25, tD = 0.6 and tE^2 = 1.36, d is 1 and q is 0.5625 - 0.36 = 0.2025, giving v = 2,
// p = 0.45 and a Jacobian near 3.11.
long double ModelFromSampling(const ParameterVector& sampling, ParameterVector& model) {
  constexpr long double kOutside = -std::numeric_limits<long double>::infinity();
  for (int i = 1; i <= kParameterCount; ++i)
    if (!std::isfinite(sampling[i])) return kOutside;
  const long double tE = sampling[kTE];
  const long double tD = sampling[kTD];
  const long double rp = sampling[kRp];
  if (!(rp > 0) || !(rp < 1) || !(tD > 0) || !(tE > tD)) return kOutside;
  // D as a product, so that nearly equal durations keep their digits.
  const long double d = (tE - tD) * (tE + tD);
  const long double q = (1 - rp) * (1 - rp) - 4 * rp * (tD * tD / d);
  // The negated tests also reject NaN, and q = 0 must go because the Jacobian divides by p.
  if (!(q > 0) || !std::isfinite(d) || !(d > 0)) return kOutside;
  model = sampling;
  const long double v = 4 * std::sqrt(rp / d);
  const long double p = std::sqrt(q);
  model[kV] = v;
  model[kP] = p;
  const long double jacobian = 4 * rp * v * tE * tD / (p * d * d);
  if (!(jacobian > 0) || !std::isfinite(jacobian) || !std::isfinite(v)) return kOutside;
  return NaturalLog(jacobian);
}
