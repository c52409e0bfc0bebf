// Noise statistics of a fit's residuals (see the header for the conventions and definitions).
#include "noise_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "noise_statistics_common.h"

using noise_statistics_common::AllFinite;
using noise_statistics_common::kNaN;

namespace {

constexpr long double kEpsilon = std::numeric_limits<long double>::epsilon();

// The impulse response of the covariance filter is run until it is this small against its peak.
constexpr long double kFilterTolerance = 1e-22L;
// Bounds the loop of ArDecayLength and doubles as its answer for a response that never dies out,
// so the value also limits the padding that ApplyArCovariance allocates.
constexpr int kDecayCap = 1000000;
constexpr int kMaxIterations = 200;
constexpr int kMaxOrderRounds = 4;
// Far below the statistical error of any autocovariance (about 1/sqrt(N) of gamma(0)).
constexpr long double kConvergence = 1e-10L;

// The Yule-Walker model of the order in [minOrder, maxOrder] with the smallest AICc.
ArEstimate ChooseOrder(const std::vector<long double>& autocovariances, int pointCount, int minOrder,
                       int maxOrder, NoiseCorrection correction) {
  // The autocovariances and the correction are filled in before any order is tried, so a caller
  // still sees them when valid stays false.
  ArEstimate estimate;
  estimate.autocovariances = autocovariances;
  estimate.correction = correction;
  estimate.criterion.assign(maxOrder + 1, kNaN);
  // One recursion yields the models of all orders up to maxOrder, so comparing the orders costs no
  // further fits. It may stop early, which is why the loop below is also bounded by validOrders.
  const LevinsonDurbinResult levinson = LevinsonDurbin(autocovariances, maxOrder);
  int best = -1;
  for (int p = minOrder; p <= maxOrder && p < levinson.validOrders; ++p) {
    const long double c = ArCriterion(levinson.models[p].innovationVariance, p, pointCount);
    estimate.criterion[p] = c;
    if (std::isnan(c)) continue;
    // The strict comparison keeps the earlier, lower order on a tie. NaN criteria must be skipped
    // first: a NaN taken as the best would make each later comparison false and lock the choice.
    if (best < 0 || c < estimate.criterion[best]) best = p;
  }
  if (best < 0) return estimate;
  estimate.model = levinson.models[best];
  estimate.valid = true;
  return estimate;
}

// The fit's normalised Jacobian columns (column / sigma) made orthonormal by modified Gram-Schmidt,
// each column orthogonalised twice; stored point by point: q[t * rank + j].
struct OrthonormalDesign {
  // Set only at the very end of Orthonormalise, so each early return there leaves a result that
  // callers reject.
  bool ok = false;
  int points = 0;
  int rank = 0;
  std::vector<long double> q;
};

// Makes the projection of the weighted fit available as Q Q^T. Malformed input (no points, a zero
// or non-finite error, a column of the wrong length) gives ok = false, whereas a zero or dependent
// column is merely dropped and lowers the rank.
OrthonormalDesign Orthonormalise(const FitDesign& design) {
  OrthonormalDesign result;
  const std::size_t n = design.errors.size();
  if (n == 0) return result;
  for (long double e : design.errors)
    if (!std::isfinite(e) || e == 0) return result;
  std::vector<std::vector<long double>> basis;
  for (const std::vector<long double>& column : design.columns) {
    if (column.size() != n) return result;
    std::vector<long double> v(n);
    long double norm0 = 0;
    for (std::size_t t = 0; t < n; ++t) {
      // Dividing by |sigma| puts the columns in the same normalised units as the residuals, which
      // FitArModelToResiduals divides by the same |sigma|. Both have to use the same scaling for Q
      // to describe the projection that acted on them.
      v[t] = column[t] / std::fabs(design.errors[t]);
      if (!std::isfinite(v[t])) return result;
      norm0 += v[t] * v[t];
    }
    if (!(norm0 > 0)) continue;
    norm0 = std::sqrt(norm0);
    // When a column is nearly parallel to the basis, the first pass cancels most of its digits and
    // leaves rounding errors along the basis vectors; the second pass removes these.
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::vector<long double>& b : basis) {
        long double dot = 0;
        for (std::size_t t = 0; t < n; ++t) dot += b[t] * v[t];
        for (std::size_t t = 0; t < n; ++t) v[t] -= dot * b[t];
      }
    }
    long double norm = 0;
    for (long double x : v) norm += x * x;
    norm = std::sqrt(norm);
    // Compares what is left with the column's norm before the projection, so the test does not
    // depend on the parameter's units. A remainder of this size is rounding noise, and normalising
    // it would add a meaningless direction to the basis.
    if (!(norm > 64 * kEpsilon * norm0)) continue;
    for (long double& x : v) x /= norm;
    basis.push_back(std::move(v));
  }
  result.points = static_cast<int>(n);
  result.rank = static_cast<int>(basis.size());
  result.q.resize(n * basis.size());
  // Transposes from one vector per column to all columns of a point side by side, because
  // ExpectedFromOrthonormal forms its dot products over the columns at fixed points.
  for (std::size_t t = 0; t < n; ++t)
    for (std::size_t j = 0; j < basis.size(); ++j) result.q[t * basis.size() + j] = basis[j][t];
  result.ok = true;
  return result;
}

