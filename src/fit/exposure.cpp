// Finite exposures and the model with its options, for the fitter and the plot.
#include "exposure.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "exposed_uniform_model.h"
#include "limb_darkening.h"
#include "model_kernel.h"
#include "model_options.h"

using model_kernel::kDerivativeStep;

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

namespace {

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }
bool SameParameters(const ParameterVector& a, const ParameterVector& b) {
  for (int j = 1; j <= kParameterCount; ++j)
    if (!SameBits(a[j], b[j])) return false;
  return true;
}

// The limb-darkened instantaneous model at one sub-sample time and the fluxes with each parameter
// moved by the step, each with the bits InstantModelFlux gives for the moved parameter vector (the
// uniform disks with an exposure are exposed_uniform_model.cpp's). The evaluation of a moved
// parameter repeats every operation that does not depend on it with the same operands, so those
// results are taken over: Fs, Fp, m and a leave the lost light as it is, and t0, v, p and Rp the
// trend or the fluxes.
struct SubsampleFluxes {
  const ModelOptions& options;
  const long double t0, v, p, rp, fs, fp, m, a;
  const long double movedT0, movedV, movedP, movedRp, movedFs, movedFp, movedM, movedA;

  SubsampleFluxes(const ModelOptions& o, const ParameterVector& q)
      : options(o), t0(q[kT0]), v(q[kV]), p(q[kP]), rp(q[kRp]), fs(q[kFs]), fp(q[kFp]), m(q[kM]),
        a(q[kA]), movedT0(t0 + kDerivativeStep), movedV(v + kDerivativeStep),
        movedP(p + kDerivativeStep), movedRp(rp + kDerivativeStep), movedFs(fs + kDerivativeStep),
        movedFp(fp + kDerivativeStep), movedM(m + kDerivativeStep), movedA(a + kDerivativeStep),
        lightApart(LightApart(std::fabs(rp))), movedLightApart(LightApart(std::fabs(movedRp))),
        lightHidden(LightHidden(std::fabs(rp))), movedLightHidden(LightHidden(std::fabs(movedRp))) {}

  // The bounds of Kept's shortcuts for Rp and the moved Rp, formed once.
  const long double lightApart, movedLightApart, lightHidden, movedLightHidden;

  // LimbDarkenedLostAtSquaredDistance's bounds beyond which it returns 0 and within which it
  // returns 1 without the square root (NaN where it takes no shortcut).
  static long double LightApart(long double r) {
    return r > 1e-1000L && r < 1e1000L ? (1 + r) * (1 + r) * (1 + 1e-14L) : __builtin_nanl("");
  }
  static long double LightHidden(long double r) {
    return r > 1e-1000L && r <= 0.5L ? (1 - r) * (1 - r) * (1 - 1e-14L) : __builtin_nanl("");
  }

  // The lost light's complement 1 - lost at the squared distance q, radius r.
  long double Kept(long double q, long double r, long double apart, long double hidden) const {
    if (q >= apart) return 1 - 0.0L;
    if (q <= hidden) return 1 - 1.0L;
    return 1 - LimbDarkenedLostAtSquaredDistance(q, std::fabs(r), options.u1, options.u2);
  }

  // The flux at the squared distance q with radius Rp (moved: Rp moved by the step), fluxes and
  // trend.
  inline __attribute__((always_inline)) long double At(long double q, bool moved, long double fsx,
                                                       long double fpx, long double trend) const {
    const long double r = moved ? movedRp : rp;
    return Kept(q, r, moved ? movedLightApart : lightApart, moved ? movedLightHidden : lightHidden) *
               fpx + fsx + trend;
  }

  // The instantaneous model at the time `time`, as InstantModelFlux gives it.
  inline __attribute__((always_inline)) long double Instant(long double time) const {
    const long double dt = time - t0;
    const long double s = dt * v;
    return At(p * p + s * s, false, fs, fp, model_kernel::Trend(dt, m, a));
  }

