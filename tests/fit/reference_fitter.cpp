// The literal fitting numerics (see reference_fitter.h).
#include "reference_fitter.h"

#include <cmath>
#include <utility>

#include "arctangent.h"

namespace reference {

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kHalfPi = kPi / 2;
constexpr long double kDerivativeStep = 1e-8L;

// sqrt of a radicand that is zero in exact arithmetic at chord-through-centre points and tangencies
// but can round slightly below zero there. A NaN still comes through.
long double ClampedSqrt(long double radicand) {
  return radicand < 0 ? 0.0L : std::sqrt(radicand);
}

// arctan(numerator / denominator) for a non-negative denominator; its limit pi/2 when it is 0.
long double HalfAngle(long double numerator, long double denominator) {
  if (denominator == 0) return kHalfPi;
  return Arctangent(numerator / denominator);
}

}  // namespace

long double ModelFlux(const ParameterVector& parameters, long double time) {
  const long double t0 = parameters[kT0];
  const long double v = parameters[kV];
  const long double p = parameters[kP];
  const long double rp = parameters[kRp];
  const long double fs = parameters[kFs];
  const long double fp = parameters[kFp];
  const long double m = parameters[kM];
  const long double a = parameters[kA];

  const long double dt = time - t0;
  const long double s = dt * v;
  const long double d = std::sqrt(p * p + s * s);
  const long double trend = dt * dt * a + dt * m;

  const long double rp2 = rp * rp;

  if (rp >= 1) {
    const long double bodyArea = kPi * rp * rp;
    const long double diskArea = kPi;
    if (d <= rp - 1) return (bodyArea - diskArea) * fp / bodyArea + fs + trend;
    if (d >= rp + 1) return fs + fp + trend;
    const long double c = (d * d + 1 - rp2) / (2 * d);
    const long double h = ClampedSqrt(1 - c * c);
    const long double bodyRoot = ClampedSqrt(rp2 - h * h);
    const long double bodyAngle = HalfAngle(h, bodyRoot);
    const long double bodySegment = rp2 * bodyAngle - h * bodyRoot;
    const long double diskRoot = ClampedSqrt(1 - h * h);
    const long double diskAngle = HalfAngle(h, diskRoot);
    long double diskSegment = diskAngle * 1 - h * diskRoot;
    if (d < std::sqrt(rp2 - 1)) diskSegment = diskArea - diskSegment;
    return (1 - (bodySegment + diskSegment) / bodyArea) * fp + fs + trend;
  }

  if (d <= 1 - rp) return fs + trend;
  if (d >= 1 + rp) return fs + fp + trend;
  const long double bodyArea = kPi * rp * rp;
  const long double c = (d * d + 1 - rp2) / (2 * d);
  const long double h = ClampedSqrt(1 - c * c);
  const long double bodyRoot = ClampedSqrt(rp2 - h * h);
  const long double bodyAngle = HalfAngle(h, bodyRoot);
  long double bodySegment = rp2 * bodyAngle - h * bodyRoot;
  if (d < std::sqrt(1 - rp2)) bodySegment = bodyArea - bodySegment;
  const long double diskRoot = ClampedSqrt(1 - h * h);
  const long double diskAngle = HalfAngle(h, diskRoot);
  const long double diskSegment = diskAngle * 1 - h * diskRoot;
  return (1 - (bodySegment + diskSegment) / bodyArea) * fp + fs + trend;
}

long double ModelDerivatives(const ParameterVector& parameters, long double time, int count,
                             DerivativeVector& derivatives) {
  const long double value = reference::ModelFlux(parameters, time);
  ParameterVector work = parameters;
  const int last = count < kParameterCount ? count : kParameterCount;
  for (int i = 1; i <= last; ++i) {
    const long double y0 = reference::ModelFlux(work, time);
    const long double kept = work[i];
    work[i] = work[i] + kDerivativeStep;
    const long double y1 = reference::ModelFlux(work, time);
    derivatives[i] = (y1 - y0) / kDerivativeStep;
    work[i] = kept;
  }
  return value;
}