// out = Sigma v for the covariance matrix Sigma of the model's stationary series over the points of v:
// Sigma's generating function is sigma_eps^2 / (phi(z) phi(1/z)), so Sigma v is the zero-padded v
// run through the causal filter 1 / phi(z) and then backwards through 1 / phi(1/z), with `tail`
// points past the end for the causal response to die out.
void ApplyArCovariance(const ArModel& model, int tail, const std::vector<long double>& v,
                       std::vector<long double>& forward, std::vector<long double>& backward,
                       std::vector<long double>& out) {
  // Example: AR(1) with phi = 0.5, innovation variance 1 and v = (1). The forward pass gives 1,
  // 0.5, 0.25, ..., and the backward pass sums their weighted squares to 1 + 0.25 + 0.0625 + ... =
  // 1.333 at t = 0, which is gamma(0) = 1 / (1 - 0.25). With no tail the result would be 1.
  const int n = static_cast<int>(v.size());
  const int p = model.Order();
  const int length = n + tail;
  forward.assign(length, 0);
  backward.assign(length, 0);
  for (int t = 0; t < length; ++t) {
    long double x = t < n ? v[t] : 0;
    for (int i = 1; i <= p && i <= t; ++i) x += model.coefficients[i - 1] * forward[t - i];
    forward[t] = x;
  }
  // Runs from the end because each value needs the p later ones; beyond the padded length they
  // count as zero, which is accurate only if the forward response has died out by then.
  for (int t = length - 1; t >= 0; --t) {
    long double x = forward[t];
    for (int i = 1; i <= p && t + i < length; ++i) x += model.coefficients[i - 1] * backward[t + i];
    backward[t] = x;
  }
  out.resize(n);
  for (int t = 0; t < n; ++t) out[t] = model.innovationVariance * backward[t];
}

// Work space of ExpectedFromOrthonormal, kept across the iterations of one estimate.
struct ExpectationWorkspace {
  std::vector<long double> w, d, column, forward, backward, sigmaColumn;
};

