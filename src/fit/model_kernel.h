// The model's arithmetic, shared by the plain model (eclipse_model.cpp) and the model with its
// options (exposure.cpp), inline so that the kernels that evaluate it many times per point keep
// their long doubles in registers, and the geometry it works with. The kernels are internal to the
// fitting numerics.
#pragma once

#include <cmath>

#include "arctangent.h"
#include "arctangent_kernel.h"

// How the eclipse geometry (which depends on the distance of the centres and Rp only) enters the
// flux: the flux is Fs, Fp and the trend combined with it by a few final operations.
struct EclipseGeometry {
  enum Kind { kFrontOnly, kBothDisks, kScaled, kFraction } kind = kBothDisks;
  long double scale = 0;        // kScaled: flux = scale * Fp + Fs + trend
  long double numerator = 0;    // kFraction: flux = numerator * Fp / denominator + Fs + trend
  long double denominator = 0;
};

namespace model_kernel {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kHalfPi = kPi / 2;
constexpr long double kDerivativeStep = 1e-8L;

// sqrt of a radicand that is zero in exact arithmetic at chord-through-centre points and tangencies
// but can round slightly below zero there. A NaN still comes through.
inline long double ClampedSqrt(long double radicand) {
  return radicand < 0 ? 0.0L : std::sqrt(radicand);
}

// arctan(numerator / denominator) for a non-negative denominator; its limit pi/2 when it is 0.
inline long double HalfAngle(long double numerator, long double denominator) {
  if (denominator == 0) return kHalfPi;
  return Arctangent(numerator / denominator);
}
// HalfAngle with the arctangent inline (the same function, so the same bits), for the kernels
// that form two geometries side by side (ScaledPair).
inline __attribute__((always_inline)) long double InlineHalfAngle(long double numerator,
                                                                 long double denominator) {
  if (denominator == 0) return kHalfPi;
  return arctangent_kernel::Arctangent(numerator / denominator);
}


// What Geometry computes from the radius alone: rp², the body's area and the distance below which
// the segment flips, sqrt(rp² - 1) for rp >= 1 and sqrt(1 - rp²) below (NaN where it has none).
// RadiusTerms forms them once for many distances; Geometry(d, rp) forms them where it needs them.
// Either way they are the same operations with the same operands, so the same bits.
struct RadiusTerms {
  long double rp, rp2, bodyArea, flipDistance;
  explicit RadiusTerms(long double radius)
      : rp(radius), rp2(radius * radius), bodyArea(kPi * radius * radius),
        flipDistance(radius >= 1 ? std::sqrt(rp2 - 1) : std::sqrt(1 - rp2)) {}
  long double Flip() const { return flipDistance; }
};
struct RadiusTermsOnDemand {
  long double rp, rp2, bodyArea;
  explicit RadiusTermsOnDemand(long double radius)
      : rp(radius), rp2(radius * radius), bodyArea(kPi * radius * radius) {}
  long double Flip() const { return rp >= 1 ? std::sqrt(rp2 - 1) : std::sqrt(1 - rp2); }
};

// With kInline, the arctangents are formed inline (InlineHalfAngle), the same bits.
template <bool kInline = false, typename Terms>
inline __attribute__((always_inline)) EclipseGeometry Geometry(long double d, const Terms& r) {
  EclipseGeometry g;
  const long double rp = r.rp;
  const long double rp2 = r.rp2;

  if (rp >= 1) {
    const long double bodyArea = r.bodyArea;
    const long double diskArea = kPi;
    if (d <= rp - 1) {
      g.kind = EclipseGeometry::kFraction;
      g.numerator = bodyArea - diskArea;
      g.denominator = bodyArea;
      return g;
    }
    if (d >= rp + 1) {
      g.kind = EclipseGeometry::kBothDisks;
      return g;
    }
    const long double c = (d * d + 1 - rp2) / (2 * d);
    const long double h = ClampedSqrt(1 - c * c);
    const long double bodyRoot = ClampedSqrt(rp2 - h * h);
    const long double bodyAngle = kInline ? InlineHalfAngle(h, bodyRoot) : HalfAngle(h, bodyRoot);
    const long double bodySegment = rp2 * bodyAngle - h * bodyRoot;
    const long double diskRoot = ClampedSqrt(1 - h * h);
    const long double diskAngle = kInline ? InlineHalfAngle(h, diskRoot) : HalfAngle(h, diskRoot);
    long double diskSegment = diskAngle * 1 - h * diskRoot;
    if (d < r.Flip()) diskSegment = diskArea - diskSegment;
    g.kind = EclipseGeometry::kScaled;
    g.scale = 1 - (bodySegment + diskSegment) / bodyArea;
    return g;
  }

  if (d <= 1 - rp) {
    g.kind = EclipseGeometry::kFrontOnly;
    return g;
  }
  if (d >= 1 + rp) {
    g.kind = EclipseGeometry::kBothDisks;
    return g;
  }
  const long double bodyArea = r.bodyArea;
  const long double c = (d * d + 1 - rp2) / (2 * d);
  const long double h = ClampedSqrt(1 - c * c);
  const long double bodyRoot = ClampedSqrt(rp2 - h * h);
  const long double bodyAngle = kInline ? InlineHalfAngle(h, bodyRoot) : HalfAngle(h, bodyRoot);
  long double bodySegment = rp2 * bodyAngle - h * bodyRoot;
  if (d < r.Flip()) bodySegment = bodyArea - bodySegment;
  const long double diskRoot = ClampedSqrt(1 - h * h);
  const long double diskAngle = kInline ? InlineHalfAngle(h, diskRoot) : HalfAngle(h, diskRoot);
  const long double diskSegment = diskAngle * 1 - h * diskRoot;
  g.kind = EclipseGeometry::kScaled;
  g.scale = 1 - (bodySegment + diskSegment) / bodyArea;
  return g;
}

// Where every distance d[l], l = 0..kLanes-1, lies between the contacts of a body smaller than
// the front disk, which is where a fit's partial points spend their time, the scales (kScaled) of
// Geometry(d[l], r) into scale[l], the same operations with the same operands, and true; false
// (and nothing formed) elsewhere. The distances are formed step by step side by side: each alone
// is a long chain of dependent divisions and square roots that leaves the processor waiting, and
// independent chains fill those waits.
template <int kLanes, typename Terms>
inline __attribute__((always_inline)) bool ScaledLanes(const long double* d, const Terms& r,
                                                       long double* scale) {
  const long double rp = r.rp;
  bool between = rp < 1;
  for (int l = 0; l < kLanes; ++l) between = between && !(d[l] <= 1 - rp) && !(d[l] >= 1 + rp);
  if (!between) return false;
  const long double rp2 = r.rp2;
  const long double bodyArea = r.bodyArea;
  long double c[kLanes], h[kLanes], bodyRoot[kLanes], diskRoot[kLanes], bodyAngle[kLanes],
      diskAngle[kLanes];
  for (int l = 0; l < kLanes; ++l) c[l] = (d[l] * d[l] + 1 - rp2) / (2 * d[l]);
  for (int l = 0; l < kLanes; ++l) h[l] = ClampedSqrt(1 - c[l] * c[l]);
  for (int l = 0; l < kLanes; ++l) bodyRoot[l] = ClampedSqrt(rp2 - h[l] * h[l]);
  for (int l = 0; l < kLanes; ++l) diskRoot[l] = ClampedSqrt(1 - h[l] * h[l]);
  for (int l = 0; l < kLanes; ++l) bodyAngle[l] = InlineHalfAngle(h[l], bodyRoot[l]);
  for (int l = 0; l < kLanes; ++l) diskAngle[l] = InlineHalfAngle(h[l], diskRoot[l]);
  for (int l = 0; l < kLanes; ++l) {
    long double bodySegment = rp2 * bodyAngle[l] - h[l] * bodyRoot[l];
    if (d[l] < r.Flip()) bodySegment = bodyArea - bodySegment;
    const long double diskSegment = diskAngle[l] * 1 - h[l] * diskRoot[l];
    scale[l] = 1 - (bodySegment + diskSegment) / bodyArea;
  }
  return true;
}

inline __attribute__((always_inline)) EclipseGeometry Geometry(long double d, long double rp) {
  return Geometry(d, RadiusTermsOnDemand(rp));
}

inline long double Trend(long double dt, long double m, long double a) { return dt * dt * a + dt * m; }

inline __attribute__((always_inline)) long double Flux(const EclipseGeometry& g, long double fs,
                                                      long double fp, long double trend) {
  switch (g.kind) {
    case EclipseGeometry::kFrontOnly:
      return fs + trend;
    case EclipseGeometry::kBothDisks:
      return fs + fp + trend;
    case EclipseGeometry::kScaled:
      return g.scale * fp + fs + trend;
    case EclipseGeometry::kFraction:
      return g.numerator * fp / g.denominator + fs + trend;
  }
  return fs + fp + trend;
}

// True when a distance sqrt(q) certainly lies beyond the outer contact for the radius rp, so that
// Geometry(sqrt(q), rp) finds the disks apart: sqrt(q) is then at least rp + 1 and above the inner
// contact distance, with a margin far wider than the rounding of q and of the bounds.
inline bool CertainlyApart(long double q, long double rp) {
  const bool large = rp >= 1;
  const long double outer = large ? rp + 1 : 1 + rp;
  const long double inner = large ? rp - 1 : 1 - rp;
  return outer > 0 && inner < outer * (1 - 1e-14L) && q >= outer * outer * (1 + 1e-15L);
}

// The flux of the disks apart, as Flux computes it for that geometry.
inline long double ApartFlux(long double fs, long double fp, long double trend) { return fs + fp + trend; }

// True when a distance sqrt(q) certainly lies at or inside the inner contact for the radius rp, so
// that Geometry(sqrt(q), rp) takes the same closed case as at any other distance there (the front
// disk alone for rp < 1, the whole front disk on the body for rp >= 1), with the margin of
// CertainlyApart. Bounds above 1e2000 are left out, where the square could overflow.
inline bool CertainlyInside(long double q, long double rp) {
  const long double inner = rp >= 1 ? rp - 1 : 1 - rp;
  return inner > 0 && inner < 1e2000L && q <= inner * inner * (1 - 1e-15L);
}

// The geometry Geometry(d, rp) gives for any distance d with CertainlyInside(d * d, rp).
inline EclipseGeometry InsideGeometry(long double rp) {
  EclipseGeometry g;
  if (rp >= 1) {
    const long double bodyArea = kPi * rp * rp;
    const long double diskArea = kPi;
    g.kind = EclipseGeometry::kFraction;
    g.numerator = bodyArea - diskArea;
    g.denominator = bodyArea;
  } else {
    g.kind = EclipseGeometry::kFrontOnly;
  }
  return g;
}

// Flux(Geometry(sqrt(q), rp), fs, fp, trend), without the square root and the geometry where the
// distance certainly lies beyond the outer or inside the inner contact.
inline __attribute__((always_inline)) long double FluxAtSquaredDistance(
    long double q, long double rp, long double fs, long double fp, long double trend) {
  if (CertainlyApart(q, rp)) return ApartFlux(fs, fp, trend);
  if (CertainlyInside(q, rp)) return Flux(InsideGeometry(rp), fs, fp, trend);
  return Flux(Geometry(std::sqrt(q), rp), fs, fp, trend);
}

// The bounds of CertainlyApart and CertainlyInside for one radius, formed once for many distances:
// CertainlyApart(q, rp) is q >= apart, CertainlyInside(q, rp) is q <= inside (each NaN where its
// test cannot hold, so that no q passes it).
struct ContactBounds {
  long double apart, inside;
  explicit ContactBounds(long double rp) {
    const bool large = rp >= 1;
    const long double outer = large ? rp + 1 : 1 + rp;
    const long double inner = large ? rp - 1 : 1 - rp;
    apart = outer > 0 && inner < outer * (1 - 1e-14L) ? outer * outer * (1 + 1e-15L)
                                                       : __builtin_nanl("");
    const long double in = rp >= 1 ? rp - 1 : 1 - rp;
    inside = in > 0 && in < 1e2000L ? in * in * (1 - 1e-15L) : __builtin_nanl("");
  }
};

// FluxAtSquaredDistance with the bounds of rp formed beforehand.
inline __attribute__((always_inline)) long double FluxAtSquaredDistance(
    long double q, long double rp, const ContactBounds& bounds, long double fs, long double fp,
    long double trend) {
  if (q >= bounds.apart) return ApartFlux(fs, fp, trend);
  if (q <= bounds.inside) return Flux(InsideGeometry(rp), fs, fp, trend);
  return Flux(Geometry(std::sqrt(q), rp), fs, fp, trend);
}

// Geometry(sqrt(q), rp) without the square root where the disks are certainly apart or the
// distance certainly inside the inner contact.
inline __attribute__((always_inline)) EclipseGeometry GeometryAtSquaredDistance(long double q, long double rp) {
  if (CertainlyApart(q, rp)) return EclipseGeometry{};
  if (CertainlyInside(q, rp)) return InsideGeometry(rp);
  return Geometry(std::sqrt(q), rp);
}

}  // namespace model_kernel
