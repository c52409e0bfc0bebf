// The start ball: polar-method Gaussians, the Jacobi eigen decomposition and the repair of a
// covariance matrix, and its transfer to the sampled parameters.
#include "start_ball.h"

#include <cmath>

#include "natural_log.h"

// Scatters the walkers' starting points around a centre with Gaussian offsets that follow a
// covariance. SamplingCovariance first carries the covariance of the model parameters over to the
// sampled vector. DrawStartBall then has RepairedCovarianceRoot factor such a matrix, by way of
// SymmetricEigen, into a root L, and adds scaled L z to the centre with z drawn from
// PolarGaussian. A StartBallReport passed along the way counts the repairs and redraws.
long double PolarGaussian::operator()(std::mt19937_64& random) {
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  for (;;) {
    const long double u = static_cast<long double>(random()) * 0x1p-63L - 1;
    const long double v = static_cast<long double>(random()) * 0x1p-63L - 1;
    const long double w = u * u + v * v;
    // Only points inside the unit circle give Gaussian deviates, and w = 0 would put the logarithm
    // at zero.
    if (!(w < 1) || w == 0) continue;
    const long double factor = std::sqrt(-2 * NaturalLog(w) / w);
    // Each accepted pair yields two independent deviates, so the second is kept for the next call,
    // and how far the generator advances depends on earlier calls.
    spare_ = v * factor;
    haveSpare_ = true;
    return u * factor;
  }
}

