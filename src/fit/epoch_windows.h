// The epochs of a periodic event that a series of times covers: from an ephemeris (T0, P) in the
// file's time system, the primary events at T0 + E P and, when asked, the secondary events at
// T0 + (E + phase) P, each with a window of +-halfWidth around its expected mid-time. Epoch numbers
// count from T0, so the series of several files (nights, sectors) share them; E may be negative.
//
// An epoch is listed when its window holds at least one time; its verdict says whether it can be
// evaluated on its own: enough points, and points on both sides of the expected mid-time within a
// fraction of the event's duration (otherwise the series starts or ends inside the event, or a gap
// swallows half of it). Windows are closed intervals [mid - halfWidth, mid + halfWidth]; InWindow
// is the one rule for picking a window's points.
#pragma once

#include <string>
#include <vector>

enum class EpochKind { kPrimary, kSecondary };

struct EpochWindowOptions {
  long double t0 = 0;      // mid-time of primary epoch 0, in the file's time system
  long double period = 0;  // in the same unit
  bool secondaries = false;
  long double secondaryPhase = 0.5L;        // secondaries at T0 + (E + phase) P, 0 < phase < 1
  long double duration = 0;                 // the event's duration, in the same unit
  long double halfWidthInDurations = 1.5L;  // the window reaches this many durations either side
  int minimumPoints = 10;                   // fewer points in the window: too few
  // Points must lie on both sides of the expected mid-time within this fraction of the duration
  // (0.5: in the first and in the second half of the event).
  long double edgeFraction = 0.5L;

  long double HalfWidth() const { return halfWidthInDurations * duration; }
};

// What is wrong with options, in the order checked; kNone when they can be used.
enum class EpochWindowProblem {
  kNone,
  kT0NotFinite,
  kPeriodNotPositive,       // P <= 0 or not finite
  kPhaseOutsideOpenUnit,    // secondaries asked with a phase outside (0, 1)
  kDurationNotPositive,     // duration <= 0 or not finite
  kHalfWidthNotPositive,    // halfWidthInDurations <= 0 or not finite
  kWindowTooWide,           // a window spans more than kMaxPeriodsPerWindow periods
  kMinimumPointsBelowOne,
  kEdgeFractionOutOfRange,  // not in (0, halfWidthInDurations]: the test would leave the window
};
constexpr long double kMaxPeriodsPerWindow = 1000;
EpochWindowProblem CheckEpochWindowOptions(const EpochWindowOptions& options);

enum class EpochVerdict {
  kUsable,
  kTooFewPoints,  // fewer than minimumPoints in the window
  kEventAtEdge,   // enough points, but none within edgeFraction durations on one side of the mid-time
};

struct EpochWindow {
  long long epoch = 0;
  EpochKind kind = EpochKind::kPrimary;
  long double cycle = 0;        // epoch for a primary, epoch + phase for a secondary
  long double expectedMid = 0;  // T0 + cycle P, as T0 + E P + phase P
  long double start = 0, end = 0;
  int points = 0;       // times in [start, end]
  int pointsBefore = 0;  // times in [mid - edgeFraction duration, mid)
  int pointsAfter = 0;   // times in (mid, mid + edgeFraction duration]
  EpochVerdict verdict = EpochVerdict::kUsable;
};

// The epochs whose window holds at least one of the times, ordered by expected mid-time (a
// primary before the secondary of the same epoch). The times may be unsorted, come from several
// files and have gaps. Throws std::invalid_argument for options CheckEpochWindowOptions refuses and
// for a time that is not finite or lies more than 2^62 periods from T0.
std::vector<EpochWindow> EnumerateEpochWindows(const std::vector<long double>& times,
                                               const EpochWindowOptions& options);

inline bool InWindow(const EpochWindow& window, long double time) {
  return time >= window.start && time <= window.end;
}

// "primary" or "secondary", as the timing table and the JSON name the kinds.
const char* EpochKindName(EpochKind kind);
