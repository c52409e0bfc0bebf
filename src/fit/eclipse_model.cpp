// The eclipse light-curve model: the parameter vector, the model flux and its forward-difference
// derivatives. All arithmetic is long double.
#include "eclipse_model.h"

#include <cmath>
#include <limits>

#include "arctangent.h"
#include "model_kernel.h"

using namespace model_kernel;

namespace {
constexpr long double kInfiniteDistance = __builtin_huge_vall();
}  // namespace

ParameterVector MakeParameterVector(long double t0, long double v, long double p, long double rp,
                                    long double fs, long double fp, long double m, long double a) {
  ParameterVector parameters;
  parameters[kT0] = t0;
  parameters[kV] = v;
  parameters[kP] = p;
  parameters[kRp] = rp;
  parameters[kFs] = fs;
  parameters[kFp] = fp;
  parameters[kM] = m;
  parameters[kA] = a;
  return parameters;
}

namespace {

long double Distance(long double p, long double s) { return std::sqrt(p * p + s * s); }

}  // namespace


void EvaluateModelPoint(const ParameterVector& parameters, long double time, ModelPoint& point) {
  point.dt = time - parameters[kT0];
  point.s = point.dt * parameters[kV];
  point.d = Distance(parameters[kP], point.s);
  point.trend = Trend(point.dt, parameters[kM], parameters[kA]);
  point.geometry = Geometry(point.d, parameters[kRp]);
  point.value = Flux(point.geometry, parameters[kFs], parameters[kFp], point.trend);
}

namespace {

// (moved - value) / step, without dividing when the difference is a zero of either sign: a zero
// divided by the positive step is that zero again. Equal finite values give +0 that way, and
// infinities of one sign a NaN, exactly as the division would.
long double ForwardDifference(long double moved, long double value) {
  const long double difference = moved - value;
  return difference == 0 ? difference : difference / kDerivativeStep;
}

// True when a distance sqrt(q) certainly lies beyond both contact distances for the radius rp, so
// that Geometry(sqrt(q), rp) finds the disks apart; unlike CertainlyApart also for a radius of 0 or
// below, where the inner bound is not below the outer one. Margins as in CertainlyInside.
bool CertainlyBeyond(long double q, long double rp) {
  const bool large = rp >= 1;
  const long double outer = large ? rp + 1 : 1 + rp;
  const long double inner = large ? rp - 1 : 1 - rp;
  const long double bound = inner > outer ? inner : outer;
  return bound > 0 && bound < 1e2000L && q >= bound * bound * (1 + 1e-15L);
}

// The case Geometry(d, rp) takes, from its comparisons alone.
EclipseGeometry::Kind GeometryKind(long double d, long double rp) {
  if (rp >= 1) {
    if (d <= rp - 1) return EclipseGeometry::kFraction;
    if (d >= rp + 1) return EclipseGeometry::kBothDisks;
    return EclipseGeometry::kScaled;
  }
  if (d <= 1 - rp) return EclipseGeometry::kFrontOnly;
  if (d >= 1 + rp) return EclipseGeometry::kBothDisks;
  return EclipseGeometry::kScaled;
}

}  // namespace