// E[gamma_r(h)], h = 0..maxLag, with Cov(r) = Sigma - Q Q^T Sigma - Sigma Q Q^T + Q B Q^T,
// W = Sigma Q and B = Q^T W:
// N E[gamma_r(h)] = (N - h) gamma(h) - sum_t q_t.w_{t+h} - sum_t w_t.q_{t+h} + sum_t q_t.(B q_{t+h}).
std::vector<long double> ExpectedFromOrthonormal(const OrthonormalDesign& design, const ArModel& model,
                                                 int maxLag, ExpectationWorkspace& work) {
  const std::vector<long double> gamma = ArAutocovariances(model, maxLag);
  // Must come before the decay length is used: a model that is not stationary ends here instead of
  // being filtered with a tail of kDecayCap points.
  if (gamma.empty()) return {};
  const int n = design.points;
  const int k = design.rank;
  const int tail = ArDecayLength(model, kFilterTolerance);
  std::vector<long double>& w = work.w;
  w.resize(static_cast<std::size_t>(n) * k);
  work.column.resize(n);
  // Builds W = Sigma Q one column at a time through the filter, so the N x N matrix Sigma is never
  // formed.
  for (int j = 0; j < k; ++j) {
    for (int t = 0; t < n; ++t) work.column[t] = design.q[static_cast<std::size_t>(t) * k + j];
    ApplyArCovariance(model, tail, work.column, work.forward, work.backward, work.sigmaColumn);
    for (int t = 0; t < n; ++t) w[static_cast<std::size_t>(t) * k + j] = work.sigmaColumn[t];
  }
  // A fresh zeroed matrix for each call, since the loop below accumulates into it; the buffers in
  // work are overwritten entry by entry and need no clearing.
  std::vector<long double> b(static_cast<std::size_t>(k) * k, 0);
  for (int t = 0; t < n; ++t) {
    const long double* qt = &design.q[static_cast<std::size_t>(t) * k];
    const long double* wt = &w[static_cast<std::size_t>(t) * k];
    for (int r = 0; r < k; ++r)
      for (int c = 0; c < k; ++c) b[r * k + c] += qt[r] * wt[c];
  }
  // d_t = B q_t - w_t, so that the two terms of q_t with later points are one dot product.
  std::vector<long double>& d = work.d;
  d.resize(static_cast<std::size_t>(n) * k);
  for (int t = 0; t < n; ++t) {
    const long double* qt = &design.q[static_cast<std::size_t>(t) * k];
    for (int r = 0; r < k; ++r) {
      long double x = 0;
      for (int c = 0; c < k; ++c) x += b[r * k + c] * qt[c];
      d[static_cast<std::size_t>(t) * k + r] = x - w[static_cast<std::size_t>(t) * k + r];
    }
  }
  // All lags in one pass over the points: the later points a lag reaches are still in the cache.
  std::vector<long double> sums(maxLag + 1, 0);
  for (int t = 0; t < n; ++t) {
    const long double* qt = &design.q[static_cast<std::size_t>(t) * k];
    const long double* wt = &w[static_cast<std::size_t>(t) * k];
    for (int h = 0; h <= maxLag && t + h < n; ++h) {
      const long double* qh = &design.q[static_cast<std::size_t>(t + h) * k];
      const long double* dh = &d[static_cast<std::size_t>(t + h) * k];
      long double s = 0;
      // The first product covers q_t.(B q_{t+h}) - q_t.w_{t+h}, the second the remaining term
      // w_t.q_{t+h}, so the three sums of the formula are gathered together.
      for (int r = 0; r < k; ++r) s += qt[r] * dh[r] - wt[r] * qh[r];
      sums[h] += s;
    }
  }
  std::vector<long double> expected(maxLag + 1, 0);
  // Example: for white noise of variance 1, N = 100 and k = 5, B is the identity and the sums at
  // lag 0 come to -5, so the expected value is (100 - 5) / 100 = 0.95. Lags of N or more stay 0,
  // as in Autocovariances.
  for (int h = 0; h <= maxLag && h < n; ++h) expected[h] = ((n - h) * gamma[h] + sums[h]) / n;
  return expected;
}

}  // namespace

NormalDeviates::NormalDeviates(UniformSource uniform) : uniform_(std::move(uniform)) {}

// Returns the spare of the last accepted pair if there is one, and otherwise draws a new pair.
// Example: uniforms 0.75 and 0.75 give u = v = 0.5 and s = 0.5, the factor is sqrt(1.3863 / 0.5) =
// 1.665, and this call and the next both return 0.833.
long double NormalDeviates::Next() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // The two draws are separate statements so that their order is fixed; within one expression
    // the order of the calls could differ between compilers, and with it the sequence of deviates.
    const long double u = 2 * uniform_() - 1;
    const long double v = 2 * uniform_() - 1;
    const long double s = u * u + v * v;
    // Excludes s = 0, where the logarithm and the division break down, and s >= 1, where the point
    // lies outside the unit disk. The negated form also rejects NaN.
    if (!(s > 0 && s < 1)) continue;
    const long double factor = std::sqrt(-2 * NaturalLog(s) / s);
    spare_ = v * factor;
    hasSpare_ = true;
    return u * factor;
  }
  return kNaN;
}

