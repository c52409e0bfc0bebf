// The exposed model of two uniform disks, sub-sample by sub-sample: the kernel of
// exposed_uniform_model.cpp (its passes over the points and columns are there). Internal to it.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "eclipse_model.h"
#include "model_kernel.h"
#include "model_options.h"

namespace exposed_uniform_kernel {

using model_kernel::kDerivativeStep;

// The exposed model of two uniform disks, column by column: each column's loop keeps only what it
// needs in registers. Every flux repeats the operations of ModelFlux (FluxAtSquaredDistance) at
// the sub-sample time for the parameters, or for them with one moved by the step, with the same
// operands, so each sum has the bits of OptionsModelFlux's sum for that parameter vector.
//
// Most sub-samples lie where the disks are certainly apart or the distance certainly inside the
// inner contact, where the flux is a constant of the parameters plus the trend: Flux's
// (fs + fp) + trend, fs + trend, or (numerator * fp / denominator + fs) + trend, whose first
// operations give the same bits once for all points. A point whose sub-samples all take such a
// case is summed by a loop without a call (an x87 register stack does not survive a call, so a
// loop with the arctangent's call in it keeps its sums in memory); any other point is summed again
// by PairedSum, which forms the geometries two or three at a time.
struct ExposedUniform {
  const long double t0, v, p, rp, fs, fp, m, a;
  const long double movedT0, movedV, movedRp, movedFs, movedFp, movedM, movedA;
  const long double pp, movedPP;
  const model_kernel::ContactBounds bounds, movedBounds;
  const long double* const offsets;
  const int subsamples;
  // The closed cases' constants: apart, inside, for the radius and the moved radius and for the
  // fluxes Fs, Fp moved.
  struct Closed {
    long double apart, inside;
  };
  const Closed plain, movedRadius, withFs, withFp;
  // What the geometry takes from the radius and the moved radius, formed once.
  const model_kernel::RadiusTerms terms, movedTerms;

  static Closed ClosedFluxes(long double r, long double fsx, long double fpx) {
    const EclipseGeometry inside = model_kernel::InsideGeometry(r);
    return {fsx + fpx, inside.kind == EclipseGeometry::kFrontOnly
                           ? fsx
                           : inside.numerator * fpx / inside.denominator + fsx};
  }

  // Whether every sub-sample of a point takes one closed case, as its first and last decide.
  enum Closure { kMixed, kAllApart, kAllInside };
  // True when a squared distance at or below bounds.inside never passes the test for the disks
  // apart, which FluxAt makes first.
  const bool insideBelowApart;
  // Flat's test of the disks apart by the point's own distance: whether it decides (see there),
  // and the larger of the bounds of the radius and the moved radius (NaN where either is).
  const bool apartByDistance;
  const long double apartBoth;

  ExposedUniform(const ParameterVector& q, const long double* o, int k)
      : t0(q[kT0]), v(q[kV]), p(q[kP]), rp(q[kRp]), fs(q[kFs]), fp(q[kFp]), m(q[kM]), a(q[kA]),
        movedT0(t0 + kDerivativeStep), movedV(v + kDerivativeStep), movedRp(rp + kDerivativeStep),
        movedFs(fs + kDerivativeStep), movedFp(fp + kDerivativeStep), movedM(m + kDerivativeStep),
        movedA(a + kDerivativeStep), pp(p * p),
        movedPP((p + kDerivativeStep) * (p + kDerivativeStep)), bounds(rp), movedBounds(movedRp),
        offsets(o), subsamples(k), plain(ClosedFluxes(rp, fs, fp)),
        movedRadius(ClosedFluxes(movedRp, fs, fp)), withFs(ClosedFluxes(rp, movedFs, fp)),
        withFp(ClosedFluxes(rp, fs, movedFp)), terms(rp), movedTerms(movedRp),
        insideBelowApart(!(bounds.inside >= bounds.apart)),
        apartByDistance(std::fabs(movedV) >= std::fabs(v) && movedPP >= pp),
        apartBoth(std::isnan(bounds.apart) || std::isnan(movedBounds.apart)
                      ? __builtin_nanl("")
                      : std::max(bounds.apart, movedBounds.apart)) {}

