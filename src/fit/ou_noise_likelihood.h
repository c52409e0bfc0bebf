// The Gaussian likelihood of residuals under white noise plus an exponential-kernel
// (Ornstein-Uhlenbeck) component, in O(N) by a scalar Kalman filter over the points in time order.
//
// The noise model: r_i = x(t_i) + w_i with
// - w_i independent, variance (s sigma_i)^2: the points' flux errors sigma_i times a free scale s;
// - x a stationary Ornstein-Uhlenbeck process, covariance A^2 exp(-|t_i - t_j| / tau).
// x is Markov, so the filter carries one state: between points it decays by phi_i = exp(-dt_i / tau)
// and gains variance A^2 (1 - phi_i^2). Uneven spacing and gaps need nothing special; equal times
// (dt = 0) are allowed. With A = 0 the model is white noise with a free scale.
//
// The work is split as a sampler needs it: OuNoiseFactorisation is built once per noise parameters,
// times and errors (the decays, gains and innovation variances, and the log determinant), and then
// LogLikelihood costs 2 multiplications and a few additions per point for each residual vector.
// Results come from basic long double operations and the repository's own exponential and
// logarithm, so they are the same bits on every x86-64 processor.
#pragma once

#include <vector>

struct OuNoise {
  long double errorScale = 1;  // s: the white part's standard deviation at point i is s * sigma_i
  long double amplitude = 0;   // A: the standard deviation of the correlated component
  long double timeScale = 1;   // tau, in the unit of the times
};

class OuNoiseFactorisation {
 public:
  // times non-decreasing, errors sigma_i >= 0 (one per time), all finite; s >= 0, A >= 0, tau > 0
  // and finite. Anything else, or an innovation variance that is not positive (e.g. A = 0 and a
  // point with sigma_i s = 0), leaves the factorisation failed.
  OuNoiseFactorisation(const std::vector<long double>& times, const std::vector<long double>& errors,
                       const OuNoise& noise);

  // false when the factorisation failed; LogLikelihood is then -infinity.
  bool Succeeded() const { return succeeded_; }
  int PointCount() const { return static_cast<int>(innovationVariance_.size()); }
  // ln det of the covariance matrix (the sum of the logs of the innovation variances).
  long double LogDeterminant() const { return logDeterminant_; }

  // ln N(residuals; 0, C) = -(r^T C^-1 r + ln det C + N ln 2 pi) / 2 for the covariance C above.
  // -infinity when the factorisation failed (or the quadratic form overflows); NaN when the
  // residuals are not one per point or not finite (a caller's bug, not a point outside the support).
  long double LogLikelihood(const std::vector<long double>& residuals) const;

 private:
  bool succeeded_ = false;
  std::vector<long double> decay_;               // phi_i (phi_0 unused: the state starts at 0)
  std::vector<long double> gain_;                // K_i = predicted variance / innovation variance
  std::vector<long double> innovationVariance_;  // S_i
  long double logDeterminant_ = 0;
};
