// The walkers a sampler starts from: a Gaussian ball from a fit's covariance matrix, repaired when
// it is ill-conditioned, drawn from a seeded 64-bit Mersenne Twister by the polar method with the
// repository's own logarithm and square roots (the same bits on every x86-64 processor).
//
// Repair: the covariance is scaled to its correlation matrix, whose eigenvalues (cyclic Jacobi
// rotations, basic operations and square roots only) are floored at kEigenvalueFloor times the
// largest one; the ball is drawn from the repaired matrix. A matrix with a diagonal entry that is
// not positive, or any entry not finite, is replaced by a diagonal one: each parameter gets its own
// variance where that is positive and finite, else the fallback spread.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "eclipse_posterior.h"
#include "ensemble_sampler.h"
#include "levenberg_marquardt.h"

using SquareMatrix = std::vector<std::vector<long double>>;  // [row][column], 0-based

constexpr long double kEigenvalueFloor = 1e-8L;

// Standard normal draws by the polar method (Marsaglia): pairs (u, v) uniform in the square
// [-1, 1)^2, k 2^-63 - 1 from one 64-bit draw each, kept inside the unit circle (0 excluded); both
// u sqrt(-2 ln w / w) and v sqrt(-2 ln w / w) are used, the second on the next call.
class PolarGaussian {
 public:
  long double operator()(std::mt19937_64& random);

 private:
  bool haveSpare_ = false;
  long double spare_ = 0;
};

// Eigenvalues and eigenvectors of a symmetric matrix by cyclic Jacobi rotations until every
// off-diagonal entry is below 1e-30 times the diagonal's scale (or 100 sweeps): values[i] belongs to
// the column i of vectors.
void SymmetricEigen(SquareMatrix a, std::vector<long double>& values, SquareMatrix& vectors);

struct StartBallReport {
  bool diagonalFallback = false;  // the covariance was replaced by a diagonal one
  int flooredEigenvalues = 0;     // eigenvalues of the correlation matrix raised to the floor
  int redrawn = 0;                // draws outside the support that were drawn again
  int shrunk = 0;                 // walkers that needed a smaller ball to land inside
};

// A factor L with L L^T the repaired covariance (see above).
SquareMatrix RepairedCovarianceRoot(const SquareMatrix& covariance,
                                    const std::vector<long double>& fallbackSigma, StartBallReport& report);

// `walkers` points centre + scale L z (z standard normal, drawn per walker in parameter order). A
// point for which inside() is false is drawn again, up to 100 times; then the walker's ball is halved
// (up to 40 times) before the next 100. The centre must be inside; failing everything the walker is
// the centre itself.
Walkers DrawStartBall(const std::vector<long double>& centre, const SquareMatrix& covariance,
                      const std::vector<long double>& fallbackSigma, int walkers, std::uint64_t seed,
                      const std::function<bool(const std::vector<long double>&)>& inside,
                      long double scale = 1, StartBallReport* report = nullptr);

// The covariance of theta from the fitter's covariance of the model parameters (SortCovariance's
// 1-based 8 x 8 matrix) by the linear map d theta / d model, by central differences of the layout's
// Pack with steps of 1e-3 of each parameter's spread (the map's curvature
// on that scale is negligible, and the step stays far above the rounding of the values); the noise parameters get the variances
// noiseSigma[k]^2 (in the order of theta) and no correlations. Empty when Pack fails at a step.
SquareMatrix SamplingCovariance(const PosteriorLayout& layout, const ParameterVector& model,
                                const OuNoise& noise, const Matrix& modelCovariance,
                                const std::vector<long double>& noiseSigma);