  // The flux at the squared distance q in a closed case, FluxAtSquaredDistance's bits; false where
  // there is none.
  static inline __attribute__((always_inline)) bool FluxAt(long double q,
                                                           const model_kernel::ContactBounds& b,
                                                           const Closed& closed, long double trend,
                                                           long double& flux) {
    if (q >= b.apart) {
      flux = closed.apart + trend;
    } else if (q <= b.inside) {
      flux = closed.inside + trend;
    } else {
      return false;
    }
    return true;
  }

  // The closed case every sub-sample of the point at `time` takes in the evaluations with the
  // offsets dt from `origin` (t0, or t0 moved) and the squared distances pp + (dt v)², with the
  // bounds of the radius, as the first and the last sub-sample decide (the argument of Flat): all
  // apart when both are and dt keeps its sign, all inside when both are inside.
  Closure PointClosure(long double time, long double origin) const {
    const long double dtFirst = (time + offsets[0]) - origin;
    const long double dtLast = (time + offsets[subsamples - 1]) - origin;
    const long double sFirst = dtFirst * v, sLast = dtLast * v;
    const long double qFirst = pp + sFirst * sFirst, qLast = pp + sLast * sLast;
    if (qFirst >= bounds.apart && qLast >= bounds.apart &&
        ((dtFirst > 0 && dtLast > 0) || (dtFirst < 0 && dtLast < 0)))
      return kAllApart;
    if (insideBelowApart && qFirst <= bounds.inside && qLast <= bounds.inside) return kAllInside;
    return kMixed;
  }

  // The points at either end of times[0..count-1] whose every sub-sample certainly finds the disks
  // apart in the evaluations with the offsets from `origin` (PointClosure's kAllApart): [0, left)
  // before the origin and [right, count) after it, found by bisection where the times do not
  // decrease; {0, count} (none) where they do somewhere or one is NaN.
  //
  // Each sub-sample's offset dt and squared distance come from the time by rounded operations
  // that are monotonic in it, so for times that do not decrease: a point with both of its end
  // sub-samples' offsets below 0 and their squared distances at the bound has every earlier point
  // so too (its offsets lie lower still, their magnitudes higher), and a point with both offsets
  // above 0 and at the bound every later point. Those points are all apart (PointClosure's
  // argument), and the property holds for a prefix and a suffix of the points, which bisection
  // finds.
  struct ApartEnds {
    int left, right;
  };
  bool ApartBefore(long double time, long double origin, long double bound) const {
    const long double dtFirst = (time + offsets[0]) - origin;
    const long double dtLast = (time + offsets[subsamples - 1]) - origin;
    const long double sFirst = dtFirst * v, sLast = dtLast * v;
    return dtFirst < 0 && dtLast < 0 && pp + sFirst * sFirst >= bound && pp + sLast * sLast >= bound;
  }
  bool ApartAfter(long double time, long double origin, long double bound) const {
    const long double dtFirst = (time + offsets[0]) - origin;
    const long double dtLast = (time + offsets[subsamples - 1]) - origin;
    const long double sFirst = dtFirst * v, sLast = dtLast * v;
    return dtFirst > 0 && dtLast > 0 && pp + sFirst * sFirst >= bound && pp + sLast * sLast >= bound;
  }
  // (With bound apartBoth and origin t0, the points Flat finds flat by their own distance.)
  ApartEnds ApartAt(const long double* times, int count, long double origin) const {
    return ApartAt(times, count, origin, bounds.apart);
  }
  ApartEnds ApartAt(const long double* times, int count, long double origin, long double bound) const {
    for (int i = 1; i < count; ++i)
      if (!(times[i - 1] <= times[i])) return {0, count};
    int low = 0, high = count;  // the first point not apart before the origin
    while (low < high) {
      const int middle = low + (high - low) / 2;
      if (ApartBefore(times[middle], origin, bound)) low = middle + 1;
      else high = middle;
    }
    const int left = low;
    high = count;  // the first point apart after the origin, from left on
    while (low < high) {
      const int middle = low + (high - low) / 2;
      if (ApartAfter(times[middle], origin, bound)) high = middle;
      else low = middle + 1;
    }
    return {left, low};
  }

