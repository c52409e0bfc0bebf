// Epoch windows of an ephemeris over a series of times.
#include "epoch_windows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

bool PositiveFinite(long double x) { return std::isfinite(x) && x > 0; }

// Epochs further from T0 than this are refused: E P and the epoch arithmetic stay exact in a
// long long and in the 64-bit significand.
constexpr long double kMaxEpochMagnitude = 0x1p62L;

// Times of the sorted series in [from, to].
int CountBetween(const std::vector<long double>& sorted, long double from, long double to) {
  const auto first = std::lower_bound(sorted.begin(), sorted.end(), from);
  const auto last = std::upper_bound(first, sorted.end(), to);
  return static_cast<int>(last - first);
}

// Times of the sorted series in [from, mid) and in (mid, to].
int CountBelow(const std::vector<long double>& sorted, long double from, long double mid) {
  const auto first = std::lower_bound(sorted.begin(), sorted.end(), from);
  const auto last = std::lower_bound(first, sorted.end(), mid);
  return static_cast<int>(last - first);
}
int CountAbove(const std::vector<long double>& sorted, long double mid, long double to) {
  const auto first = std::upper_bound(sorted.begin(), sorted.end(), mid);
  const auto last = std::upper_bound(first, sorted.end(), to);
  return static_cast<int>(last - first);
}

struct EpochRange {
  long long first, last;
};

// The epochs of one kind whose windows may hold a time of the sorted series: for each time the
// epochs within one halfWidth, widened by one on either side so that no rounding of the division
// can lose one (the exact counts decide afterwards), merged into ascending disjoint ranges.
std::vector<EpochRange> CandidateEpochs(const std::vector<long double>& sorted, long double firstMid,
                                        long double period, long double halfWidth) {
  std::vector<EpochRange> ranges;
  for (const long double t : sorted) {
    const long double offset = t - firstMid;
    const long long first = static_cast<long long>(std::ceil((offset - halfWidth) / period)) - 1;
    const long long last = static_cast<long long>(std::floor((offset + halfWidth) / period)) + 1;
    if (!ranges.empty() && first <= ranges.back().last + 1)
      ranges.back().last = std::max(ranges.back().last, last);
    else
      ranges.push_back({first, last});
  }
  return ranges;
}

}  // namespace

EpochWindowProblem CheckEpochWindowOptions(const EpochWindowOptions& o) {
  if (!std::isfinite(o.t0)) return EpochWindowProblem::kT0NotFinite;
  if (!PositiveFinite(o.period)) return EpochWindowProblem::kPeriodNotPositive;
  if (o.secondaries && !(o.secondaryPhase > 0 && o.secondaryPhase < 1))
    return EpochWindowProblem::kPhaseOutsideOpenUnit;
  if (!PositiveFinite(o.duration)) return EpochWindowProblem::kDurationNotPositive;
  if (!PositiveFinite(o.halfWidthInDurations)) return EpochWindowProblem::kHalfWidthNotPositive;
  if (!(2 * o.HalfWidth() <= kMaxPeriodsPerWindow * o.period)) return EpochWindowProblem::kWindowTooWide;
  if (o.minimumPoints < 1) return EpochWindowProblem::kMinimumPointsBelowOne;
  if (!(o.edgeFraction > 0 && o.edgeFraction <= o.halfWidthInDurations))
    return EpochWindowProblem::kEdgeFractionOutOfRange;
  return EpochWindowProblem::kNone;
}

std::vector<EpochWindow> EnumerateEpochWindows(const std::vector<long double>& times,
                                               const EpochWindowOptions& o) {
  if (CheckEpochWindowOptions(o) != EpochWindowProblem::kNone)
    throw std::invalid_argument("EnumerateEpochWindows: options refused by CheckEpochWindowOptions");
  std::vector<long double> sorted = times;
  for (std::size_t i = 0; i < sorted.size(); ++i)
    if (!std::isfinite(sorted[i]) || !(std::fabs((sorted[i] - o.t0) / o.period) < kMaxEpochMagnitude))
      throw std::invalid_argument("EnumerateEpochWindows: time " + std::to_string(i) +
                                  " is not finite or too far from T0");
  std::sort(sorted.begin(), sorted.end());

  const long double halfWidth = o.HalfWidth();
  const long double edge = o.edgeFraction * o.duration;
  std::vector<EpochWindow> windows;
  for (const EpochKind kind : {EpochKind::kPrimary, EpochKind::kSecondary}) {
    if (kind == EpochKind::kSecondary && !o.secondaries) continue;
    const long double phase = kind == EpochKind::kPrimary ? 0 : o.secondaryPhase;
    const long double phaseShift = phase * o.period;
    for (const EpochRange range : CandidateEpochs(sorted, o.t0 + phaseShift, o.period, halfWidth))
      for (long long e = range.first; e <= range.last; ++e) {
        EpochWindow w;
        w.epoch = e;
        w.kind = kind;
        w.cycle = static_cast<long double>(e) + phase;
        w.expectedMid = o.t0 + static_cast<long double>(e) * o.period + phaseShift;
        w.start = w.expectedMid - halfWidth;
        w.end = w.expectedMid + halfWidth;
        w.points = CountBetween(sorted, w.start, w.end);
        if (w.points == 0) continue;
        w.pointsBefore = CountBelow(sorted, w.expectedMid - edge, w.expectedMid);
        w.pointsAfter = CountAbove(sorted, w.expectedMid, w.expectedMid + edge);
        if (w.points < o.minimumPoints)
          w.verdict = EpochVerdict::kTooFewPoints;
        else if (w.pointsBefore == 0 || w.pointsAfter == 0)
          w.verdict = EpochVerdict::kEventAtEdge;
        windows.push_back(w);
      }
  }
  // Primaries and secondaries interleaved in time: with 0 < phase < 1 that is the order of epoch,
  // then kind.
  std::sort(windows.begin(), windows.end(), [](const EpochWindow& a, const EpochWindow& b) {
    if (a.epoch != b.epoch) return a.epoch < b.epoch;
    return a.kind == EpochKind::kPrimary && b.kind == EpochKind::kSecondary;
  });
  return windows;
}

const char* EpochKindName(EpochKind kind) {
  return kind == EpochKind::kSecondary ? "secondary" : "primary";
}