std::vector<long double> Autocovariances(const std::vector<long double>& series, int maxLag) {
  if (maxLag < 0) return {};
  std::vector<long double> gamma(maxLag + 1, 0);
  const std::size_t n = series.size();
  for (std::size_t h = 0; h <= static_cast<std::size_t>(maxLag) && h < n; ++h) {
    long double sum = 0;
    for (std::size_t t = 0; t + h < n; ++t) sum += series[t] * series[t + h];
    // Divides by n at each lag, not by the n - h products summed. Example: the series 1, 2, 3
    // gives gamma(0) = 14/3 and gamma(1) = (2 + 6)/3 = 8/3.
    gamma[h] = sum / n;
  }
  return gamma;
}

// Raises the order one step at a time, each model being built from the one before. Example: gamma
// = 1, 0.5, 0.25 gives kappa_1 = 0.5 with variance 0.75; then the numerator is 0.25 - 0.5 * 0.5 =
// 0, so kappa_2 = 0 and the AR(2) model is (0.5, 0) with the variance unchanged.
LevinsonDurbinResult LevinsonDurbin(const std::vector<long double>& autocovariances, int maxOrder) {
  LevinsonDurbinResult result;
  if (autocovariances.empty() || maxOrder < 0 || !AllFinite(autocovariances)) return result;
  const long double gamma0 = autocovariances[0];
  if (!(gamma0 > 0)) return result;
  // Order p needs gamma(p), so the input's length limits the order whatever the caller asked for.
  maxOrder = std::min<int>(maxOrder, static_cast<int>(autocovariances.size()) - 1);
  ArModel model;
  model.innovationVariance = gamma0;
  result.models.push_back(model);
  result.validOrders = 1;
  for (int k = 1; k <= maxOrder; ++k) {
    const std::vector<long double>& phi = model.coefficients;
    long double numerator = autocovariances[k];
    for (int j = 1; j < k; ++j) numerator -= phi[j - 1] * autocovariances[k - j];
    const long double kappa = numerator / model.innovationVariance;
    // Stops the whole recursion, not just this order, since higher orders are built on this one.
    // NaN fails the negated test as well.
    if (!(std::fabs(kappa) < 1)) break;
    ArModel next;
    next.coefficients.resize(k);
    // Reads the old coefficients from both ends, so the new ones go into a separate model;
    // updating in place would overwrite values still needed.
    for (int j = 1; j < k; ++j) next.coefficients[j - 1] = phi[j - 1] - kappa * phi[k - j - 1];
    next.coefficients[k - 1] = kappa;
    // The product form keeps its accuracy when |kappa| is close to 1, where 1 - kappa^2 would lose
    // digits to the rounding of the square.
    next.innovationVariance = model.innovationVariance * ((1 - kappa) * (1 + kappa));
    if (!(next.innovationVariance > 0)) break;
    model = std::move(next);
    result.models.push_back(model);
    result.reflection.push_back(kappa);
    ++result.validOrders;
  }
  return result;
}

// Example: order 2 and 10 points give k = 3 and a penalty of 6 + 24 / 6 = 10 on top of the
// logarithmic term. The last denominator is N - order - 2, so the highest order with a criterion
// is N - 3, the limit both fitting functions apply.
long double ArCriterion(long double innovationVariance, int order, int pointCount) {
  const long double k = order + 1;
  const long double n = pointCount;
  if (order < 0 || n - k - 1 < 1 || !(innovationVariance > 0) || !std::isfinite(innovationVariance))
    return kNaN;
  return n * NaturalLog(innovationVariance) + 2 * k + 2 * k * (k + 1) / (n - k - 1);
}

ArEstimate FitArModel(const std::vector<long double>& series, int maxOrder, int minOrder) {
  const int n = static_cast<int>(series.size());
  minOrder = std::max(minOrder, 0);
  // At least 3 points are needed for even order 0; a minOrder above this limit gives an invalid
  // estimate.
  const int highest = std::min(maxOrder, n - 3);
  if (n < 3 || highest < minOrder || !AllFinite(series)) return {};
  return ChooseOrder(Autocovariances(series, highest), n, minOrder, highest, NoiseCorrection::kNone);
}

