// The literal fitting numerics (see reference_fitter.h).
#include "reference_fitter.h"

#include <cmath>

#include "arctangent.h"

namespace reference {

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
  // Testing for zero before dividing also makes 0 / 0 return pi/2 instead of NaN.
  if (denominator == 0) return kHalfPi;
  return Arctangent(numerator / denominator);
}

}  // namespace

// Computes the overlap of a disk of radius rp with a unit disk whose centre is d away. The
// overlapped share of the rp disk's area is taken off fp, then fs and the trend are added. The
// order of the operations matters too, since results are compared bit for bit.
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
    // The unit disk lies wholly inside the larger one and covers 1 / rp^2 of it: rp = 2 leaves 3/4
    // of fp.
    if (d <= rp - 1) return (bodyArea - diskArea) * fp / bodyArea + fs + trend;
    if (d >= rp + 1) return fs + fp + trend;
    // c is the signed distance from the unit disk's centre to the common chord, and h is half the
    // chord's length. The early returns have already taken d = 0, so the division is defined.
    const long double c = (d * d + 1 - rp2) / (2 * d);
    const long double h = ClampedSqrt(1 - c * c);
    const long double bodyRoot = ClampedSqrt(rp2 - h * h);
    const long double bodyAngle = HalfAngle(h, bodyRoot);
    const long double bodySegment = rp2 * bodyAngle - h * bodyRoot;
    const long double diskRoot = ClampedSqrt(1 - h * h);
    const long double diskAngle = HalfAngle(h, diskRoot);
    long double diskSegment = diskAngle * 1 - h * diskRoot;
    // Below this distance c is negative and the unit disk's centre lies beyond the chord, so the
    // larger segment overlaps. HalfAngle only reaches pi/2 and gives the smaller one, hence the
    // complement. For rp = 2 and d = 1.5, c = -0.25.
    if (d < std::sqrt(rp2 - 1)) diskSegment = diskArea - diskSegment;
    return (1 - (bodySegment + diskSegment) / bodyArea) * fp + fs + trend;
  }

  if (d <= 1 - rp) return fs + trend;
  // With rp = 0 this test and the one before it cover every distance, so the later division by a
  // zero bodyArea is not reached.
  if (d >= 1 + rp) return fs + fp + trend;
  const long double bodyArea = kPi * rp * rp;
  const long double c = (d * d + 1 - rp2) / (2 * d);
  const long double h = ClampedSqrt(1 - c * c);
  const long double bodyRoot = ClampedSqrt(rp2 - h * h);
  const long double bodyAngle = HalfAngle(h, bodyRoot);
  long double bodySegment = rp2 * bodyAngle - h * bodyRoot;
  // The mirrored case: here the smaller disk's centre can pass the chord. For rp = 0.5 and d =
  // 0.6, c = 0.925 exceeds d, so more than half of that disk is covered.
  if (d < std::sqrt(1 - rp2)) bodySegment = bodyArea - bodySegment;
  const long double diskRoot = ClampedSqrt(1 - h * h);
  const long double diskAngle = HalfAngle(h, diskRoot);
  const long double diskSegment = diskAngle * 1 - h * diskRoot;
  return (1 - (bodySegment + diskSegment) / bodyArea) * fp + fs + trend;
}

// Forward differences for parameters 1 to the smaller of count and kParameterCount; later entries
// of derivatives keep their contents. Returns the flux at the unchanged parameters.
long double ModelDerivatives(const ParameterVector& parameters, long double time, int count,
                             DerivativeVector& derivatives) {
  const long double value = reference::ModelFlux(parameters, time);
  ParameterVector work = parameters;
  const int last = count < kParameterCount ? count : kParameterCount;
  for (int i = 1; i <= last; ++i) {
    const long double y0 = reference::ModelFlux(work, time);
    const long double kept = work[i];
    work[i] = work[i] + kDerivativeStep;
    const long double y1 = reference::ModelFlux(work, time);
    derivatives[i] = (y1 - y0) / kDerivativeStep;
    // Restoring the saved value, rather than subtracting the step, keeps rounding from leaking
    // into the next parameter's difference.
    work[i] = kept;
  }
  return value;
}

namespace {

using Vector = std::array<long double, kMatrixSize + 1>;

}  // namespace

