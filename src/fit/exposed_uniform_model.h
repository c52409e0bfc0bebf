// The model of two uniform disks averaged over each point's exposure, the fast way: closed-case
// sub-samples summed without the geometry, the columns of v, p and Rp left at +0 where every
// sub-sample certainly takes the same closed case. Every value and column has the bits the model
// with its options (model_options.h) gives; the functions there call these for an exposure
// without limb darkening. Internal to the fitting numerics.
#pragma once

#include <vector>

#include "eclipse_model.h"
#include "model_options.h"

// points[i].value for times[i], i = 0..count-1: the mean over the sub-samples at
// times[i] + offsets[0..subsamples-1]. With kept, the geometry of every sub-sample that needs one
// is appended to it in point and sub-sample order.
void EvaluateExposedUniformPoints(const ParameterVector& parameters, const long double* offsets,
                                  int subsamples, const long double* times, int count,
                                  ModelPoint* points,
                                  std::vector<SubsampleGeometries::Entry>* kept);

// The derivative columns of the parameter indices indices[0..indexCount-1] (each 1..8, each
// once) into out[n], at points evaluated by EvaluateExposedUniformPoints with the same
// parameters, offsets and times; window (if given) receives the points outside which the v, p and
// Rp columns are +0. kept, if given, is the geometry that pass kept.
void ExposedUniformColumns(const ParameterVector& parameters, const long double* offsets,
                           int subsamples, const long double* times, const ModelPoint* points,
                           int count, const int* indices, int indexCount, long double* const* out,
                           DerivativeSupportRange* window,
                           const std::vector<SubsampleGeometries::Entry>* kept);