// Cyclic Jacobi on a private copy: rotations shrink the off-diagonal entries until the diagonal
// holds the eigenvalues, unsorted, with column j of vectors belonging to values[j]. The input must
// be symmetric.
void SymmetricEigen(SquareMatrix a, std::vector<long double>& values, SquareMatrix& vectors) {
  const std::size_t n = a.size();
  vectors.assign(n, std::vector<long double>(n, 0));
  for (std::size_t i = 0; i < n; ++i) vectors[i][i] = 1;
  long double scale = 0;
  for (std::size_t i = 0; i < n; ++i) scale += a[i][i] * a[i][i];
  scale = std::sqrt(scale);
  for (int sweep = 0; sweep < 100; ++sweep) {
    long double off = 0;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = p + 1; q < n; ++q) off = std::fmax(off, std::fabs(a[p][q]));
    if (!(off > 1e-30L * scale)) break;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = p + 1; q < n; ++q) {
        if (a[p][q] == 0) continue;
        // The rotation that zeroes a[p][q]: t = tan(angle), the smaller root of t^2 + 2 theta t = 1.
        const long double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        // Giving t the sign of theta adds the two magnitudes in the denominator, so nothing
        // cancels and |t| <= 1. For diagonal 1, 1 and off-diagonal 0.5, theta = 0 and t = 1, which
        // leaves 0.5 and 1.5 on the diagonal.
        const long double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const long double c = 1 / std::sqrt(t * t + 1);
        const long double s = t * c;
        for (std::size_t k = 0; k < n; ++k) {
          const long double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        // The rows must be rotated after the columns, on their result: together the two loops form
        // J^T A J, which keeps a symmetric.
        for (std::size_t k = 0; k < n; ++k) {
          const long double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (std::size_t k = 0; k < n; ++k) {
          const long double vkp = vectors[k][p], vkq = vectors[k][q];
          vectors[k][p] = c * vkp - s * vkq;
          vectors[k][q] = s * vkp + c * vkq;
        }
      }
  }
  values.resize(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = a[i][i];
}

SquareMatrix RepairedCovarianceRoot(const SquareMatrix& covariance,
                                    const std::vector<long double>& fallbackSigma, StartBallReport& report) {
  const std::size_t n = covariance.size();
  bool usable = fallbackSigma.size() == n;
  for (std::size_t i = 0; usable && i < n; ++i) {
    // One bad entry, or a variance that is not positive, rejects the whole matrix, since the
    // correlations below divide by every sigma.
    usable = covariance[i].size() == n && covariance[i][i] > 0;
    for (std::size_t j = 0; usable && j < n; ++j) usable = std::isfinite(covariance[i][j]);
  }
  SquareMatrix root(n, std::vector<long double>(n, 0));
  if (!usable) {
    report.diagonalFallback = true;
    for (std::size_t i = 0; i < n; ++i) {
      const long double c = i < covariance.size() && i < covariance[i].size() ? covariance[i][i] : 0;
      // Each entry falls back on its own: its variance if usable, else the fallback sigma, else 0,
      // which keeps the walkers from moving along it.
      root[i][i] = c > 0 && std::isfinite(c) ? std::sqrt(c) : i < fallbackSigma.size() ? fallbackSigma[i] : 0;
    }
    return root;
  }
  std::vector<long double> sigma(n);
  for (std::size_t i = 0; i < n; ++i) sigma[i] = std::sqrt(covariance[i][i]);
  SquareMatrix correlation(n, std::vector<long double>(n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      correlation[i][j] = (covariance[i][j] + covariance[j][i]) / 2 / (sigma[i] * sigma[j]);
  std::vector<long double> values;
  SquareMatrix vectors;
  SymmetricEigen(correlation, values, vectors);
  long double largest = 0;
  for (long double v : values) largest = std::fmax(largest, v);
  for (long double& v : values)
    if (!(v >= kEigenvalueFloor * largest)) {
      // Two fully correlated parameters give eigenvalues 0 and 2, and rounding may push the 0
      // below zero. Raising it to kEigenvalueFloor * 2 keeps the square root real and the ball
      // from being flat in that direction.
      v = kEigenvalueFloor * largest;
      ++report.flooredEigenvalues;
    }
  // L = diag(sigma) V diag(sqrt(lambda)).
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) root[i][j] = sigma[i] * vectors[i][j] * std::sqrt(values[j]);
  return root;
}

Walkers DrawStartBall(const std::vector<long double>& centre, const SquareMatrix& covariance,
                      const std::vector<long double>& fallbackSigma, int walkers, std::uint64_t seed,
                      const std::function<bool(const std::vector<long double>&)>& inside,
                      long double scale, StartBallReport* report) {
  StartBallReport own;
  StartBallReport& r = report ? *report : own;
  r = StartBallReport();
  const SquareMatrix root = RepairedCovarianceRoot(covariance, fallbackSigma, r);
  const std::size_t n = centre.size();
  // One generator serves the walkers in turn, so a redraw for one shifts the numbers of those
  // after it.
  std::mt19937_64 random(seed);
  PolarGaussian gaussian;
  Walkers ball(walkers < 0 ? 0 : walkers, centre);
  std::vector<long double> z(n);
  for (auto& walker : ball) {
    long double size = scale;
    bool placed = false;
    for (int halving = 0; !placed && halving <= 40; ++halving, size /= 2) {
      // Counts a walker once, at its first halving, however often its ball shrinks afterwards.
      if (halving == 1) ++r.shrunk;
      for (int attempt = 0; !placed && attempt < 100; ++attempt) {
        for (auto& x : z) x = gaussian(random);
        for (std::size_t i = 0; i < n; ++i) {
          long double sum = 0;
          for (std::size_t j = 0; j < n && j < root[i].size(); ++j) sum += root[i][j] * z[j];
          walker[i] = centre[i] + size * sum;
        }
        placed = !inside || inside(walker);
        if (!placed) ++r.redrawn;
      }
    }
    // Reached after 41 sizes of 100 draws each, the last at scale / 2^40; the centre is taken
    // without asking inside.
    if (!placed) walker = centre;
  }
  return ball;
}

// Computes J C J^T with J from central differences of layout.Pack around model; an empty matrix
// means that Pack refused a shifted point.
SquareMatrix SamplingCovariance(const PosteriorLayout& layout, const ParameterVector& model,
                                const OuNoise& noise, const Matrix& modelCovariance,
                                const std::vector<long double>& noiseSigma) {
  const int d = layout.Dimension();
  const int m = layout.ModelDimension();
  const std::vector<int>& free = layout.Indices();
  // jacobian[k][l]: d theta_k / d model_{free[l]}.
  SquareMatrix jacobian(m, std::vector<long double>(m, 0));
  for (int l = 0; l < m; ++l) {
    const int index = free[l];
    const long double spread = std::sqrt(std::fabs(modelCovariance[index][index]));
    // The step follows the parameter's own spread: a sigma of 0.02 gives h = 2e-5.
    const long double h = spread > 0 && std::isfinite(spread) ? 1e-3L * spread : 1e-9L;
    ParameterVector up = model, down = model;
    up[index] += h;
    down[index] -= h;
    std::vector<long double> thetaUp, thetaDown;
    if (!layout.Pack(up, noise, thetaUp) || !layout.Pack(down, noise, thetaDown)) return {};
    for (int k = 0; k < m; ++k) jacobian[k][l] = (thetaUp[k] - thetaDown[k]) / (2 * h);
  }
  SquareMatrix out(d, std::vector<long double>(d, 0));
  for (int a = 0; a < m; ++a)
    for (int b = 0; b < m; ++b) {
      long double sum = 0;
      for (int k = 0; k < m; ++k)
        for (int l = 0; l < m; ++l) sum += jacobian[a][k] * modelCovariance[free[k]][free[l]] * jacobian[b][l];
      out[a][b] = sum;
    }
  for (int k = m; k < d; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - m);
    // Noise entries follow the model entries and are uncorrelated with them. A missing sigma
    // leaves variance 0, which makes RepairedCovarianceRoot take its diagonal fallback.
    out[k][k] = i < noiseSigma.size() ? noiseSigma[i] * noiseSigma[i] : 0;
  }
  return out;
}