std::vector<long double> ArAutocovariances(const ArModel& model, int maxLag) {
  const int p = model.Order();
  if (maxLag < 0 || !(model.innovationVariance >= 0) || !std::isfinite(model.innovationVariance) ||
      !AllFinite(model.coefficients))
    return {};
  // Step down to the reflection coefficients (stationary exactly when all lie inside (-1, 1)) and the
  // lower-order models, then up again to gamma(0..p); beyond p the model's own recursion.
  std::vector<std::vector<long double>> lower(p + 1);
  lower[p] = model.coefficients;
  std::vector<long double> kappa(p + 1, 0);
  for (int k = p; k >= 1; --k) {
    // The last coefficient of an order-k model is its reflection coefficient. It has to be checked
    // before the step down, which divides by 1 - kappa^2.
    kappa[k] = lower[k][k - 1];
    if (!(std::fabs(kappa[k]) < 1)) return {};
    const long double d = (1 - kappa[k]) * (1 + kappa[k]);
    lower[k - 1].resize(k - 1);
    for (int j = 1; j < k; ++j)
      lower[k - 1][j - 1] = (lower[k][j - 1] + kappa[k] * lower[k][k - j - 1]) / d;
  }
  long double gamma0 = model.innovationVariance;
  for (int k = p; k >= 1; --k) gamma0 /= (1 - kappa[k]) * (1 + kappa[k]);
  // Sized for p even when maxLag is smaller, because the loop over the orders writes gamma(1..p);
  // the surplus is cut off at the end.
  std::vector<long double> gamma(std::max(maxLag, p) + 1, 0);
  gamma[0] = gamma0;
  long double v = gamma0;
  for (int k = 1; k <= p; ++k) {
    // Here v is still the innovation variance of order k - 1. This is the numerator equation of
    // LevinsonDurbin solved for gamma(k), so v may only be updated afterwards.
    long double g = kappa[k] * v;
    for (int j = 1; j < k; ++j) g += lower[k - 1][j - 1] * gamma[k - j];
    gamma[k] = g;
    v *= (1 - kappa[k]) * (1 + kappa[k]);
  }
  for (int h = p + 1; h <= maxLag; ++h) {
    long double g = 0;
    for (int i = 1; i <= p; ++i) g += model.coefficients[i - 1] * gamma[h - i];
    gamma[h] = g;
  }
  gamma.resize(maxLag + 1);
  return gamma;
}

// Example: phi = 0.5 with a tolerance of 0.1 gives the responses 0.5, 0.25, 0.125, 0.0625; the
// fourth is the first one below the limit, and the result is 4.
int ArDecayLength(const ArModel& model, long double tolerance) {
  const int p = model.Order();
  if (p == 0) return 0;
  // psi_n = sum_i phi_i psi_{n-i}, psi_0 = 1, kept in a ring of the last p values.
  std::vector<long double> ring(p, 0);
  ring[0] = 1;
  long double peak = 1;
  int below = 0;
  for (int n = 1; n < kDecayCap; ++n) {
    long double psi = 0;
    // For i = p the slot read is the one about to be overwritten, so psi must be complete before
    // it is stored.
    for (int i = 1; i <= p && i <= n; ++i) psi += model.coefficients[i - 1] * ring[(n - i) % p];
    ring[n % p] = psi;
    if (!std::isfinite(psi)) return kDecayCap;
    peak = std::max(peak, std::fabs(psi));
    // A single small value may be just a zero crossing of an oscillating response, so the count
    // restarts at any larger one. A run of p is required because the next value depends on exactly
    // the last p.
    below = std::fabs(psi) < tolerance * peak ? below + 1 : 0;
    if (below == p) return n - p + 1;
  }
  return kDecayCap;
}