// Sums over the points with 1-based indices; lista picks the nf fitted parameters out of the np
// derivatives. One point with error 2, residual 3 and derivative 4 adds 4 to the curvature, 3 to
// the gradient and 2.25 to chi2. Errors must be non-zero.
void ComputeCurvature(const long double* times, const long double* values,
                      const long double* errors,
                      int pointCount, const ParameterVector& parameters, int np,
                      const ParameterList& lista, int nf, Matrix& curvature, Vector& gradient,
                      long double& chi2) {
  for (int j = 1; j <= nf; ++j) {
    for (int k = 1; k <= j; ++k) curvature[j][k] = 0;
    gradient[j] = 0;
  }
  chi2 = 0;
  DerivativeVector deriv{};
  for (int i = 1; i <= pointCount; ++i) {
    const long double y = reference::ModelDerivatives(parameters, times[i], np, deriv);
    const long double weight = 1 / (errors[i] * errors[i]);
    const long double residual = values[i] - y;
    for (int j = 1; j <= nf; ++j) {
      const long double u = deriv[lista[j]] * weight;
      for (int k = 1; k <= j; ++k) curvature[j][k] += u * deriv[lista[k]];
      gradient[j] += residual * u;
    }
    chi2 += residual * residual * weight;
  }
  // Only the lower triangle was summed; the copy fills the upper one, which MRQMIN reads too.
  for (int j = 2; j <= nf; ++j) {
    for (int k = 1; k <= j - 1; ++k) curvature[k][j] = curvature[j][k];
  }
}

// One damped step per call. A negative lambda starts a fit, a positive one tries a step, and
// exactly zero ends with the sorted covariance and no step. Between calls the caller must keep
// curvature, lambda and state, because the next step is built from them.
void MRQMIN(const long double* times, const long double* values, const long double* errors,
            int pointCount, ParameterVector& parameters, int np, ParameterList& lista, int nf,
            Matrix& covariance, Matrix& curvature, long double& chi2, long double& lambda, bool& ok,
            FitterState& state) {
  ok = true;
  if (lambda < 0) {
    if (!::CompleteList(lista, np, nf, state.messages)) {
      ok = false;
      return;
    }
    lambda = 0.001L;
    reference::ComputeCurvature(times, values, errors, pointCount, parameters, np, lista, nf,
                                curvature, state.gradient, chi2);
    state.bestChi2 = chi2;
  }

  RhsMatrix rhs{};
  for (int j = 1; j <= nf; ++j) {
    for (int k = 1; k <= nf; ++k) covariance[j][k] = curvature[j][k];
    // Only the copy is damped, so after a rejected trial the same curvature can be used again with
    // a larger lambda.
    covariance[j][j] = (lambda + 1) * curvature[j][j];
    rhs[j][1] = state.gradient[j];
  }
  ::GAUSSJ(covariance, nf, rhs, 1, ok, state.messages);
  if (!ok) return;

  Vector step{};
  for (int j = 1; j <= nf; ++j) step[j] = rhs[j][1];
  if (lambda == 0) {
    ::SortCovariance(covariance, np, lista, nf);
    return;
  }

  // Fixed parameters enter the trial at their current values.
  ParameterVector trial = parameters;
  for (int j = 1; j <= nf; ++j) trial[lista[j]] = parameters[lista[j]] + step[j];

  // The covariance matrix and the step vector take the trial's curvature and gradient.
  reference::ComputeCurvature(times, values, errors, pointCount, trial, np, lista, nf, covariance,
                              step, chi2);

  // Only a strictly smaller chi2 is accepted; an equal or NaN one is rejected. Acceptance takes
  // lambda from 0.001 to 0.0001, rejection to 0.01. A rejected trial leaves parameters, curvature
  // and gradient as they were, while covariance still holds the trial's curvature.
  if (chi2 < state.bestChi2) {
    lambda = 0.1L * lambda;
    state.bestChi2 = chi2;
    for (int j = 1; j <= nf; ++j) {
      for (int k = 1; k <= nf; ++k) curvature[j][k] = covariance[j][k];
      state.gradient[j] = step[j];
      parameters[lista[j]] = trial[lista[j]];
    }
  } else {
    lambda = 10 * lambda;
    chi2 = state.bestChi2;
  }
}

}  // namespace reference