namespace {

// The parameters, read once for many points.
struct Parameters {
  long double t0, v, p, rp, fs, fp, m, a;
  ContactBounds bounds;
  explicit Parameters(const ParameterVector& parameters)
      : t0(parameters[kT0]), v(parameters[kV]), p(parameters[kP]), rp(parameters[kRp]),
        fs(parameters[kFs]), fp(parameters[kFp]), m(parameters[kM]), a(parameters[kA]),
        bounds(parameters[kRp]) {}
};

// The forward difference of two full evaluations. The evaluation with the parameter moved repeats
// every operation that does not depend on it with the same operands, so those results are taken
// over from the point instead of being computed again. Where the moved distance is certainly
// beyond the outer or inside the inner contact, its square root cannot change the flux and is not
// taken; where the moved flux has the bits of the point's own, the difference is +0 without
// dividing.
template <int kIndex>
inline __attribute__((always_inline)) long double Derivative(const Parameters& q0, long double time,
                                                             const ModelPoint& point) {
  const long double t0 = q0.t0, v = q0.v, p = q0.p, rp = q0.rp;
  const long double fs = q0.fs, fp = q0.fp, m = q0.m, a = q0.a;
  const EclipseGeometry& g = point.geometry;
  long double moved;
  if constexpr (kIndex == kT0) {
    const long double dt1 = time - (t0 + kDerivativeStep);
    const long double s1 = dt1 * v;
    const long double q = p * p + s1 * s1;
    const long double trend = Trend(dt1, m, a);
    moved = FluxAtSquaredDistance(q, rp, q0.bounds, fs, fp, trend);
  } else if constexpr (kIndex == kV) {
    const long double s1 = point.dt * (v + kDerivativeStep);
    const long double q = p * p + s1 * s1;
    moved = FluxAtSquaredDistance(q, rp, q0.bounds, fs, fp, point.trend);
  } else if constexpr (kIndex == kP) {
    const long double p1 = p + kDerivativeStep;
    const long double q = p1 * p1 + point.s * point.s;
    moved = FluxAtSquaredDistance(q, rp, q0.bounds, fs, fp, point.trend);
  } else if constexpr (kIndex == kRp) {
    moved = Flux(Geometry(point.d, rp + kDerivativeStep), fs, fp, point.trend);
  } else if constexpr (kIndex == kFs) {
    moved = Flux(g, fs + kDerivativeStep, fp, point.trend);
  } else if constexpr (kIndex == kFp) {
    moved = Flux(g, fs, fp + kDerivativeStep, point.trend);
  } else if constexpr (kIndex == kM) {
    moved = Flux(g, fs, fp, Trend(point.dt, m + kDerivativeStep, a));
  } else {
    moved = Flux(g, fs, fp, Trend(point.dt, m, a + kDerivativeStep));
  }
  return ForwardDifference(moved, point.value);
}

// True when Derivative<kIndex> certainly gives +0 at a point whose model value is finite: the
// point and the moved evaluation take the same closed case of the geometry (the disks apart, the
// body wholly hidden, or the front disk wholly on a large body), whose flux does not depend on
// the moved parameter. Only for v, p and Rp, which enter the flux through the geometry alone.
template <int kIndex>
inline __attribute__((always_inline)) bool CertainlyFlat(const Parameters& q0,
                                                         const ModelPoint& point) {
  static_assert(kIndex == kV || kIndex == kP || kIndex == kRp);
  const EclipseGeometry::Kind kind = point.geometry.kind;
  if (kind == EclipseGeometry::kScaled) return false;
  const long double rp = q0.rp;
  if constexpr (kIndex == kRp) {
    // The moved radius changes the flux of a body wholly on the front disk (kFraction).
    if (kind == EclipseGeometry::kFraction) return false;
    return GeometryKind(point.d, rp + kDerivativeStep) == kind;
  } else {
    long double q;
    if constexpr (kIndex == kV) {
      const long double s1 = point.dt * (q0.v + kDerivativeStep);
      q = q0.p * q0.p + s1 * s1;
    } else {
      const long double p1 = q0.p + kDerivativeStep;
      q = p1 * p1 + point.s * point.s;
    }
    if (kind == EclipseGeometry::kBothDisks) return CertainlyBeyond(q, rp);
    return CertainlyInside(q, rp);
  }
}

template <int kIndex>
DerivativeSupportRange Support(const Parameters& q, const ModelPoint* points, int count) {
  DerivativeSupportRange range{0, count};
  while (range.first < count && CertainlyFlat<kIndex>(q, points[range.first])) ++range.first;
  while (range.last > range.first && CertainlyFlat<kIndex>(q, points[range.last - 1])) --range.last;
  return range;
}

template <int kIndex>
void DerivativeColumn(const Parameters& q, const long double* times, const ModelPoint* points,
                      int count, long double* out) {
  for (int i = 0; i < count; ++i) out[i] = Derivative<kIndex>(q, times[i], points[i]);
}

}  // namespace

long double ModelFlux(const ParameterVector& parameters, long double time) {
  const long double dt = time - parameters[kT0];
  const long double s = dt * parameters[kV];
  const long double p = parameters[kP];
  const long double trend = Trend(dt, parameters[kM], parameters[kA]);
  return FluxAtSquaredDistance(p * p + s * s, parameters[kRp], parameters[kFs], parameters[kFp],
                               trend);
}