namespace {

using Vector = std::array<long double, kMatrixSize + 1>;

void Report(const MessageSink& messages, const char* line, MessageDestination destination) {
  if (messages) messages(line, destination);
}

// Puts the parameters missing from lista[1..nf] behind them. False (after the messages) when an
// index occurs twice or the list does not come out with np entries.
bool CompleteList(ParameterList& lista, int np, int nf, const MessageSink& messages) {
  int next = nf + 1;
  for (int j = 1; j <= np; ++j) {
    int occurrences = 0;
    for (int k = 1; k <= nf; ++k) {
      if (lista[k] == j) ++occurrences;
    }
    if (occurrences == 0) {
      // With entries outside 1..np more indices are missing than there is room for; the count
      // still goes on so that the check below reports it.
      if (next <= kMatrixSize) lista[next] = j;
      ++next;
    } else if (occurrences > 1) {
      Report(messages, "pause 1 in routine MRQMIN", MessageDestination::kConsoleAndResultFile);
      Report(messages, "Improper permutation in LISTA", MessageDestination::kConsoleOnly);
      return false;
    }
  }
  if (next != np + 1) {
    Report(messages, "pause 2 in routine MRQMIN", MessageDestination::kConsoleAndResultFile);
    Report(messages, "Improper permutation in LISTA", MessageDestination::kConsoleOnly);
    return false;
  }
  return true;
}

}  // namespace

void ComputeCurvature(const long double* times, const long double* values,
                      const long double* errors,
                      int pointCount, const ParameterVector& parameters, int np,
                      const ParameterList& lista, int nf, Matrix& curvature, Vector& gradient,
                      long double& chi2) {
  for (int j = 1; j <= nf; ++j) {
    for (int k = 1; k <= j; ++k) curvature[j][k] = 0;
    gradient[j] = 0;
  }
  chi2 = 0;
  DerivativeVector deriv{};
  for (int i = 1; i <= pointCount; ++i) {
    const long double y = reference::ModelDerivatives(parameters, times[i], np, deriv);
    const long double weight = 1 / (errors[i] * errors[i]);
    const long double residual = values[i] - y;
    for (int j = 1; j <= nf; ++j) {
      const long double u = deriv[lista[j]] * weight;
      for (int k = 1; k <= j; ++k) curvature[j][k] += u * deriv[lista[k]];
      gradient[j] += residual * u;
    }
    chi2 += residual * residual * weight;
  }
  for (int j = 2; j <= nf; ++j) {
    for (int k = 1; k <= j - 1; ++k) curvature[k][j] = curvature[j][k];
  }
}

void MRQMIN(const long double* times, const long double* values, const long double* errors,
            int pointCount, ParameterVector& parameters, int np, ParameterList& lista, int nf,
            Matrix& covariance, Matrix& curvature, long double& chi2, long double& lambda, bool& ok,
            FitterState& state) {
  ok = true;
  if (lambda < 0) {
    if (!CompleteList(lista, np, nf, state.messages)) {
      ok = false;
      return;
    }
    lambda = 0.001L;
    reference::ComputeCurvature(times, values, errors, pointCount, parameters, np, lista, nf,
                                curvature, state.gradient, chi2);
    state.bestChi2 = chi2;
  }

  RhsMatrix rhs{};
  for (int j = 1; j <= nf; ++j) {
    for (int k = 1; k <= nf; ++k) covariance[j][k] = curvature[j][k];
    covariance[j][j] = (lambda + 1) * curvature[j][j];
    rhs[j][1] = state.gradient[j];
  }
  reference::GAUSSJ(covariance, nf, rhs, 1, ok, state.messages);
  if (!ok) return;

  Vector step{};
  for (int j = 1; j <= nf; ++j) step[j] = rhs[j][1];
  if (lambda == 0) {
    reference::SortCovariance(covariance, np, lista, nf);
    return;
  }

  // Fixed parameters enter the trial at their current values.
  ParameterVector trial = parameters;
  for (int j = 1; j <= nf; ++j) trial[lista[j]] = parameters[lista[j]] + step[j];

  // The covariance matrix and the step vector take the trial's curvature and gradient.
  reference::ComputeCurvature(times, values, errors, pointCount, trial, np, lista, nf, covariance,
                              step, chi2);

  if (chi2 < state.bestChi2) {
    lambda = 0.1L * lambda;
    state.bestChi2 = chi2;
    for (int j = 1; j <= nf; ++j) {
      for (int k = 1; k <= nf; ++k) curvature[j][k] = covariance[j][k];
      state.gradient[j] = step[j];
      parameters[lista[j]] = trial[lista[j]];
    }
  } else {
    lambda = 10 * lambda;
    chi2 = state.bestChi2;
  }
}