  // fluxes[index] for the listed indices at the time `time`.
  // The sums over the sub-sample times time + offsets[0..count-1] of the fluxes with each of the
  // eight parameters moved, each from +0 in sub-sample order: Evaluate for all eight, written out.
  void SumAllEight(long double time, const long double* offsets, int count, long double* sums) const {
    long double sT0 = 0, sV = 0, sP = 0, sRp = 0, sFs = 0, sFp = 0, sM = 0, sA = 0;
    const long double pp = p * p, movedPP = movedP * movedP;
    for (int j = 0; j < count; ++j) {
      const long double at = time + offsets[j];
      const long double dt = at - t0;
      const long double s = dt * v;
      const long double q = pp + s * s;
      const long double trend = model_kernel::Trend(dt, m, a);
      const long double dt1 = at - movedT0;
      const long double s1 = dt1 * v;
      sT0 += At(pp + s1 * s1, false, fs, fp, model_kernel::Trend(dt1, m, a));
      const long double sv = dt * movedV;
      sV += At(pp + sv * sv, false, fs, fp, trend);
      sP += At(movedPP + s * s, false, fs, fp, trend);
      sRp += At(q, true, fs, fp, trend);
      const long double kept = Kept(q, rp, lightApart, lightHidden);
      sFs += kept * fp + movedFs + trend;
      sFp += kept * movedFp + fs + trend;
      sM += kept * fp + fs + model_kernel::Trend(dt, movedM, a);
      sA += kept * fp + fs + model_kernel::Trend(dt, m, movedA);
    }
    sums[kT0] = sT0;
    sums[kV] = sV;
    sums[kP] = sP;
    sums[kRp] = sRp;
    sums[kFs] = sFs;
    sums[kFp] = sFp;
    sums[kM] = sM;
    sums[kA] = sA;
  }

  // True, for the limb-darkened body without an exposure, when the model at the time `time` and
  // the models with v, p or Rp moved all take the same shortcut of Kept (the disks apart, or the
  // body wholly hidden): they then have the same bits, and the v, p and Rp columns are +0.
  bool LightFlat(long double time) const {
    const long double dt = time - t0;
    const long double s = dt * v;
    const long double sv = dt * movedV;
    const long double q = p * p + s * s, qv = p * p + sv * sv, qp = movedP * movedP + s * s;
    if (q >= lightApart && qv >= lightApart && qp >= lightApart && q >= movedLightApart) return true;
    auto hidden = [](long double x, long double apart, long double wholly) {
      return !(x >= apart) && x <= wholly;
    };
    return hidden(q, lightApart, lightHidden) && hidden(qv, lightApart, lightHidden) &&
           hidden(qp, lightApart, lightHidden) && hidden(q, movedLightApart, movedLightHidden);
  }

  // The limb-darkened instantaneous model at the time `time` with its 1 - lost fraction.
  long double InstantKept(long double time, long double& kept) const {
    const long double dt = time - t0;
    const long double s = dt * v;
    kept = Kept(p * p + s * s, rp, lightApart, lightHidden);
    return kept * fp + fs + model_kernel::Trend(dt, m, a);
  }

