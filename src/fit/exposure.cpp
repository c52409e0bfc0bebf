// Finite exposures and the model with its options, for the fitter and the plot.
#include "exposure.h"

#include <cmath>

#include "limb_darkening.h"
#include "model_options.h"

namespace {
// The step is absolute, so a parameter that is exactly 0 still moves.
constexpr long double kDerivativeStep = 1e-8L;
}  // namespace

long double SubsampleOffset(long double exposure, int count, int j) {
  // With count 3 the offsets are -1/3, 0 and +1/3 of the exposure; an odd count puts its middle
  // sub-sample exactly on the mid-exposure time.
  return exposure * static_cast<long double>(2 * j + 1 - count) / static_cast<long double>(2 * count);
}

long double IngressDuration(const ParameterVector& parameters) {
  const long double v = std::fabs(parameters[kV]);
  const long double p = parameters[kP];
  const long double rp = std::fabs(parameters[kRp]);
  const long double outer = (1 + rp) * (1 + rp) - p * p;
  // The negated comparisons also turn NaN input away.
  if (!(outer > 0) || !(v > 0)) return NAN;
  const long double inner = (1 - rp) * (1 - rp) - p * p;
  const long double outerTime = std::sqrt(outer) / v;
  const long double innerTime = inner > 0 ? std::sqrt(inner) / v : 0;
  const long double ingress = outerTime - innerTime;
  // Rp = 0 makes both contact times equal, and that zero duration also comes out as NaN.
  return std::isfinite(ingress) && ingress > 0 ? ingress : NAN;
}

int DefaultSupersample(long double exposure, long double ingressDuration) {
  if (!(ingressDuration > 0) || !std::isfinite(ingressDuration)) return 3;
  // The header's error bound solved for K: an exposure as long as the ingress gives sqrt(1250) =
  // 35.4, which becomes 36 and then 37.
  const long double wanted = std::sqrt(exposure / (8e-4L * ingressDuration));
  // Written negated so that NaN and infinity stop here, before the conversion to int, which is
  // undefined for them.
  if (!(wanted < kMaxDefaultSupersample)) return kMaxDefaultSupersample;
  int count = static_cast<int>(std::ceil(wanted));
  if (count < 3) count = 3;
  // The cap is odd, so this step cannot pass it.
  if (count % 2 == 0) ++count;
  return count;
}

long double InstantModelFlux(const ModelOptions& options, const ParameterVector& parameters,
                             long double time) {
  if (!options.LimbDarkened()) return ModelFlux(parameters, time);
  return LimbDarkenedModelFlux(parameters, time, options.u1, options.u2);
}

long double OptionsModelFlux(const ModelOptions& options, const ParameterVector& parameters,
                             long double time) {
  if (!options.Exposed()) return InstantModelFlux(options, parameters, time);
  const int count = options.supersample;
  long double sum = 0;
  for (int j = 0; j < count; ++j)
    sum += InstantModelFlux(options, parameters, time + SubsampleOffset(options.exposure, count, j));
  return sum / count;
}

void EvaluateOptionsPoint(const ModelOptions& options, const ParameterVector& parameters,
                          long double time, ModelPoint& point) {
  EvaluateModelPoint(parameters, time, point);
  // Only the value is replaced; the geometry and other intermediates still describe the plain
  // model at mid-exposure.
  if (options.Active()) point.value = OptionsModelFlux(options, parameters, time);
}

void OptionsDerivativeColumn(const ModelOptions& options, const ParameterVector& parameters,
                             const long double* times, const ModelPoint* points, int count,
                             int index, long double* out) {
  if (!options.Active()) {
    ModelDerivativeColumn(parameters, times, points, count, index, out);
    return;
  }
  // Checked before index reaches the parameter array.
  if (index < 1 || index > kParameterCount) {
    for (int i = 0; i < count; ++i) out[i] = 0;
    return;
  }
  ParameterVector moved = parameters;
  moved[index] = parameters[index] + kDerivativeStep;
  for (int i = 0; i < count; ++i) {
    const long double value = OptionsModelFlux(options, moved, times[i]);
    // points[i].value must come from the same options, parameters and time, or the tiny step
    // magnifies the mismatch. The equality test also gives 0 for two equal infinities, whose
    // difference would be NaN.
    out[i] = value == points[i].value ? 0.0L : (value - points[i].value) / kDerivativeStep;
  }
}
