// The eclipse light-curve model: two uniformly bright disks seen in projection, the unit disk
// (radius 1, flux Fs) in front and a body of radius Rp and flux Fp passing behind it on a straight
// path, plus a linear and a quadratic trend in time. Everything is computed in long double.
#pragma once

#include <array>

#include "model_kernel.h"

// Parameter indices, 1-based, in the fixed order of the parameter vector.
enum ParameterIndex : int { kT0 = 1, kV = 2, kP = 3, kRp = 4, kFs = 5, kFp = 6, kM = 7, kA = 8 };
constexpr int kParameterCount = 8;

// Eight parameters addressed by index 1..8 (element 0 is unused); a plain value, copied whole.
struct ParameterVector {
  std::array<long double, kParameterCount + 1> value{};
  long double& operator[](int i) { return value[i]; }
  const long double& operator[](int i) const { return value[i]; }
};

// Derivatives of the model with respect to parameters 1..8 (element 0 unused).
using DerivativeVector = std::array<long double, kParameterCount + 1>;

ParameterVector MakeParameterVector(long double t0, long double v, long double p, long double rp,
                                    long double fs, long double fp, long double m, long double a);

// Model flux at one time.
long double ModelFlux(const ParameterVector& parameters, long double time);

// Model flux at one time, and forward-difference derivatives (absolute step 1e-8) for parameters
// 1..count in derivatives[1..count]. count <= 0 computes the value only. The caller's vector is
// never changed.
long double ModelDerivatives(const ParameterVector& parameters, long double time, int count,
                             DerivativeVector& derivatives);

// One model evaluation with the intermediate results its derivatives reuse.
struct ModelPoint {
  long double dt = 0;     // time - t0
  long double s = 0;      // dt * v
  long double d = 0;      // distance of the centres
  long double trend = 0;  // dt² a + dt m
  EclipseGeometry geometry;
  long double value = 0;  // the model flux, bit for bit ModelFlux's
};

void EvaluateModelPoint(const ParameterVector& parameters, long double time, ModelPoint& point);
// EvaluateModelPoint for points[i] at times[i], i = 0..count-1, except that where the disks are
// certainly apart both for Rp and for Rp moved by the derivative step the square root is not taken
// and d is +infinity: every use of d there (the geometry at Rp and at the moved Rp, in the
// derivatives and their supports) finds the disks apart as with the true distance. There only
// geometry.kind is set; its numbers, which the flux of the disks apart does not read, keep
// whatever the point held.
void EvaluateModelPoints(const ParameterVector& parameters, const long double* times, int count,
                         ModelPoint* points);

// Forward-difference derivatives (absolute step 1e-8) at a point evaluated with the same parameters
// and time, for the parameter indices indices[0..count-1], into derivatives[index]; other entries
// are left alone. Each one has the bits of the difference of two ModelFlux calls, the second with
// that parameter moved by the step.
void ModelPointDerivatives(const ParameterVector& parameters, long double time,
                           const ModelPoint& point, const int* indices, int count,
                           DerivativeVector& derivatives);
// The same for one parameter index 1..8 (0 for any other index).
long double ModelPointDerivative(const ParameterVector& parameters, long double time,
                                 const ModelPoint& point, int index);
// The columns of Fs, Fp, m and a at once, each with the bits of ModelDerivativeColumn's.
void ModelFluxDerivativeColumns(const ParameterVector& parameters, const ModelPoint* points,
                                int count, long double* fsOut, long double* fpOut,
                                long double* mOut, long double* aOut);
// The derivative for one parameter index at count points: out[i] for times[i] and points[i].
void ModelDerivativeColumn(const ParameterVector& parameters, const long double* times,
                           const ModelPoint* points, int count, int index, long double* out);

// Points first..last-1 of a column: outside them the derivative is certainly +0.
struct DerivativeSupportRange {
  int first = 0;
  int last = 0;
};
// The range of points 0..count-1 (evaluated with the same parameters) outside which
// ModelDerivativeColumn gives +0 for `index`, provided the model value of every point is finite. For
// v, p and Rp, which act through the eclipse geometry alone, it leaves out the points at either end
// where the point and its moved evaluation both take the same closed case (the disks apart, the
// body wholly hidden); for every other index it is all the points.
DerivativeSupportRange DerivativeSupport(const ParameterVector& parameters, const ModelPoint* points,
                                         int count, int index);
// The smallest range holding the supports of v, p and Rp, of those asked for.
DerivativeSupportRange GeometrySupport(const ParameterVector& parameters, const ModelPoint* points,
                                       int count, bool v, bool p, bool rp);

// The durations of one fitted vector, NaN where not defined.
void EclipseDurations(const ParameterVector& fitted, long double& tE, long double& tD,
                      long double& fwhm);
