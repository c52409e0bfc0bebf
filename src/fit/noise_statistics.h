// Noise statistics of a fit's residuals: the numerical pieces that error estimates under correlated
// noise are built from. Standard library only; every result is formed from basic long double
// operations and square roots (plus the logarithm below), so it is bit for bit the same on every
// x86-64 processor. Series are 0-based std::vector<long double>, time runs with the index.
//
// Conventions
// - A "series" is taken as zero-mean noise: autocovariances are products about zero, never about the
//   sample mean (the residuals of a fit with a constant level already have their mean removed by the
//   fit, and the bias correction below accounts for exactly what the fit removed).
// - Autocovariances are the biased estimate gamma(h) = (1/N) * sum_{t=0}^{N-1-h} x_t x_{t+h}, which
//   keeps the Toeplitz matrix positive semi-definite.
// - An AR(p) model is x_t = phi_1 x_{t-1} + ... + phi_p x_{t-p} + eps_t with white innovations of
//   variance sigma_eps^2; ArModel::coefficients[i] holds phi_{i+1}.
// - Residuals of a weighted fit are analysed normalised, z_i = r_i / sigma_i (sigma_i the flux error):
//   the fit is then an ordinary least-squares projection of the normalised noise. A copy of the data
//   for a correlated-noise Monte Carlo is model_i + sigma_i * x_i with x a simulated series of the
//   estimated model.
//
// What is here
// - NaturalLog(x) (natural_log.h): ln x to about one unit in the last place, from exact scaling by
//   powers of two and the atanh series of the mantissa (no C library transcendental).
// - NormalDeviates: standard normal deviates from a uniform source on [0, 1) by Marsaglia's polar
//   method; the second deviate of each accepted pair is returned by the next call.
// - Autocovariances, LevinsonDurbin, ArCriterion, FitArModel: Yule-Walker AR estimation, the order
//   p in [minOrder, maxOrder] (at most 10 by default) chosen by the smallest AICc. AICc, not BIC: the
//   noise of real photometry is rarely an AR process of finite order, and AICc is the efficient
//   criterion for that case, while BIC's penalty of ln N per coefficient (11.5 at N = 100,000) picks
//   too short a memory, and too short a memory understates the uncertainties this model is for;
//   the small-sample term keeps AIC from over-fitting short series.
// - ArAutocovariances, ArDecayLength, SimulateAr: the model's own autocovariances, the length after
//   which its memory has decayed, and a simulated stationary series (zero start, burn-in discarded).
// - ExpectedResidualAutocovariances, FitArModelToResiduals: the residuals r = (I - H) e of a
//   weighted least-squares fit are smaller and less correlated than the noise e. Given the fit's
//   Jacobian columns, the flux errors and the residuals, FitArModelToResiduals finds the AR model
//   whose expected residual autocovariances (under (I - H) Sigma (I - H)^T) equal the observed ones at
//   lags 0..p, by a fixed-point iteration. Cost per iteration O(N k (maxOrder + 1) + N k^2 + N k p)
//   for N points and k columns: never a dense N x N matrix.
// - TimeAveragingFactor: beta, the binned rms of the residuals against its white-noise expectation,
//   for bin lengths around a given duration (definition at the declaration).
// - PermutationShifts, ShiftedResidualCopy: the cyclic shifts of residual permutation and one copy;
//   OrthonormalDesignBasis, AbsorbedWhiteNoise: the part of the noise a fit absorbs, drawn afresh
//   (what the residuals of a fit lack against the noise behind them).
// - ReducedChi2OfResiduals: chi^2 / (N - free parameters) of normalised residuals.
// Every function is free of state and may run on several threads at once; a NormalDeviates object
// carries its stream's state and belongs to one thread.
#pragma once

#include <functional>
#include <vector>

#include "natural_log.h"

// A uniform random source: every call returns the next value in [0, 1).
using UniformSource = std::function<long double()>;

// Standard normal deviates by Marsaglia's polar method: u = 2U1 - 1, v = 2U2 - 1, pairs with
// s = u^2 + v^2 outside (0, 1) are rejected, an accepted pair gives u*f and v*f with
// f = sqrt(-2 ln s / s), returned by this call and the next. Two uniforms per attempt, in order.
// A source that never lands inside the unit disk (a broken one: 1000 rejections in a row happen with
// probability 0.2146^1000) makes Next return NaN rather than hang.
class NormalDeviates {
 public:
  explicit NormalDeviates(UniformSource uniform);
  long double Next();

