// Helpers of the noise statistics tests: a seeded uniform source, a dense linear solver and the
// autocovariances of an AR model summed from its impulse response, each independent of the code
// under test.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "noise_statistics.h"

// Uniform values k * 2^-64 in [0, 1) from a 64-bit Mersenne Twister (every value exact in long double).
inline UniformSource MersenneUniform(std::uint64_t seed) {
  auto engine = std::make_shared<std::mt19937_64>(seed);
  return [engine] { return static_cast<long double>((*engine)()) * 0x1p-64L; };
}

// Solves a x = b by Gaussian elimination with partial pivoting (a is n x n, row-major).
inline std::vector<long double> SolveDense(std::vector<std::vector<long double>> a,
                                           std::vector<long double> b) {
  const std::size_t n = b.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const long double f = a[r][c] / a[c][c];
      for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  std::vector<long double> x(n);
  for (std::size_t r = n; r-- > 0;) {
    long double s = b[r];
    for (std::size_t k = r + 1; k < n; ++k) s -= a[r][k] * x[k];
    x[r] = s / a[r][r];
  }
  return x;
}

// gamma(h) = sigma_eps^2 sum_j psi_j psi_{j+h} with the impulse response psi of the model, summed
// over `terms` values of psi.
inline std::vector<long double> ImpulseResponseAutocovariances(const ArModel& model, int maxLag, int terms) {
  std::vector<long double> psi(terms + maxLag, 0);
  psi[0] = 1;
  for (std::size_t n = 1; n < psi.size(); ++n)
    for (int i = 1; i <= model.Order() && static_cast<std::size_t>(i) <= n; ++i)
      psi[n] += model.coefficients[i - 1] * psi[n - i];
  std::vector<long double> gamma(maxLag + 1, 0);
  for (int h = 0; h <= maxLag; ++h) {
    long double s = 0;
    for (int j = 0; j < terms; ++j) s += psi[j] * psi[j + h];
    gamma[h] = model.innovationVariance * s;
  }
  return gamma;
}
