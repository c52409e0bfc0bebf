// The model as a fit evaluates it when the measurements need more than the instantaneous model of
// two uniform disks: each point's flux averaged over its exposure, and a limb-darkened occulted body.
// Without any of them (the default) every function here gives ModelFlux's bits, and the fitter and
// the plot take the plain model's own code paths.
#pragma once

#include <vector>

#include "eclipse_model.h"

struct ModelOptions {
  // Length of each point's exposure in the measurements' time unit; 0: the model at the point's time.
  long double exposure = 0;
  // Odd number of equally spaced times inside the exposure whose model fluxes are averaged.
  int supersample = 1;
  // Quadratic limb darkening of the occulted body, I(mu) = 1 - u1 (1 - mu) - u2 (1 - mu)^2.
  long double u1 = 0, u2 = 0;

  bool Exposed() const { return exposure > 0 && supersample > 1; }
  bool LimbDarkened() const { return u1 != 0 || u2 != 0; }
  // False: the plain model, bit for bit.
  bool Active() const { return Exposed() || LimbDarkened(); }
};

// The model flux of a point taken at `time` with the options: the mean over the exposure of the
// instantaneous model (limb-darkened when asked).
long double OptionsModelFlux(const ModelOptions& options, const ParameterVector& parameters,
                             long double time);

// The instantaneous model with the options' limb darkening (ModelFlux without it).
long double InstantModelFlux(const ModelOptions& options, const ParameterVector& parameters,
                             long double time);

// The geometry of the exposure's sub-samples that lie neither certainly apart nor certainly inside
// the inner contact, as EvaluateOptionsPoints formed them for the model of two uniform disks, kept
// for OptionsDerivativeColumns at the same parameters and times: the columns of Fs, Fp, m and a
// take the flux with the same geometry. It records what it was formed for and is used only for
// exactly that (bit for bit the same parameters and options, the same times array and count).
struct SubsampleGeometries {
  struct Entry {
    int point = 0, subsample = 0;
    EclipseGeometry::Kind kind = EclipseGeometry::kBothDisks;
    long double scale = 0;
  };
  std::vector<Entry> entries;
  bool valid = false;
  ParameterVector parameters;
  long double exposure = 0;
  int supersample = 0;
  const long double* times = nullptr;
  int count = 0;
};

// Sets point.value to OptionsModelFlux. Without options the point as EvaluateModelPoint sets it;
// with limb darkening alone geometry.scale also holds 1 minus the lost fraction of the body's light
// (the derivatives of Fs, Fp, m and a reuse it); the other fields are left alone.
void EvaluateOptionsPoint(const ModelOptions& options, const ParameterVector& parameters,
                          long double time, ModelPoint& point);

// EvaluateOptionsPoint for points[i] at times[i], i = 0..count-1 (without options as
// EvaluateModelPoints sets them).
// With geometries, the geometry of the sub-samples that need one is kept there (for an exposure
// of two uniform disks; otherwise it is marked as holding none).
void EvaluateOptionsPoints(const ModelOptions& options, const ParameterVector& parameters,
                           const long double* times, int count, ModelPoint* points,
                           SubsampleGeometries* geometries = nullptr);

// Forward-difference derivatives (absolute step 1e-8, the plain model's) of OptionsModelFlux for one
// parameter index 1..8 at count points evaluated by EvaluateOptionsPoint; 0 for any other index.
// The same for the parameter indices indices[0..indexCount-1] at once, column n into out[n]: the
// sub-sample times and what a parameter's step leaves unchanged are formed once for all of them.
// With geometryWindow, it receives points first..last-1 outside which the columns of v, p and Rp
// are certainly +0 (all points where that is not known).
void OptionsDerivativeColumns(const ModelOptions& options, const ParameterVector& parameters,
                              const long double* times, const ModelPoint* points, int count,
                              const int* indices, int indexCount, long double* const* out,
                              DerivativeSupportRange* geometryWindow = nullptr,
                              const SubsampleGeometries* geometries = nullptr);
void OptionsDerivativeColumn(const ModelOptions& options, const ParameterVector& parameters,
                             const long double* times, const ModelPoint* points, int count,
                             int index, long double* out);
