// The fitting numerics exactly as first written, step by step: 17 model evaluations per point and
// step, derivatives of every parameter, curvature of every trial. Kept as the yardstick the fast
// fitter must match bit for bit: the model, its derivatives, the curvature and MRQMIN, which the
// fast fitter rewrote. GAUSSJ, the covariance sort and the completion of LISTA it did not
// rewrite, so the literal MRQMIN calls the program's own.
#pragma once

#include "eclipse_model.h"
#include "levenberg_marquardt.h"

namespace reference {

long double ModelFlux(const ParameterVector& parameters, long double time);
long double ModelDerivatives(const ParameterVector& parameters, long double time, int count,
                             DerivativeVector& derivatives);
void ComputeCurvature(const long double* times, const long double* values, const long double* errors,
                      int pointCount, const ParameterVector& parameters, int np,
                      const ParameterList& lista, int nf, Matrix& curvature,
                      std::array<long double, kMatrixSize + 1>& gradient, long double& chi2);
void MRQMIN(const long double* times, const long double* values, const long double* errors,
            int pointCount, ParameterVector& parameters, int np, ParameterList& lista, int nf,
            Matrix& covariance, Matrix& curvature, long double& chi2, long double& lambda, bool& ok,
            FitterState& state);

}  // namespace reference
