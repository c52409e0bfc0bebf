// The eclipse light-curve model: the parameter vector, the model flux and its forward-difference
// derivatives. All arithmetic is long double.
#include "eclipse_model.h"

#include <cmath>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kHalfPi = kPi / 2;
constexpr long double kDerivativeStep = 1e-8L;

// sqrt of a radicand that is zero in exact arithmetic at chord-through-centre points and tangencies
// but can round slightly below zero there. A NaN still comes through.
long double ClampedSqrt(long double radicand) {
  return radicand < 0 ? 0.0L : std::sqrt(radicand);
}

// arctan(numerator / denominator) for a non-negative denominator; its limit pi/2 when it is 0.
long double HalfAngle(long double numerator, long double denominator) {
  if (denominator == 0) return kHalfPi;
  return std::atan(numerator / denominator);
}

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

long double ModelFlux(const ParameterVector& parameters, long double time) {
  const long double t0 = parameters[kT0];
  const long double v = parameters[kV];
  const long double p = parameters[kP];
  const long double rp = parameters[kRp];
  const long double fs = parameters[kFs];
  const long double fp = parameters[kFp];
  const long double m = parameters[kM];
  const long double a = parameters[kA];

  const long double dt = time - t0;
  const long double s = dt * v;
  const long double d = std::sqrt(p * p + s * s);
  const long double trend = dt * dt * a + dt * m;

  const long double rp2 = rp * rp;

  if (rp >= 1) {
    const long double bodyArea = kPi * rp * rp;
    const long double diskArea = kPi;
    if (d <= rp - 1) return (bodyArea - diskArea) * fp / bodyArea + fs + trend;
    if (d >= rp + 1) return fs + fp + trend;
    const long double c = (d * d + 1 - rp2) / (2 * d);
    const long double h = ClampedSqrt(1 - c * c);
    const long double bodyRoot = ClampedSqrt(rp2 - h * h);
    const long double bodyAngle = HalfAngle(h, bodyRoot);
    const long double bodySegment = rp2 * bodyAngle - h * bodyRoot;
    const long double diskRoot = ClampedSqrt(1 - h * h);
    const long double diskAngle = HalfAngle(h, diskRoot);
    long double diskSegment = diskAngle * 1 - h * diskRoot;
    if (d < std::sqrt(rp2 - 1)) diskSegment = diskArea - diskSegment;
    return (1 - (bodySegment + diskSegment) / bodyArea) * fp + fs + trend;
  }

  if (d <= 1 - rp) return fs + trend;
  if (d >= 1 + rp) return fs + fp + trend;
  const long double bodyArea = kPi * rp * rp;
  const long double c = (d * d + 1 - rp2) / (2 * d);
  const long double h = ClampedSqrt(1 - c * c);
  const long double bodyRoot = ClampedSqrt(rp2 - h * h);
  const long double bodyAngle = HalfAngle(h, bodyRoot);
  long double bodySegment = rp2 * bodyAngle - h * bodyRoot;
  if (d < std::sqrt(1 - rp2)) bodySegment = bodyArea - bodySegment;
  const long double diskRoot = ClampedSqrt(1 - h * h);
  const long double diskAngle = HalfAngle(h, diskRoot);
  const long double diskSegment = diskAngle * 1 - h * diskRoot;
  return (1 - (bodySegment + diskSegment) / bodyArea) * fp + fs + trend;
}

long double ModelDerivatives(const ParameterVector& parameters, long double time, int count,
                             DerivativeVector& derivatives) {
  const long double value = ModelFlux(parameters, time);
  ParameterVector work = parameters;
  const int last = count < kParameterCount ? count : kParameterCount;
  for (int i = 1; i <= last; ++i) {
    const long double y0 = ModelFlux(work, time);
    const long double kept = work[i];
    work[i] = work[i] + kDerivativeStep;
    const long double y1 = ModelFlux(work, time);
    derivatives[i] = (y1 - y0) / kDerivativeStep;
    work[i] = kept;
  }
  return value;
}