  // fluxes[index] for the listed indices at the time `time`; with knownKept the 1 - lost fraction
  // at that time as InstantKept gave it.
  inline __attribute__((always_inline)) void Evaluate(long double time, const int* indices, int count,
                                                      long double* fluxes,
                                                      const long double* knownKept = nullptr) const {
    const long double dt = time - t0;
    const long double s = dt * v;
    const long double q = p * p + s * s;
    const long double trend = model_kernel::Trend(dt, m, a);
    // What the moves of Fs, Fp, m and a leave alone.
    long double kept = knownKept != nullptr ? *knownKept : 0;
    bool known = knownKept != nullptr;
    auto withKept = [&](long double fsx, long double fpx, long double trendx) {
      if (!known) {
        kept = Kept(q, rp, lightApart, lightHidden);
        known = true;
      }
      return kept * fpx + fsx + trendx;
    };
    for (int n = 0; n < count; ++n) {
      const int index = indices[n];
      long double flux = 0;
      switch (index) {
        case kT0: {
          const long double dt1 = time - movedT0;
          const long double s1 = dt1 * v;
          flux = At(p * p + s1 * s1, false, fs, fp, model_kernel::Trend(dt1, m, a));
          break;
        }
        case kV: {
          const long double s1 = dt * movedV;
          flux = At(p * p + s1 * s1, false, fs, fp, trend);
          break;
        }
        case kP: flux = At(movedP * movedP + s * s, false, fs, fp, trend); break;
        case kRp: flux = At(q, true, fs, fp, trend); break;
        case kFs: flux = withKept(movedFs, fp, trend); break;
        case kFp: flux = withKept(fs, movedFp, trend); break;
        case kM: flux = withKept(fs, fp, model_kernel::Trend(dt, movedM, a)); break;
        case kA: flux = withKept(fs, fp, model_kernel::Trend(dt, m, movedA)); break;
        default: break;
      }
      fluxes[index] = flux;
    }
  }
};

}  // namespace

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
  if (!options.Active()) {
    EvaluateModelPoint(parameters, time, point);
    return;
  }
  if (!options.Exposed()) {
    // Limb darkening alone: the lost light kept for the derivatives of Fs, Fp, m and a.
    const SubsampleFluxes kernel(options, parameters);
    point.geometry.kind = EclipseGeometry::kScaled;
    point.value = kernel.InstantKept(time, point.geometry.scale);
    return;
  }
  point.value = OptionsModelFlux(options, parameters, time);
}


void EvaluateOptionsPoints(const ModelOptions& options, const ParameterVector& parameters,
                           const long double* times, int count, ModelPoint* points,
                           SubsampleGeometries* geometries) {
  if (geometries != nullptr) {
    geometries->valid = false;
    geometries->entries.clear();
  }
  if (!options.Active()) {
    EvaluateModelPoints(parameters, times, count, points);
    return;
  }
  if (!options.Exposed()) {
    const SubsampleFluxes kernel(options, parameters);
    for (int i = 0; i < count; ++i) {
      points[i].geometry.kind = EclipseGeometry::kScaled;
      points[i].value = kernel.InstantKept(times[i], points[i].geometry.scale);
    }
    return;
  }
  const int subsamples = options.supersample;
  std::vector<long double> offsets(subsamples);
  for (int j = 0; j < subsamples; ++j) offsets[j] = SubsampleOffset(options.exposure, subsamples, j);
  if (!options.LimbDarkened()) {
    EvaluateExposedUniformPoints(parameters, offsets.data(), subsamples, times, count, points,
                                 geometries != nullptr ? &geometries->entries : nullptr);
    if (geometries != nullptr) {
      geometries->valid = true;
      geometries->parameters = parameters;
      geometries->exposure = options.exposure;
      geometries->supersample = subsamples;
      geometries->times = times;
      geometries->count = count;
    }
    return;
  }
  const SubsampleFluxes kernel(options, parameters);
  for (int i = 0; i < count; ++i) {
    long double sum = 0;
    for (int j = 0; j < subsamples; ++j) sum += kernel.Instant(times[i] + offsets[j]);
    points[i].value = sum / subsamples;
  }
}