long double ModelPointDerivative(const ParameterVector& parameters, long double time,
                                 const ModelPoint& point, int index) {
  long double result = 0;
  ModelDerivativeColumn(parameters, &time, &point, 1, index, &result);
  return result;
}

void EvaluateModelPoints(const ParameterVector& parameters, const long double* times, int count,
                         ModelPoint* points) {
  const long double t0 = parameters[kT0], v = parameters[kV], p = parameters[kP];
  const long double rp = parameters[kRp], fs = parameters[kFs], fp = parameters[kFp];
  const long double m = parameters[kM], a = parameters[kA];
  // CertainlyApart(q, rp) && CertainlyApart(q, rp + step) as one comparison: q at least the larger
  // of the two bounds (NaN, which no q reaches, where either test cannot hold).
  auto apartBound = [](long double r) {
    const bool large = r >= 1;
    const long double outer = large ? r + 1 : 1 + r;
    const long double inner = large ? r - 1 : 1 - r;
    return outer > 0 && inner < outer * (1 - 1e-14L) ? outer * outer * (1 + 1e-15L)
                                                      : __builtin_nanl("");
  };
  const long double bound0 = apartBound(rp), bound1 = apartBound(rp + kDerivativeStep);
  const long double apart = bound0 >= bound1 ? bound0 : bound1 >= bound0 ? bound1 : __builtin_nanl("");
  for (int i = 0; i < count; ++i) {
    ModelPoint& point = points[i];
    point.dt = times[i] - t0;
    point.s = point.dt * v;
    point.trend = Trend(point.dt, m, a);
    const long double q = p * p + point.s * point.s;
    if (q >= apart) {
      point.d = kInfiniteDistance;
      point.geometry.kind = EclipseGeometry::kBothDisks;  // (its numbers are not read then)
      point.value = ApartFlux(fs, fp, point.trend);
      continue;
    }
    point.d = std::sqrt(q);
    point.geometry = Geometry(point.d, rp);
    point.value = Flux(point.geometry, fs, fp, point.trend);
  }
}

void ModelFluxDerivativeColumns(const ParameterVector& parameters, const ModelPoint* points,
                                int count, long double* fsOut, long double* fpOut,
                                long double* mOut, long double* aOut) {
  const long double fs = parameters[kFs], fp = parameters[kFp];
  const long double m = parameters[kM], a = parameters[kA];
  const long double movedFs = fs + kDerivativeStep, movedFp = fp + kDerivativeStep;
  const long double movedM = m + kDerivativeStep, movedA = a + kDerivativeStep;
  for (int i = 0; i < count; ++i) {
    const ModelPoint& point = points[i];
    const EclipseGeometry& g = point.geometry;
    const long double value = point.value;
    fsOut[i] = ForwardDifference(Flux(g, movedFs, fp, point.trend), value);
    fpOut[i] = ForwardDifference(Flux(g, fs, movedFp, point.trend), value);
    mOut[i] = ForwardDifference(Flux(g, fs, fp, Trend(point.dt, movedM, a)), value);
    aOut[i] = ForwardDifference(Flux(g, fs, fp, Trend(point.dt, m, movedA)), value);
  }
}

void ModelDerivativeColumn(const ParameterVector& parameters, const long double* times,
                           const ModelPoint* points, int count, int index, long double* out) {
  const Parameters q(parameters);
  switch (index) {
    case kT0: DerivativeColumn<kT0>(q, times, points, count, out); break;
    case kV: DerivativeColumn<kV>(q, times, points, count, out); break;
    case kP: DerivativeColumn<kP>(q, times, points, count, out); break;
    case kRp: DerivativeColumn<kRp>(q, times, points, count, out); break;
    case kFs: DerivativeColumn<kFs>(q, times, points, count, out); break;
    case kFp: DerivativeColumn<kFp>(q, times, points, count, out); break;
    case kM: DerivativeColumn<kM>(q, times, points, count, out); break;
    case kA: DerivativeColumn<kA>(q, times, points, count, out); break;
    default:
      for (int i = 0; i < count; ++i) out[i] = 0;
      break;
  }
}

DerivativeSupportRange DerivativeSupport(const ParameterVector& parameters, const ModelPoint* points,
                                         int count, int index) {
  const Parameters q(parameters);
  if (count < 0) count = 0;
  switch (index) {
    case kV: return Support<kV>(q, points, count);
    case kP: return Support<kP>(q, points, count);
    case kRp: return Support<kRp>(q, points, count);
    default: return {0, count};
  }
}