  // The sum from +0 in sub-sample order of constant + Trend(dt) with dt from `origin`: FluxAt's
  // closed case at every sub-sample, without the squared distances.
  inline __attribute__((always_inline)) long double ClosedSum(long double time, long double origin,
                                                             long double constant) const {
    long double sum = 0;
    for (int j = 0; j < subsamples; ++j) {
      const long double dt = (time + offsets[j]) - origin;
      sum += constant + model_kernel::Trend(dt, m, a);
    }
    return sum;
  }

  // The sum over the sub-samples of the point at `time` of the instantaneous flux (kIndex 0) or
  // the flux with parameter kIndex (t0, v, p or Rp) moved, from +0 in sub-sample order; false
  // where a sub-sample takes no closed case.
  template <int kIndex>
  inline __attribute__((always_inline)) bool Sum(long double time, long double& out) const {
    using model_kernel::Trend;
    if constexpr (kIndex == 0 || kIndex == kT0) {
      // The point's value and the t0 column (its own offsets, the radius's bounds) where the
      // first and the last sub-sample decide for all.
      const long double origin = kIndex == kT0 ? movedT0 : t0;
      const Closure closure = PointClosure(time, origin);
      if (closure != kMixed) {
        out = ClosedSum(time, origin, closure == kAllApart ? plain.apart : plain.inside);
        return true;
      }
    }
    long double sum = 0;
    for (int j = 0; j < subsamples; ++j) {
      const long double at = time + offsets[j];
      long double flux;
      if constexpr (kIndex == kT0) {
        const long double dt1 = at - movedT0;
        const long double s1 = dt1 * v;
        if (!FluxAt(pp + s1 * s1, bounds, plain, Trend(dt1, m, a), flux))
          return false;
      } else {
        const long double dt = at - t0;
        const long double trend = Trend(dt, m, a);
        bool closed;
        if constexpr (kIndex == kV) {
          const long double sv = dt * movedV;
          closed = FluxAt(pp + sv * sv, bounds, plain, trend, flux);
        } else if constexpr (kIndex == kP) {
          const long double s = dt * v;
          closed = FluxAt(movedPP + s * s, bounds, plain, trend, flux);
        } else if constexpr (kIndex == kRp) {
          const long double s = dt * v;
          closed = FluxAt(pp + s * s, movedBounds, movedRadius, trend, flux);
        } else {
          const long double s = dt * v;
          closed = FluxAt(pp + s * s, bounds, plain, trend, flux);
        }
        if (!closed) return false;
      }
      sum += flux;
    }
    out = sum;
    return true;
  }

  // The squared distance and the trend of sub-sample j of the point at `time` in the evaluation
  // of Sum<kIndex>, by the same operations.
  struct Evaluation {
    long double q, trend;
  };
  template <int kIndex>
  inline __attribute__((always_inline)) Evaluation EvaluationAt(long double time, int j) const {
    using model_kernel::Trend;
    const long double at = time + offsets[j];
    if constexpr (kIndex == kT0) {
      const long double dt1 = at - movedT0;
      const long double s1 = dt1 * v;
      return {pp + s1 * s1, Trend(dt1, m, a)};
    } else {
      const long double dt = at - t0;
      const long double trend = Trend(dt, m, a);
      if constexpr (kIndex == kV) {
        const long double sv = dt * movedV;
        return {pp + sv * sv, trend};
      } else if constexpr (kIndex == kP) {
        const long double s = dt * v;
        return {movedPP + s * s, trend};
      } else {
        const long double s = dt * v;
        return {pp + s * s, trend};
      }
    }
  }