 private:
  UniformSource uniform_;
  long double spare_ = 0;
  bool hasSpare_ = false;
};

struct ArModel {
  std::vector<long double> coefficients;  // phi_1..phi_p in entries 0..p-1; empty for white noise
  long double innovationVariance = 0;     // sigma_eps^2
  int Order() const { return static_cast<int>(coefficients.size()); }
};

// gamma(0..maxLag) of `series` about zero with the 1/N normalisation; lags >= N give 0.
std::vector<long double> Autocovariances(const std::vector<long double>& series, int maxLag);

// The Levinson-Durbin recursion on gamma(0..maxOrder): the Yule-Walker AR model of every order.
// models[p] is the AR(p) model for p = 0..validOrders-1; an order is valid while the recursion's
// reflection coefficients stay inside (-1, 1) and the innovation variance stays positive (never for
// gamma(0) <= 0). reflection[p-1] is kappa_p.
struct LevinsonDurbinResult {
  std::vector<ArModel> models;
  std::vector<long double> reflection;
  int validOrders = 0;
};
LevinsonDurbinResult LevinsonDurbin(const std::vector<long double>& autocovariances, int maxOrder);

// AICc of an AR(p) model of a series of N points: N ln(sigma_eps^2) + 2k + 2k(k+1)/(N-k-1) with
// k = p + 1 (the coefficients and the innovation variance). NaN when N - k - 1 < 1 or the variance is
// not positive.
long double ArCriterion(long double innovationVariance, int order, int pointCount);

// How far an AR estimate corrects the observed autocovariances for what the fit absorbed.
enum class NoiseCorrection {
  kNone,               // Yule-Walker on the series as it is (FitArModel)
  kDegreesOfFreedom,   // the autocovariances scaled by N / (N - k): the fallback when the
                       // fixed-point iteration does not converge or leaves the stationary models
  kResidualProjection  // the expected residual autocovariances match the observed ones
};

struct ArEstimate {
  bool valid = false;  // false: fewer than 3 points (or too few degrees of freedom), a series that
                       // is zero or not finite, or no admissible order
  ArModel model;
  // The autocovariances gamma(0..maxOrder') the model was chosen from (after any correction), where
  // maxOrder' = min(maxOrder, N - 3).
  std::vector<long double> autocovariances;
  // AICc for orders 0..maxOrder'; NaN where the order is outside [minOrder, maxOrder] or invalid.
  std::vector<long double> criterion;
  NoiseCorrection correction = NoiseCorrection::kNone;
  int iterations = 0;  // fixed-point iterations done (FitArModelToResiduals)
  int designRank = 0;  // independent Jacobian columns (FitArModelToResiduals)
};

// Yule-Walker AR model of `series`, the order in [minOrder, maxOrder] with the smallest AICc
// (ties to the lower order).
ArEstimate FitArModel(const std::vector<long double>& series, int maxOrder = 10, int minOrder = 0);

// gamma(0..maxLag) of the stationary AR model; empty when the model is not stationary.
std::vector<long double> ArAutocovariances(const ArModel& model, int maxLag);

// The number of steps after which the model's impulse response stays below `tolerance` times its
// peak: p consecutive values below it. A burn-in for SimulateAr of ArDecayLength(model, 1e-10) leaves
// a start-up transient of below 1e-10 of the noise. Capped at 1,000,000 (a model that is not
// stationary gets the cap).
int ArDecayLength(const ArModel& model, long double tolerance);

// `count` values of the model's series x_t = sum phi_i x_{t-i} + sigma_eps * n_t, with n_t from
// `deviates`, started from zeros; the first `burnIn` values are computed and discarded.
std::vector<long double> SimulateAr(const ArModel& model, int count, int burnIn, NormalDeviates& deviates);

// The design of a weighted least-squares fit: one column per free parameter, each holding the
// derivative of the model at every point (column[j][i] = d model_i / d theta_j), and the points'
// flux errors sigma_i (weights 1 / sigma_i^2).
struct FitDesign {
  std::vector<std::vector<long double>> columns;
  std::vector<long double> errors;
};

// E[gamma_r(h)] for h = 0..maxLag, gamma_r the Autocovariances of the normalised residuals
// z = (I - H) e when the normalised noise e/sigma is the stationary series of `model`; H the
// projection of the fit. Empty when the model is not stationary or the design is malformed.
std::vector<long double> ExpectedResidualAutocovariances(const FitDesign& design, const ArModel& model,
                                                         int maxLag);