DerivativeSupportRange GeometrySupport(const ParameterVector& parameters, const ModelPoint* points,
                                       int count, bool v, bool p, bool rp) {
  if (count < 0) count = 0;
  const Parameters q(parameters);
  // The bounds of CertainlyBeyond and CertainlyInside for the radius, formed once (NaN where the
  // test cannot hold), and the moved v and p: CertainlyFlat's tests with the same operands.
  const bool large = q.rp >= 1;
  const long double outer = large ? q.rp + 1 : 1 + q.rp;
  const long double inner = large ? q.rp - 1 : 1 - q.rp;
  const long double bound = inner > outer ? inner : outer;
  constexpr long double kNaN = __builtin_nanl("");
  const long double beyond =
      bound > 0 && bound < 1e2000L ? bound * bound * (1 + 1e-15L) : kNaN;
  const long double inside = inner > 0 && inner < 1e2000L ? inner * inner * (1 - 1e-15L) : kNaN;
  const long double movedV = q.v + kDerivativeStep;
  const long double movedP = q.p + kDerivativeStep;
  const long double pp = q.p * q.p;
  const long double movedPP = movedP * movedP;
  const long double movedRp = q.rp + kDerivativeStep;
  auto flat = [&](const ModelPoint& point) {
    const EclipseGeometry::Kind kind = point.geometry.kind;
    if (kind == EclipseGeometry::kScaled) return false;
    if (rp && (kind == EclipseGeometry::kFraction || GeometryKind(point.d, movedRp) != kind))
      return false;
    const bool apart = kind == EclipseGeometry::kBothDisks;
    if (v) {
      const long double s1 = point.dt * movedV;
      const long double qv = pp + s1 * s1;
      if (!(apart ? qv >= beyond : qv <= inside)) return false;
    }
    if (p) {
      const long double qp = movedPP + point.s * point.s;
      if (!(apart ? qp >= beyond : qp <= inside)) return false;
    }
    return true;
  };
  DerivativeSupportRange range{0, count};
  while (range.first < count && flat(points[range.first])) ++range.first;
  while (range.last > range.first && flat(points[range.last - 1])) --range.last;
  return range;
}

void ModelPointDerivatives(const ParameterVector& parameters, long double time,
                           const ModelPoint& point, const int* indices, int count,
                           DerivativeVector& derivatives) {
  for (int n = 0; n < count; ++n) {
    const int i = indices[n];
    if (i >= 1 && i <= kParameterCount)
      derivatives[i] = ModelPointDerivative(parameters, time, point, i);
  }
}

long double ModelDerivatives(const ParameterVector& parameters, long double time, int count,
                             DerivativeVector& derivatives) {
  static constexpr int kAll[kParameterCount] = {1, 2, 3, 4, 5, 6, 7, 8};
  const int last = count < kParameterCount ? count : kParameterCount;
  ModelPoint point;
  EvaluateModelPoint(parameters, time, point);
  ModelPointDerivatives(parameters, time, point, kAll, last < 0 ? 0 : last, derivatives);
  return point.value;
}

void EclipseDurations(const ParameterVector& fitted, long double& tE, long double& tD,
                      long double& fwhm) {
  const long double v = fitted[kV];
  const long double p = fitted[kP];
  const long double rp = fitted[kRp];
  tE = std::numeric_limits<long double>::quiet_NaN();
  tD = std::numeric_limits<long double>::quiet_NaN();
  const long double outer = (rp + 1) * (rp + 1) - p * p;
  if (outer >= 0 && v != 0) tE = std::sqrt(outer) * (2 / v);
  if (p >= 1 - rp) {
    tD = 0;
  } else {
    const long double inner = (1 - rp) * (1 - rp) - p * p;
    if (inner >= 0 && v != 0) tD = std::sqrt(inner) * (2 / v);
  }
  if (!std::isfinite(tE)) tE = std::numeric_limits<long double>::quiet_NaN();
  if (!std::isfinite(tD)) tD = std::numeric_limits<long double>::quiet_NaN();
  fwhm = (tE + tD) * 0.5L;
}