  // Sum<kIndex> with the geometry formed where a sub-sample takes no closed case: the same fluxes
  // summed in the same order, the geometries of two or three consecutive sub-samples formed side
  // by side (ScaledLanes) where all of them need one. With
  // kept, the geometry of every sub-sample that needs one is appended to it (the point's value).
  template <int kIndex>
  inline __attribute__((always_inline)) long double PairedSum(
      long double time, int point = 0, std::vector<SubsampleGeometries::Entry>* kept = nullptr) const {
    long double sum = 0;
    int j = 0;
    // Pairs, and a triple at the end of an odd count.
    for (; subsamples - j > 3; j += 2) LanesSum<kIndex, 2>(time, j, sum, point, kept);
    if (subsamples - j == 3) LanesSum<kIndex, 3>(time, j, sum, point, kept);
    else if (subsamples - j == 2) LanesSum<kIndex, 2>(time, j, sum, point, kept);
    else LanesSum<kIndex, 1>(time, j, sum, point, kept);
    return sum;
  }

  // Adds the fluxes of sub-samples j..j+kLanes-1 to sum in their order.
  template <int kIndex, int kLanes>
  inline __attribute__((always_inline)) void LanesSum(
      long double time, int j, long double& sum, int point,
      std::vector<SubsampleGeometries::Entry>* kept) const {
    const model_kernel::RadiusTerms& r = kIndex == kRp ? movedTerms : terms;
    const model_kernel::ContactBounds& b = kIndex == kRp ? movedBounds : bounds;
    const Closed& closed = kIndex == kRp ? movedRadius : plain;
    // The squared distances first; the trends are formed again after the geometries (the same
    // operations, so the same bits) instead of being kept across them in memory.
    enum Case { kApart, kInside, kOpen };
    Case cases[kLanes];
    long double d[kLanes];
    bool allOpen = true;
    for (int l = 0; l < kLanes; ++l) {
      const long double q = EvaluationAt<kIndex>(time, j + l).q;
      cases[l] = q >= b.apart ? kApart : q <= b.inside ? kInside : kOpen;
      allOpen = allOpen && cases[l] == kOpen;
      d[l] = cases[l] == kOpen ? std::sqrt(q) : 0;
    }
    long double scale[kLanes];
    const bool scaled = kLanes > 1 && allOpen && model_kernel::ScaledLanes<kLanes>(d, r, scale);
    for (int l = 0; l < kLanes; ++l) {
      const long double trend = EvaluationAt<kIndex>(time, j + l).trend;
      long double flux;
      if (scaled) {
        // Flux's operations for a scaled geometry.
        if (kept != nullptr) kept->push_back({point, j + l, EclipseGeometry::kScaled, scale[l]});
        flux = scale[l] * fp + fs + trend;
      } else if (cases[l] == kApart) {
        flux = closed.apart + trend;
      } else if (cases[l] == kInside) {
        flux = closed.inside + trend;
      } else {
        const EclipseGeometry g = model_kernel::Geometry<true>(d[l], r);
        if (kept != nullptr) kept->push_back({point, j + l, g.kind, g.scale});
        flux = model_kernel::Flux(g, fs, fp, trend);
      }
      sum += flux;
    }
  }

  // The geometry of a kept entry, as Geometry gave it (for a body wholly in front of the front
  // disk its numbers are those of InsideGeometry, formed by the same operations).
  static EclipseGeometry FromEntry(const SubsampleGeometries::Entry& entry, long double r) {
    EclipseGeometry geometry;
    if (entry.kind == EclipseGeometry::kFraction) return model_kernel::InsideGeometry(r);
    geometry.kind = entry.kind;
    geometry.scale = entry.scale;
    return geometry;
  }