// Takes one deviate per computed value, burn-in included, so changing burnIn also changes which
// deviates the kept values receive. A NaN deviate spreads through the recursion into the later
// values when the model has coefficients.
std::vector<long double> SimulateAr(const ArModel& model, int count, int burnIn, NormalDeviates& deviates) {
  const int p = model.Order();
  const long double sd = std::sqrt(model.innovationVariance);
  std::vector<long double> series;
  if (count <= 0) return series;
  series.reserve(count);
  burnIn = std::max(burnIn, 0);
  std::vector<long double> ring(std::max(p, 1), 0);
  // Formed in 64 bits, as the sum of the two counts can exceed the range of int.
  const long long total = static_cast<long long>(burnIn) + count;
  for (long long t = 0; t < total; ++t) {
    long double x = 0;
    for (int i = 1; i <= p && i <= t; ++i) x += model.coefficients[i - 1] * ring[(t - i) % p];
    x += sd * deviates.Next();
    if (p > 0) ring[t % p] = x;
    if (t >= burnIn) series.push_back(x);
  }
  return series;
}

std::vector<long double> ExpectedResidualAutocovariances(const FitDesign& design, const ArModel& model,
                                                         int maxLag) {
  if (maxLag < 0) return {};
  const OrthonormalDesign orthonormal = Orthonormalise(design);
  if (!orthonormal.ok) return {};
  ExpectationWorkspace work;
  return ExpectedFromOrthonormal(orthonormal, model, maxLag, work);
}

ArEstimate FitArModelToResiduals(const std::vector<long double>& residuals, const FitDesign& design,
                                 int maxOrder, int minOrder) {
  const int n = static_cast<int>(residuals.size());
  minOrder = std::max(minOrder, 0);
  const int highest = std::min(maxOrder, n - 3);
  if (n < 3 || highest < minOrder || design.errors.size() != residuals.size()) return {};
  const OrthonormalDesign orthonormal = Orthonormalise(design);
  // With rank >= n the fit leaves no degrees of freedom, and the scaling below would divide by
  // zero or less.
  if (!orthonormal.ok || orthonormal.rank >= n) return {};
  std::vector<long double> z(n);
  for (int t = 0; t < n; ++t) z[t] = residuals[t] / std::fabs(design.errors[t]);
  if (!AllFinite(z)) return {};
  const std::vector<long double> observed = Autocovariances(z, highest);

  // The fallback and starting point: every lag scaled by the degrees of freedom.
  std::vector<long double> target = observed;
  // Example: 100 points and rank 5 scale each lag by 100 / 95 = 1.053. A common factor leaves the
  // coefficients and the differences between the criteria unchanged apart from rounding, so it
  // affects only the innovation variance.
  for (long double& g : target) g = g * n / (n - orthonormal.rank);
  ArEstimate fallback = ChooseOrder(target, n, minOrder, highest, NoiseCorrection::kDegreesOfFreedom);
  fallback.designRank = orthonormal.rank;
  if (!fallback.valid) return fallback;

  // Fixed point for a given order p: gamma' = observed + gamma_model - E[gamma_r | model], the model
  // being the Yule-Walker AR(p) of gamma'. It reproduces gamma'(0..p), so at the fixed point the
  // expected residual autocovariances equal the observed ones at lags 0..p. Then the order is chosen
  // again on the corrected autocovariances, and the fixed point redone until the order holds.
  int order = fallback.model.Order();
  int iterations = 0;
  ArEstimate corrected;
  ExpectationWorkspace work;
  // The target carries over between rounds, so a new order starts from the autocovariances already
  // corrected under the previous one.
  for (int round = 0; round < kMaxOrderRounds; ++round) {
    bool converged = false;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
      const LevinsonDurbinResult levinson = LevinsonDurbin(target, order);
      // The recursion broke off below the wanted order, so the current target has no admissible
      // model of it, and the round ends unconverged.
      if (levinson.validOrders <= order) break;
      const ArModel& model = levinson.models[order];
      const std::vector<long double> modelGamma = ArAutocovariances(model, highest);
      const std::vector<long double> expected = ExpectedFromOrthonormal(orthonormal, model, highest, work);
      if (modelGamma.empty() || expected.empty()) break;
      long double change = 0;
      for (int h = 0; h <= highest; ++h) {
        // Adds what the fit is expected to have absorbed under the current model. Example with
        // white noise, N = 100 and rank 5: observed 0.95, model 1 and expected 0.95 give 1 again,
        // so the scaled starting point is already the fixed point.
        const long double next = observed[h] + modelGamma[h] - expected[h];
        change = std::max(change, std::fabs(next - target[h]));
        target[h] = next;
      }
      ++iterations;
      if (!std::isfinite(change) || !(target[0] > 0)) break;
      // The largest change over all lags is measured against gamma(0), which makes the test
      // independent of the noise level; the check above ensures that gamma(0) is positive.
      if (change <= kConvergence * target[0]) {
        converged = true;
        break;
      }
    }
    // Leaves corrected untouched, so a round that fails after an earlier success keeps the earlier
    // estimate; the fallback is used only if no round gave a valid one.
    if (!converged) break;
    corrected = ChooseOrder(target, n, minOrder, highest, NoiseCorrection::kResidualProjection);
    if (!corrected.valid) break;
    if (corrected.model.Order() == order) break;
    // After the last round the estimate stands as chosen: the Yule-Walker model of autocovariances
    // corrected under a model of a neighbouring order.
    order = corrected.model.Order();
  }
  ArEstimate& result = corrected.valid ? corrected : fallback;
  // Counts the iterations of all rounds, including those of a round that failed, so the fallback
  // can also carry a count above 0.
  result.iterations = iterations;
  result.designRank = orthonormal.rank;
  return result;
}


