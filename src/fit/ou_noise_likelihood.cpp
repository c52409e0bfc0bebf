// The scalar Kalman filter of white plus Ornstein-Uhlenbeck noise.
#include "ou_noise_likelihood.h"

#include <cmath>
#include <limits>

#include "exponential.h"
#include "natural_log.h"

namespace {

constexpr long double kLn2 = 0xb.17217f7d1cf79acp-4L;
constexpr long double kLn2Pi = 1.83787706640934548356065947281123528L;  // bc -l: l(8*a(1))

bool FiniteAtLeastZero(long double x) { return std::isfinite(x) && x >= 0; }

}  // namespace

OuNoiseFactorisation::OuNoiseFactorisation(const std::vector<long double>& times,
                                           const std::vector<long double>& errors,
                                           const OuNoise& noise) {
  const std::size_t n = times.size();
  if (errors.size() != n || !FiniteAtLeastZero(noise.errorScale) ||
      !FiniteAtLeastZero(noise.amplitude) || !std::isfinite(noise.timeScale) || !(noise.timeScale > 0))
    return;
  const long double variance = noise.amplitude * noise.amplitude;
  const long double rate = 1 / noise.timeScale;
  decay_.assign(n, 0);
  gain_.assign(n, 0);
  innovationVariance_.assign(n, 0);
  long double filtered = variance;  // the state's variance after the previous point (none: A^2)
  // ln det = ln of the product of the S_i: the product is kept as a significand and a power of two
  // (taken out exactly whenever it leaves [2^-1000, 2^1000]), so a single logarithm serves all N
  // points and its error grows only as N units of 2^-64 in relative terms.
  long double product = 1;
  long long binaryExponent = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(times[i]) || !FiniteAtLeastZero(errors[i])) return;
    long double predicted = variance;
    if (i > 0) {
      const long double dt = times[i] - times[i - 1];
      if (!(dt >= 0)) return;
      const long double phi = Exponential(-dt * rate);
      decay_[i] = phi;
      // phi^2 P + A^2 (1 - phi^2), written so that no 1 - phi^2 cancels for small steps.
      predicted = variance - phi * phi * (variance - filtered);
    }
    const long double white = (noise.errorScale * errors[i]) * (noise.errorScale * errors[i]);
    const long double s = predicted + white;
    if (!(s > 0) || !std::isfinite(s)) return;
    const long double k = predicted / s;
    gain_[i] = k;
    innovationVariance_[i] = s;
    filtered = k * white;  // P - K P = P w / S, never negative
    product *= s;
    if (!(product >= 0x1p-1000L && product <= 0x1p1000L)) {
      int e = 0;
      product = std::frexp(product, &e);
      binaryExponent += e;
    }
  }
  logDeterminant_ = NaturalLog(product) + static_cast<long double>(binaryExponent) * kLn2;
  succeeded_ = true;
}

long double OuNoiseFactorisation::LogLikelihood(const std::vector<long double>& residuals) const {
  if (!succeeded_) return -std::numeric_limits<long double>::infinity();
  const std::size_t n = innovationVariance_.size();
  if (residuals.size() != n) return std::numeric_limits<long double>::quiet_NaN();
  long double state = 0;
  long double quadratic = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const long double predicted = decay_[i] * state;
    const long double innovation = residuals[i] - predicted;
    quadratic += innovation * innovation / innovationVariance_[i];
    state = predicted + gain_[i] * innovation;
  }
  // A residual that is not finite makes the quadratic form NaN or infinite: a bug, never a value.
  // Finite residuals whose quadratic form overflows are merely impossible: -infinity.
  if (!std::isfinite(quadratic)) {
    for (long double r : residuals)
      if (!std::isfinite(r)) return std::numeric_limits<long double>::quiet_NaN();
    return -std::numeric_limits<long double>::infinity();
  }
  return -0.5L * (quadratic + logDeterminant_ + static_cast<long double>(n) * kLn2Pi);
}