// AR model of the normalised noise behind the residuals r_i = y_i - model_i of the fit `design`,
// corrected for what the fit absorbed (NoiseCorrection::kResidualProjection when the iteration
// converges, otherwise kDegreesOfFreedom). The order is chosen by AICc on the corrected
// autocovariances. Columns that depend on earlier ones (to 64 ulp) are dropped; designRank says how
// many remained.
ArEstimate FitArModelToResiduals(const std::vector<long double>& residuals, const FitDesign& design,
                                 int maxOrder = 10, int minOrder = 0);

// The time-averaging factor beta of normalised residuals z (z_i = r_i / sigma_i, the points in time
// order, equally spaced), for an eclipse feature lasting `durationPoints` points (the ingress
// duration divided by the cadence):
// - bin sizes M: every integer from max(1, round(durationPoints / 2)) to round(2 durationPoints)
//   for which the series holds Nb = floor(N / M) >= 2 whole bins (halves round up);
// - sigma_1: the standard deviation (about the mean, 1/N) of all N values;
// - sigma_M: the standard deviation (1/Nb) of the means of the bins of M consecutive values from the
//   start; the last N - Nb M values are left out;
// - beta_M = sigma_M / (sigma_1 / sqrt(M) * sqrt(Nb / (Nb - 1))), about 1 for white noise;
// - beta: the mean of beta_M over the bin sizes (neighbouring bin sizes give nearly the same beta_M,
//   so a median would be no more robust, and the mean varies smoothly with the duration).
// beta is NaN when no bin size qualifies or sigma_1 is 0.
struct TimeAveraging {
  long double beta = 0;
  std::vector<int> binSizes;
  std::vector<long double> binBetas;  // beta_M for each entry of binSizes
};
// The bin sizes are shared out over `threads` threads (the caller's own among them); the result
// is the same, bit for bit, for any count.
TimeAveraging TimeAveragingFactor(const std::vector<long double>& normalisedResiduals,
                                  long double durationPoints, int threads = 1);

// The orthonormal basis of a fit's normalised design (column_j[t] / sigma_t), by modified
// Gram-Schmidt with each column orthogonalised twice; a column that depends on earlier ones (to 64
// ulp) is dropped. q[t * rank + j] holds basis vector j at point t. rank 0 (and no q) when the design
// is malformed: columns of another length than the errors, an error 0 or not finite, a value not
// finite.
struct DesignBasis {
  int points = 0;
  int rank = 0;
  std::vector<long double> q;
};
DesignBasis OrthonormalDesignBasis(const FitDesign& design);

// The part of fresh white noise that a fit of this design absorbs, in flux units:
// x_t = sigma_t * scale * sum_j q_tj (sum_u q_uj n_u) for standard normal deviates n_0..n_{N-1} drawn
// from `deviates` in point order (N of them). Its covariance is scale^2 S Q Q^T S (S the errors on
// the diagonal): added to the fit's residuals, whose covariance under white noise of the normalised
// variance scale^2 is scale^2 S (I - Q Q^T) S, it gives a series of that noise's covariance.
// Empty for a basis of rank 0 or errors of another length.
std::vector<long double> AbsorbedWhiteNoise(const DesignBasis& basis, const std::vector<long double>& errors,
                                            long double scale, NormalDeviates& deviates);

// The cyclic shifts of residual permutation for N points and at most `count` copies: every shift
// 1..N-1 when N - 1 <= count; otherwise the `count` distinct shifts floor(j N / (count + 1)) for
// j = 1..count, spread evenly over 1..N-1 and increasing. Empty for N < 2 or count < 1.
std::vector<int> PermutationShifts(int pointCount, int count);

// The copy for one shift: copy_i = model_i + residual_{(i - shift) mod N}, i.e. the residuals rotated
// forward by `shift` points (any integer shift). Empty when the sizes of model and residuals differ
// or are 0.
std::vector<long double> ShiftedResidualCopy(const std::vector<long double>& model,
                                             const std::vector<long double>& residuals, long long shift);

// sum z_i^2 / (N - freeParameters) of normalised residuals; NaN when N <= freeParameters.
long double ReducedChi2OfResiduals(const std::vector<long double>& normalisedResiduals,
                                   int freeParameters);