DesignBasis OrthonormalDesignBasis(const FitDesign& design) {
  OrthonormalDesign orthonormal = Orthonormalise(design);
  DesignBasis basis;
  if (!orthonormal.ok) return basis;
  basis.points = orthonormal.points;
  basis.rank = orthonormal.rank;
  basis.q = std::move(orthonormal.q);
  return basis;
}

std::vector<long double> AbsorbedWhiteNoise(const DesignBasis& basis, const std::vector<long double>& errors,
                                            long double scale, NormalDeviates& deviates) {
  const int n = basis.points, rank = basis.rank;
  if (rank <= 0 || static_cast<int>(errors.size()) != n) return {};
  std::vector<long double> coefficients(rank, 0.0L);
  for (int t = 0; t < n; ++t) {
    const long double deviate = deviates.Next();
    for (int j = 0; j < rank; ++j) coefficients[j] += basis.q[static_cast<std::size_t>(t) * rank + j] * deviate;
  }
  std::vector<long double> absorbed(n);
  for (int t = 0; t < n; ++t) {
    long double sum = 0;
    for (int j = 0; j < rank; ++j) sum += basis.q[static_cast<std::size_t>(t) * rank + j] * coefficients[j];
    absorbed[t] = std::fabs(errors[t]) * scale * sum;
  }
  return absorbed;
}

std::vector<int> PermutationShifts(int pointCount, int count) {
  std::vector<int> shifts;
  if (pointCount < 2 || count < 1) return shifts;
  if (pointCount - 1 <= count) {
    for (int s = 1; s < pointCount; ++s) shifts.push_back(s);
    return shifts;
  }
  // Example: 10 points and 3 copies give 10/4, 20/4 and 30/4, rounded down to 2, 5 and 7. As count
  // + 1 is below the number of points here, the step exceeds 1 and no shift repeats. The 64-bit j
  // keeps the product from overflowing.
  for (long long j = 1; j <= count; ++j)
    shifts.push_back(static_cast<int>(j * pointCount / (static_cast<long long>(count) + 1)));
  return shifts;
}

std::vector<long double> ShiftedResidualCopy(const std::vector<long double>& model,
                                             const std::vector<long double>& residuals, long long shift) {
  const long long n = static_cast<long long>(model.size());
  if (n == 0 || residuals.size() != model.size()) return {};
  // The remainder of a negative number is negative or zero in C++, hence the second step: for 5
  // points a shift of -1 becomes 4, and copy[0] takes residuals[1].
  const long long s = ((shift % n) + n) % n;
  std::vector<long double> copy(n);
  for (long long i = 0; i < n; ++i) copy[i] = model[i] + residuals[(i - s + n) % n];
  return copy;
}

long double ReducedChi2OfResiduals(const std::vector<long double>& normalisedResiduals,
                                   int freeParameters) {
  const long long n = static_cast<long long>(normalisedResiduals.size());
  // Also catches an empty series with no free parameters, which would otherwise divide zero by
  // zero.
  if (n <= freeParameters) return kNaN;
  long double sum = 0;
  for (long double z : normalisedResiduals) sum += z * z;
  return sum / (n - freeParameters);
}