  // The sums with Fs, Fp, m and a moved, which share the point's own geometry at each sub-sample.
  template <bool kClosed>
  inline __attribute__((always_inline)) bool FluxSums(
      long double time, long double* sums, int point = 0,
      const SubsampleGeometries::Entry** kept = nullptr,
      const SubsampleGeometries::Entry* keptEnd = nullptr) const {
    // (ClosedFluxSums takes the points whose first and last sub-sample decide for all.)
    long double sFs = 0, sFp = 0, sM = 0, sA = 0;
    for (int j = 0; j < subsamples; ++j) {
      const long double at = time + offsets[j];
      const long double dt = at - t0;
      const long double s = dt * v;
      const long double q = pp + s * s;
      const long double trend = model_kernel::Trend(dt, m, a);
      const long double trendM = model_kernel::Trend(dt, movedM, a);
      const long double trendA = model_kernel::Trend(dt, m, movedA);
      if (q >= bounds.apart) {
        sFs += withFs.apart + trend;
        sFp += withFp.apart + trend;
        sM += plain.apart + trendM;
        sA += plain.apart + trendA;
      } else if (q <= bounds.inside) {
        sFs += withFs.inside + trend;
        sFp += withFp.inside + trend;
        sM += plain.inside + trendM;
        sA += plain.inside + trendA;
      } else if constexpr (kClosed) {
        return false;
      } else {
        const bool known =
            kept != nullptr && *kept != keptEnd && (*kept)->point == point && (*kept)->subsample == j;
        if (known && (*kept)->kind == EclipseGeometry::kScaled) {
          // Flux's operations for a scaled geometry, without a geometry record to fill.
          const long double scale = (*kept)->scale;
          ++*kept;
          sFs += scale * fp + movedFs + trend;
          sFp += scale * movedFp + fs + trend;
          sM += scale * fp + fs + trendM;
          sA += scale * fp + fs + trendA;
          continue;
        }
        EclipseGeometry geometry;
        if (known) {
          geometry = FromEntry(**kept, rp);
          ++*kept;
        } else {
          geometry = model_kernel::Geometry(std::sqrt(q), terms);
        }
        sFs += model_kernel::Flux(geometry, movedFs, fp, trend);
        sFp += model_kernel::Flux(geometry, fs, movedFp, trend);
        sM += model_kernel::Flux(geometry, fs, fp, trendM);
        sA += model_kernel::Flux(geometry, fs, fp, trendA);
      }
    }
    sums[0] = sFs, sums[1] = sFp, sums[2] = sM, sums[3] = sA;
    return true;
  }

  // FluxSums<true> where the first and the last sub-sample decide a closed case for all (or
  // `known` is that case): emit(n, sum) with each sum (n = 0..3 for Fs, Fp, m, a moved) as soon
  // as it is formed, so that none waits in memory for the others; false (and nothing emitted) for
  // a mixed point.
  template <typename Emit>
  inline __attribute__((always_inline)) bool ClosedFluxSums(long double time, Emit& emit,
                                                            Closure known = kMixed) const {
    const Closure closure = known != kMixed ? known : PointClosure(time, t0);
    if (closure == kMixed) return false;
    const bool apart = closure == kAllApart;
    const long double cFs = apart ? withFs.apart : withFs.inside;
    const long double cFp = apart ? withFp.apart : withFp.inside;
    const long double c = apart ? plain.apart : plain.inside;
    // Each sum from +0 in sub-sample order, with FluxSums' operations. Each has its own sequence
    // of operations, so they may be formed one after another: in three loops over the sub-samples
    // the sums and what they read fit the eight x87 registers, where one loop for all four kept
    // its sums and constants in memory.
    {
      long double sFs = 0, sFp = 0;
      for (int j = 0; j < subsamples; ++j) {
        const long double dt = (time + offsets[j]) - t0;
        const long double trend = model_kernel::Trend(dt, m, a);
        sFs += cFs + trend;
        sFp += cFp + trend;
      }
      emit(0, sFs);
      emit(1, sFp);
    }
    {
      long double sM = 0;
      for (int j = 0; j < subsamples; ++j) {
        const long double dt = (time + offsets[j]) - t0;
        sM += c + model_kernel::Trend(dt, movedM, a);
      }
      emit(2, sM);
    }
    long double sA = 0;
    for (int j = 0; j < subsamples; ++j) {
      const long double dt = (time + offsets[j]) - t0;
      sA += c + model_kernel::Trend(dt, m, movedA);
    }
    emit(3, sA);
    return true;
  }

