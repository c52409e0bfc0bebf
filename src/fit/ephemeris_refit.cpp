// Weighted linear ephemeris refit about a centred origin.
#include "ephemeris_refit.h"

#include <cmath>
#include <limits>

namespace {

// Fits a straight line to timing rows by weighted least squares. RefitEphemeris first turns away
// input it cannot weight, then gathers times, cycles and weights with their means, and next the
// centred sums that give slope, errors and covariance. A last pass takes the residuals from the
// same centred values. Early exits go through Undefined, so a result that is not fitted carries
// NaN.
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// The per-row vectors stay empty here, so check status before indexing them.
EphemerisRefit Undefined(RefitStatus status, std::size_t refusedRow = 0) {
  EphemerisRefit r;
  r.status = status;
  r.refusedRow = refusedRow;
  r.t0 = r.period = r.t0Error = r.periodError = r.covariance = kNaN;
  r.pivotCycle = r.pivotTime = r.pivotTimeError = r.chi2 = r.chi2nu = kNaN;
  return r;
}

}  // namespace

long double SecondsPerTimingUnit(TimingUnit unit) {
  switch (unit) {
    case TimingUnit::kHours:
      return 3600;
    case TimingUnit::kMinutes:
      return 60;
    case TimingUnit::kSeconds:
      return 1;
    case TimingUnit::kDays:
      break;
  }
  return 86400;
}

EphemerisRefit RefitEphemeris(const std::vector<TimingRow>& rows, long double secondaryPhase,
                              TimingUnit unit) {
  const std::size_t n = rows.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TimingRow& row = rows[i];
    // A zero sigma would give an infinite weight.
    if (!std::isfinite(row.t0) || !std::isfinite(row.sigma) || !(row.sigma > 0))
      return Undefined(RefitStatus::kRefusedRow, i);
  }
  bool anySecondary = false;
  for (const TimingRow& row : rows) anySecondary = anySecondary || row.kind == EpochKind::kSecondary;
  // The negated form also refuses a NaN phase; with primaries alone the phase is not looked at.
  if (anySecondary && !(secondaryPhase > 0 && secondaryPhase < 1)) return Undefined(RefitStatus::kRefusedRow, 0);
  if (n < 2) return Undefined(RefitStatus::kUndetermined);

  // Times as differences from the first one (exact for nearby times of one system), cycles and
  // weights; then the weighted means.
  const long double reference = rows[0].t0;
  std::vector<long double> y(n), x(n), w(n);
  long double sumW = 0, sumWx = 0, sumWy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    y[i] = rows[i].t0 - reference;
    x[i] = static_cast<long double>(rows[i].epoch) + (rows[i].kind == EpochKind::kSecondary ? secondaryPhase : 0);
    w[i] = 1 / (rows[i].sigma * rows[i].sigma);
    sumW += w[i];
    sumWx += w[i] * x[i];
    sumWy += w[i] * y[i];
  }
  const long double meanX = sumWx / sumW, meanY = sumWy / sumW;
  long double sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const long double dx = x[i] - meanX;
    sxx += w[i] * dx * dx;
    // Cycles 0, 1, 2 at times 0, 2, 4 with unit weights give sxx = 2 and sxy = 4, so a period of
    // 2.
    sxy += w[i] * dx * (y[i] - meanY);
  }
  // All rows at one cycle leave P free; asked of the cycles themselves, since the weighted mean of
  // equal cycles need not come out equal to them.
  bool oneCycle = true;
  for (std::size_t i = 1; i < n; ++i) oneCycle = oneCycle && x[i] == x[0];
  // The second test also catches a NaN sxx, as when a tiny sigma makes its weight overflow.
  if (oneCycle || !(sxx > 0)) return Undefined(RefitStatus::kUndetermined);

  EphemerisRefit r;
  r.status = RefitStatus::kFitted;
  r.period = sxy / sxx;
  r.periodError = std::sqrt(1 / sxx);
  r.pivotCycle = meanX;
  r.pivotTime = reference + meanY;
  r.pivotTimeError = std::sqrt(1 / sumW);
  r.t0 = reference + (meanY - r.period * meanX);
  r.t0Error = std::sqrt(1 / sumW + meanX * meanX / sxx);
  r.covariance = -meanX / sxx;
  const long double seconds = SecondsPerTimingUnit(unit);
  r.cycles = x;
  r.ocSeconds.resize(n);
  r.chi2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The reference cancels out here, so no large times are subtracted.
    const long double oc = (y[i] - meanY) - r.period * (x[i] - meanX);
    r.chi2 += w[i] * oc * oc;
    r.ocSeconds[i] = oc * seconds;
  }
  r.degreesOfFreedom = static_cast<int>(n) - 2;
  // Two rows leave nothing to divide by.
  r.chi2nu = r.degreesOfFreedom > 0 ? r.chi2 / r.degreesOfFreedom : kNaN;
  return r;
}