void OptionsDerivativeColumns(const ModelOptions& options, const ParameterVector& parameters,
                              const long double* times, const ModelPoint* points, int count,
                              const int* indices, int indexCount, long double* const* out,
                              DerivativeSupportRange* geometryWindow,
                              const SubsampleGeometries* geometries) {
  if (geometryWindow != nullptr) *geometryWindow = {0, count > 0 ? count : 0};
  if (!options.Active()) {
    for (int n = 0; n < indexCount; ++n)
      ModelDerivativeColumn(parameters, times, points, count, indices[n], out[n]);
    return;
  }
  // Indices the model has, each once; the others get +0 columns.
  int wanted[kParameterCount];
  int slot[kParameterCount + 1];
  int wantedCount = 0;
  for (int index = 0; index <= kParameterCount; ++index) slot[index] = -1;
  for (int n = 0; n < indexCount; ++n) {
    const int index = indices[n];
    if (index < 1 || index > kParameterCount) {
      for (int i = 0; i < count; ++i) out[n][i] = 0;
    } else if (slot[index] < 0) {
      slot[index] = n;
      wanted[wantedCount++] = index;
    }
  }
  const bool exposed = options.Exposed();
  const int subsamples = exposed ? options.supersample : 1;
  std::vector<long double> offsets(subsamples, 0.0L);
  if (exposed)
    for (int j = 0; j < subsamples; ++j) offsets[j] = SubsampleOffset(options.exposure, subsamples, j);
  if (exposed && !options.LimbDarkened()) {
    // Each wanted index once (into the column of its first listing), then copies for repeated ones.
    long double* outs[kParameterCount];
    for (int n = 0; n < wantedCount; ++n) outs[n] = out[slot[wanted[n]]];
    const bool keptFits = geometries != nullptr && geometries->valid && geometries->times == times &&
                          geometries->count == count && geometries->supersample == subsamples &&
                          SameBits(geometries->exposure, options.exposure) &&
                          SameParameters(geometries->parameters, parameters);
    ExposedUniformColumns(parameters, offsets.data(), subsamples, times, points, count, wanted,
                          wantedCount, outs, geometryWindow,
                          keptFits ? &geometries->entries : nullptr);
    for (int n = 0; n < indexCount; ++n) {
      const int index = indices[n];
      if (index < 1 || index > kParameterCount || slot[index] == n) continue;
      for (int i = 0; i < count; ++i) out[n][i] = out[slot[index]][i];
    }
    return;
  }
  const SubsampleFluxes kernel(options, parameters);
  // Outside the window the fluxes with v, p or Rp moved have the bits of the point's value: only
  // the other indices are evaluated there.
  int flatFirst = 0, flatLast = count;
  int others[kParameterCount];
  int otherCount = 0;
  if (!exposed && geometryWindow != nullptr && (slot[kV] >= 0 || slot[kP] >= 0 || slot[kRp] >= 0)) {
    // The points at either end whose v, p and Rp columns are certainly +0.
    int first = 0, last = count;
    while (first < count && kernel.LightFlat(times[first])) ++first;
    while (last > first && kernel.LightFlat(times[last - 1])) --last;
    *geometryWindow = {first, last};
    flatFirst = first, flatLast = last;
    for (int n = 0; n < wantedCount; ++n)
      if (wanted[n] != kV && wanted[n] != kP && wanted[n] != kRp) others[otherCount++] = wanted[n];
  }
  long double fluxes[kParameterCount + 1];
  long double sums[kParameterCount + 1];
  for (int i = 0; i < count; ++i) {
    long double* moved = fluxes;
    if (exposed) {
      // The mean over the exposure, summed from +0 in sub-sample order as OptionsModelFlux sums.
      if (wantedCount == kParameterCount) {
        kernel.SumAllEight(times[i], offsets.data(), subsamples, sums);
      } else {
        for (int n = 0; n < wantedCount; ++n) sums[wanted[n]] = 0;
        for (int j = 0; j < subsamples; ++j) {
          kernel.Evaluate(times[i] + offsets[j], wanted, wantedCount, fluxes);
          for (int n = 0; n < wantedCount; ++n) sums[wanted[n]] += fluxes[wanted[n]];
        }
      }
      for (int n = 0; n < wantedCount; ++n) sums[wanted[n]] = sums[wanted[n]] / subsamples;
      moved = sums;
    } else if (i < flatFirst || i >= flatLast) {
      kernel.Evaluate(times[i], others, otherCount, fluxes, &points[i].geometry.scale);
      fluxes[kV] = fluxes[kP] = fluxes[kRp] = points[i].value;
    } else {
      kernel.Evaluate(times[i], wanted, wantedCount, fluxes, &points[i].geometry.scale);
    }
    const long double value = points[i].value;
    for (int n = 0; n < indexCount; ++n) {
      const int index = indices[n];
      if (index < 1 || index > kParameterCount) continue;
      const long double flux = moved[index];
      out[n][i] = flux == value ? 0.0L : (flux - value) / kDerivativeStep;
    }
  }
}

void OptionsDerivativeColumn(const ModelOptions& options, const ParameterVector& parameters,
                             const long double* times, const ModelPoint* points, int count,
                             int index, long double* out) {
  OptionsDerivativeColumns(options, parameters, times, points, count, &index, 1, &out);
}