void GAUSSJ(Matrix& a, int n, RhsMatrix& b, int m, bool& ok, const MessageSink& messages) {
  ok = true;
  std::array<int, kMatrixSize + 1> pivotCount{};
  std::array<int, kMatrixSize + 1> rowIndex{};
  std::array<int, kMatrixSize + 1> columnIndex{};
  for (int i = 1; i <= n; ++i) {
    long double largest = 0;
    int pivotRow = 0;
    int pivotColumn = 0;
    for (int j = 1; j <= n; ++j) {
      if (pivotCount[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (pivotCount[k] != 0) continue;
        // Written as "not greater" so that ties and NaNs go to the element found last.
        if (!(largest > std::fabs(a[j][k]))) {
          largest = std::fabs(a[j][k]);
          pivotRow = j;
          pivotColumn = k;
        }
      }
    }
    ++pivotCount[pivotColumn];
    if (pivotRow != pivotColumn) {
      for (int l = 1; l <= n; ++l) std::swap(a[pivotRow][l], a[pivotColumn][l]);
      for (int l = 1; l <= m; ++l) std::swap(b[pivotRow][l], b[pivotColumn][l]);
    }
    rowIndex[i] = pivotRow;
    columnIndex[i] = pivotColumn;
    const long double pivot = a[pivotColumn][pivotColumn];
    if (pivot == 0 || std::isnan(pivot)) {
      Report(messages, "pause 2 in GAUSSJ - singular matrix",
             MessageDestination::kConsoleAndResultFile);
      ok = false;
      return;
    }
    const long double q = 1 / pivot;
    a[pivotColumn][pivotColumn] = 1;
    for (int l = 1; l <= n; ++l) a[pivotColumn][l] *= q;
    for (int l = 1; l <= m; ++l) b[pivotColumn][l] *= q;
    for (int row = 1; row <= n; ++row) {
      if (row == pivotColumn) continue;
      const long double f = a[row][pivotColumn];
      a[row][pivotColumn] = 0;
      for (int l = 1; l <= n; ++l) a[row][l] -= a[pivotColumn][l] * f;
      for (int l = 1; l <= m; ++l) b[row][l] -= b[pivotColumn][l] * f;
    }
  }
  for (int l = n; l >= 1; --l) {
    if (rowIndex[l] != columnIndex[l]) {
      for (int k = 1; k <= n; ++k) std::swap(a[k][rowIndex[l]], a[k][columnIndex[l]]);
    }
  }
}

void SortCovariance(Matrix& covariance, int np, const ParameterList& lista, int nf) {
  Matrix& c = covariance;
  for (int j = 1; j <= np - 1; ++j) {
    for (int i = j + 1; i <= np; ++i) c[i][j] = 0;
  }
  for (int i = 1; i <= nf - 1; ++i) {
    for (int j = i + 1; j <= nf; ++j) {
      if (lista[j] > lista[i]) {
        c[lista[j]][lista[i]] = c[i][j];
      } else {
        c[lista[i]][lista[j]] = c[i][j];
      }
    }
  }
  const long double keep = c[1][1];
  for (int j = 1; j <= np; ++j) {
    c[1][j] = c[j][j];
    c[j][j] = 0;
  }
  c[lista[1]][lista[1]] = keep;
  for (int j = 2; j <= nf; ++j) c[lista[j]][lista[j]] = c[1][j];
  for (int j = 2; j <= np; ++j) {
    for (int i = 1; i <= j - 1; ++i) c[i][j] = c[j][i];
  }
}

}  // namespace reference
