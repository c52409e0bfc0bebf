// The weighted least-squares refit of a linear ephemeris t = T0 + P n to measured mid-times, where
// the cycle n is the epoch E of a primary and E + phase of a secondary, each time weighted by
// 1 / sigma^2.
//
// The sums are taken about a centred origin, so that they stay well conditioned for times of
// millions of days and epochs in the thousands: times as differences from the first row's time,
// cycles about their weighted mean nbar. There the fitted line's value T(nbar) and P are
// uncorrelated; T0 = T(nbar) - P nbar and its variance 1/S + nbar^2/Sxx, its covariance with P
// -nbar/Sxx (S the sum of weights, Sxx the weighted sum of (n - nbar)^2). The textbook formulas
// in the raw sums (S Sxx - Sx^2 and the like) cancel away the digits: for BJD times at epochs in
// the thousands they put the O-C seconds off in double and milliseconds off in long double.
#pragma once

#include <cstddef>
#include <vector>

#include "epoch_windows.h"

// The unit of a file's times; O-C is given in seconds.
enum class TimingUnit { kDays, kHours, kMinutes, kSeconds };
long double SecondsPerTimingUnit(TimingUnit unit);

struct TimingRow {
  long long epoch = 0;
  EpochKind kind = EpochKind::kPrimary;
  long double t0 = 0;     // the measured mid-time, in the file's time system
  long double sigma = 0;  // its uncertainty, in the same unit
};

enum class RefitStatus {
  kFitted,        // every number usable; chi2nu NaN when there are only two cycles' worth of rows
  kUndetermined,  // fewer than two rows, or all at one cycle: P cannot be fitted, numbers NaN
  kRefusedRow,    // a row with a t0 that is not finite or a sigma that is not finite and > 0
                  // (refusedRow names it), or a secondary phase outside (0, 1): numbers NaN
};

struct EphemerisRefit {
  RefitStatus status = RefitStatus::kUndetermined;
  std::size_t refusedRow = 0;  // 0-based, with kRefusedRow
  long double t0 = 0, period = 0;  // T0 at cycle 0 and P, in the file's time system and unit
  long double t0Error = 0, periodError = 0, covariance = 0;  // formal: from the sigmas alone
  // The centred origin: the weighted mean cycle and the fitted time there, uncorrelated with P.
  long double pivotCycle = 0, pivotTime = 0, pivotTimeError = 0;
  long double chi2 = 0;  // sum of ((O - C) / sigma)^2
  int degreesOfFreedom = 0;  // rows - 2
  long double chi2nu = 0;    // chi2 / degreesOfFreedom; NaN without degrees of freedom
  std::vector<long double> cycles;     // per row, in row order
  std::vector<long double> ocSeconds;  // O - C per row in seconds
};

EphemerisRefit RefitEphemeris(const std::vector<TimingRow>& rows, long double secondaryPhase,
                              TimingUnit unit);