  // The squared distances of sub-sample j of the point at `time`: of the point itself (q), with v
  // moved (qv) and with p moved (qp), and its time offset dt from t0.
  struct Distances {
    long double dt, q, qv, qp;
  };
  Distances At(long double time, int j) const {
    const long double at = time + offsets[j];
    const long double dt = at - t0;
    const long double s = dt * v;
    const long double sv = dt * movedV;
    return {dt, pp + s * s, pp + sv * sv, movedPP + s * s};
  }
  // The disks certainly apart in every evaluation the point's value and its v, p and Rp columns
  // make there (for the value and the moved Rp the same squared distance q).
  bool Apart(const Distances& x) const {
    return x.q >= bounds.apart && x.q >= movedBounds.apart && x.qv >= bounds.apart &&
           x.qp >= bounds.apart;
  }
  // The distance certainly inside in every one of them, and no test for the disks apart passed.
  bool Inside(const Distances& x) const {
    return rp < 1 && movedRp < 1 && x.q <= bounds.inside && x.q <= movedBounds.inside &&
           x.qv <= bounds.inside && x.qp <= bounds.inside && !(x.q >= bounds.apart) &&
           !(x.q >= movedBounds.apart) && !(x.qv >= bounds.apart) && !(x.qp >= bounds.apart);
  }

  // True when the fluxes with v, p or Rp moved have, at every sub-sample of the point at `time`,
  // the bits of the point's own: each evaluation takes the same closed case, the disks apart, or
  // the front disk alone for a radius and moved radius below 1, without reading the moved
  // parameter. The sums then have the bits of the point's value sum, and the columns are +0.
  //
  // The sub-samples' times, their offsets dt from t0 and the squared distances each come from the
  // last by one rounded operation that is monotonic in it, and the offsets of the sub-samples rise
  // with j: every |dt| lies between those of the first and the last sub-sample when both have one
  // sign, and below the larger of the two always, and each squared distance rises with |dt|. So
  // the first and last sub-sample decide for all of them: wholly inside when both are, wholly apart
  // when both are and dt keeps its sign; else every sub-sample is tested.
  //
  // Where |v + step| >= |v| and (p + step)² >= p², the squared distances with v or p moved are at
  // least the point's own at every sub-sample (each rounded operation is monotonic), so the disks
  // apart by the point's own distance, for both radii, are apart in every evaluation: the points
  // well before and after the eclipse are found by that distance alone.
  bool Flat(long double time) const {
    if (apartByDistance) {
      const long double dtFirst = (time + offsets[0]) - t0;
      const long double dtLast = (time + offsets[subsamples - 1]) - t0;
      const long double sFirst = dtFirst * v, sLast = dtLast * v;
      const long double qFirst = pp + sFirst * sFirst, qLast = pp + sLast * sLast;
      if (((dtFirst > 0 && dtLast > 0) || (dtFirst < 0 && dtLast < 0)) && qFirst >= apartBoth &&
          qLast >= apartBoth)
        return true;
    }
    const Distances first = At(time, 0), last = At(time, subsamples - 1);
    if (Inside(first) && Inside(last)) return true;
    if ((first.dt > 0 && last.dt > 0) || (first.dt < 0 && last.dt < 0))
      if (Apart(first) && Apart(last)) return true;
    for (int j = 0; j < subsamples; ++j) {
      const Distances x = At(time, j);
      if (!Apart(x) && !Inside(x)) return false;
    }
    return true;
  }
};

}  // namespace exposed_uniform_kernel
