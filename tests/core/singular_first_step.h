// A data set on which the first fitter call leaves a singular curvature matrix for structural
// reasons: flat measurements with a small wiggle, and a start whose body crosses the disk
// centrally (p = 0) and covers the first points. At p = 0 the model changes with p only in the
// eighth digit of its derivative, so the first, damped Gauss-Newton step moves p by thousands:
// the body ends far from the disk at every point. There v, p and Rp have no influence on any
// point, and their rows of the curvature matrix are exactly zero; the covariance call on it meets
// a singular matrix whatever the rounding. (The start's own curvature is not singular: a few
// points lie in the partial phases there.) The errors are scaled so that the first call's chi² is
// a given value (scaling all errors by s leaves the step alone and divides chi² by s²), which
// decides the campaign's first stopping test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fit_campaign.h"
#include "levenberg_marquardt.h"

namespace singular_first_step {

constexpr int kPoints = 60;
constexpr int kFree = 6;  // neither trend varied

inline ParameterVector Start() { return MakeParameterVector(2.5L, 5, 0, 0.1L, 0, 0.5L, 0, 0); }

// What the first fitter call on the measured fluxes leaves.
struct FirstCall {
  bool ok = false;
  long double lambda = 0;
  long double chi2 = 0;
  ParameterVector parameters;
  Matrix curvature{};
};

inline FirstCall CallOnce(const DataSet& data) {
  FirstCall result;
  ParameterList lista{};
  for (int i = 1; i <= kMatrixSize; ++i) lista[i] = i;
  Matrix covariance{};
  result.parameters = Start();
  result.lambda = -0.1L;
  FitterState state;
  MRQMIN(data.times.data(), data.measuredFluxes.data(), data.fluxErrors.data(), data.pointCount,
         result.parameters, kParameterCount, lista, kFree, covariance, result.curvature,
         result.chi2, result.lambda, result.ok, state);
  return result;
}

// The flat measurements with errors scaled so that the first call's chi² is `chi2` (to 1e-9).
inline std::unique_ptr<DataSet> Measurements(long double chi2) {
  auto data = std::make_unique<DataSet>();
  for (int i = 1; i <= kPoints; ++i) {
    data->times[i] = 2.5L + 0.5L * (i - 1) / (kPoints - 1);
    data->measuredFluxes[i] = data->fluxes[i] = 0.5L + 0.002L * ((i * 7) % 11 - 5) / 5;
    data->fluxErrors[i] = 0.002L;
  }
  data->pointCount = kPoints;
  const long double scale = std::sqrt(CallOnce(*data).chi2 / chi2);
  for (int i = 1; i <= kPoints; ++i) data->fluxErrors[i] *= scale;
  return data;
}

// The premise, checked: the first call was accepted, its chi² is the one asked for, and the
// curvature at the accepted parameters has zero rows for v, p and Rp because every point lies
// beyond the outer contact by more than the disk's radius, a margin no rounding comes near.
inline ::testing::AssertionResult FirstCallLeavesASingularCurvature(const DataSet& data,
                                                                    long double chi2) {
  const FirstCall call = CallOnce(data);
  if (!call.ok || !(call.lambda < 0.001L))
    return ::testing::AssertionFailure() << "the first step was not taken";
  if (!(std::fabs(call.chi2 - chi2) <= 1e-9L))
    return ::testing::AssertionFailure() << "first call's chi² " << static_cast<double>(call.chi2);
  const ParameterVector& p = call.parameters;
  for (int i = 1; i <= data.pointCount; ++i) {
    const long double s = (data.times[i] - p[kT0]) * p[kV];
    const long double d = std::sqrt(p[kP] * p[kP] + s * s);
    if (!(d > 2 + std::fabs(p[kRp])))
      return ::testing::AssertionFailure() << "point " << i << " is not clear of the eclipse";
  }
  for (const int row : {kV, kP, kRp})
    for (int k = 1; k <= kFree; ++k)
      if (call.curvature[row][k] != 0)
        return ::testing::AssertionFailure() << "curvature[" << row << "][" << k << "] is not 0";
  return ::testing::AssertionSuccess();
}

}  // namespace singular_first_step
