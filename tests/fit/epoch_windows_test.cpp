// Epoch windows: hand-built series of known verdicts, a brute-force scan of every epoch on
// unsorted series of several files with gaps, the refusal of bad options, and window bounds at
// BJD to the millisecond.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "epoch_windows.h"

namespace {

EpochWindowOptions Options(long double t0, long double period, long double duration) {
  EpochWindowOptions o;
  o.t0 = t0;
  o.period = period;
  o.duration = duration;
  return o;
}

// Times mid + k step for k = from..to.
void AddGrid(std::vector<long double>& times, long double mid, int from, int to, long double step) {
  for (int k = from; k <= to; ++k) times.push_back(mid + k * step);
}

}  // namespace

// T0 = BJD 2459500.25, P = 2 d, duration 1/8 d: windows +-3/16 d (24 steps of 1/128 d), the edge
// test within 1/16 d (8 steps) of the mid-time, at least 10 points; every number exact in binary,
// so points on a bound are on it. Grids around chosen epochs; every other epoch has no point and
// must not be listed.
TEST(EpochWindows, VerdictsOfHandBuiltEpochs) {
  const long double t0 = 2459500.25L, p = 2, step = 1.0L / 128;
  std::vector<long double> times;
  AddGrid(times, t0 - 3 * p, -24, 24, step);  // epoch -3: whole window, 49 points
  AddGrid(times, t0 + 1 * p, -24, -1, step);  // epoch 1: series ends before the mid-time
  AddGrid(times, t0 + 2 * p, 9, 24, step);    // epoch 2: 16 points, all after the edge test's reach
  AddGrid(times, t0 + 4 * p, -24, 0, step);   // epoch 4: first half and a point at mid only,
  AddGrid(times, t0 + 4 * p, 9, 24, step);    //          then a gap over the second half
  AddGrid(times, t0 + 5 * p, -30, 30, step);  // epoch 5: beyond both bounds, the bounds count
  AddGrid(times, t0 + 6 * p, -2, 2, step);    // epoch 6: 5 points
  AddGrid(times, t0 + 7 * p, -5, 5, step);    // epoch 7: 11 points about the mid-time
  std::reverse(times.begin(), times.end());
  const EpochWindowOptions o = Options(t0, p, 0.125L);
  const std::vector<EpochWindow> w = EnumerateEpochWindows(times, o);

  struct Expected {
    long long epoch;
    int points, before, after;
    EpochVerdict verdict;
  };
  const std::vector<Expected> expected = {
      {-3, 49, 8, 8, EpochVerdict::kUsable},      {1, 24, 8, 0, EpochVerdict::kEventAtEdge},
      {2, 16, 0, 0, EpochVerdict::kEventAtEdge},  {4, 41, 8, 0, EpochVerdict::kEventAtEdge},
      {5, 49, 8, 8, EpochVerdict::kUsable},       {6, 5, 2, 2, EpochVerdict::kTooFewPoints},
      {7, 11, 5, 5, EpochVerdict::kUsable},
  };
  ASSERT_EQ(w.size(), expected.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(w[i].epoch, e.epoch);
    EXPECT_EQ(w[i].kind, EpochKind::kPrimary);
    EXPECT_EQ(w[i].points, e.points) << "epoch " << e.epoch;
    EXPECT_EQ(w[i].pointsBefore, e.before) << "epoch " << e.epoch;
    EXPECT_EQ(w[i].pointsAfter, e.after) << "epoch " << e.epoch;
    EXPECT_EQ(w[i].verdict, e.verdict) << "epoch " << e.epoch;
    EXPECT_EQ(w[i].cycle, static_cast<long double>(e.epoch));
    EXPECT_EQ(w[i].expectedMid, t0 + e.epoch * p);
    EXPECT_EQ(w[i].start, t0 + e.epoch * p - 0.1875L);
    EXPECT_EQ(w[i].end, t0 + e.epoch * p + 0.1875L);
  }
}

// Window bounds to the millisecond at BJD: T0 = 2459500.123456, P = 0.5 d, duration 0.1 d, so
// epoch 3's window is [2459501.473456, 2459501.773456]. Points 1 ms inside either bound count,
// points 1 ms outside do not.
TEST(EpochWindows, BoundsAtBjdToTheMillisecond) {
  const long double ms = 0.001L / 86400;
  std::vector<long double> times = {2459501.473456L - ms, 2459501.473456L + ms, 2459501.623456L - ms,
                                    2459501.623456L + ms, 2459501.773456L - ms, 2459501.773456L + ms};
  EpochWindowOptions o = Options(2459500.123456L, 0.5L, 0.1L);
  o.minimumPoints = 1;
  // Epoch 3 holds the four inner points; the outer two belong to no window (epochs 2 and 4 end
  // and start 0.2 d away).
  const std::vector<EpochWindow> w = EnumerateEpochWindows(times, o);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].epoch, 3);
  EXPECT_EQ(w[0].points, 4);
  EXPECT_EQ(w[0].pointsBefore, 1);
  EXPECT_EQ(w[0].pointsAfter, 1);
  EXPECT_EQ(w[0].verdict, EpochVerdict::kUsable);
  EXPECT_FALSE(InWindow(w[0], times[0]));
  EXPECT_TRUE(InWindow(w[0], times[1]));
  EXPECT_TRUE(InWindow(w[0], times[4]));
  EXPECT_FALSE(InWindow(w[0], times[5]));
}

// Random series of four "files" (clusters of times with gaps between and inside them, one sparse,
// handed over unsorted) against a scan of every epoch from -100 to 100 with plain loops over all times;
// primaries and secondaries, windows narrower and wider than half a period.
TEST(EpochWindows, AgreeWithScanOfEveryEpoch) {
  struct Case {
    long double t0, period, duration, halfWidth, phase;
    int minimumPoints;
  };
  const std::vector<Case> cases = {
      {2459500.3L, 1.37L, 0.12L, 1.5L, 0.5L, 10},  // narrow windows
      {2459510.0L, 0.41L, 0.15L, 1.5L, 0.37L, 5},  // windows wider than half a period overlap
      {2459480.0L, 3.1L, 0.2L, 2.0L, 0.5L, 30},    // T0 before the series: only positive epochs
  };
  std::mt19937_64 engine(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& k = cases[c];
    std::vector<long double> times;
    for (const long double start : {2459495.0L, 2459503.5L, 2459512.0L})
      for (int i = 0; i < 4000; ++i) {
        const long double t = start + 6 * static_cast<long double>(unit(engine));
        // a gap of 0.7 d inside each file
        if (t > start + 2 && t < start + 2.7L) continue;
        times.push_back(t);
      }
    // a sparse fourth file: 60 times over 6 days leave windows of few points
    for (int i = 0; i < 60; ++i) times.push_back(2459520.0L + 6 * static_cast<long double>(unit(engine)));
    std::shuffle(times.begin(), times.end(), engine);
    EpochWindowOptions o = Options(k.t0, k.period, k.duration);
    o.halfWidthInDurations = k.halfWidth;
    o.secondaries = true;
    o.secondaryPhase = k.phase;
    o.minimumPoints = k.minimumPoints;
    const std::vector<EpochWindow> w = EnumerateEpochWindows(times, o);

    std::vector<EpochWindow> scan;
    for (long long e = -100; e <= 100; ++e)
      for (const EpochKind kind : {EpochKind::kPrimary, EpochKind::kSecondary}) {
        const long double phase = kind == EpochKind::kPrimary ? 0 : k.phase;
        const long double mid = k.t0 + e * k.period + phase * k.period;
        const long double h = k.halfWidth * k.duration, edge = 0.5L * k.duration;
        EpochWindow s;
        s.epoch = e;
        s.kind = kind;
        for (const long double t : times) {
          s.points += t >= mid - h && t <= mid + h;
          s.pointsBefore += t >= mid - edge && t < mid;
          s.pointsAfter += t > mid && t <= mid + edge;
        }
        if (s.points == 0) continue;
        s.verdict = s.points < k.minimumPoints                         ? EpochVerdict::kTooFewPoints
                    : (s.pointsBefore == 0 || s.pointsAfter == 0) ? EpochVerdict::kEventAtEdge
                                                                     : EpochVerdict::kUsable;
        scan.push_back(s);
      }
    ASSERT_EQ(w.size(), scan.size()) << "case " << c;
    int verdicts[3] = {0, 0, 0};
    for (std::size_t i = 0; i < w.size(); ++i) {
      EXPECT_EQ(w[i].epoch, scan[i].epoch) << "case " << c;
      EXPECT_EQ(w[i].kind, scan[i].kind) << "case " << c;
      EXPECT_EQ(w[i].points, scan[i].points) << "case " << c << " epoch " << scan[i].epoch;
      EXPECT_EQ(w[i].pointsBefore, scan[i].pointsBefore) << "case " << c;
      EXPECT_EQ(w[i].pointsAfter, scan[i].pointsAfter) << "case " << c;
      EXPECT_EQ(w[i].verdict, scan[i].verdict) << "case " << c << " epoch " << scan[i].epoch;
      ++verdicts[static_cast<int>(scan[i].verdict)];
    }
    // The premise: every verdict occurs in these series.
    for (const int count : verdicts) EXPECT_GT(count, 0) << "case " << c;
    std::printf("case %zu: %zu epochs listed, %d usable, %d too few points, %d at the edge\n", c, w.size(),
                verdicts[0], verdicts[1], verdicts[2]);
  }
}

TEST(EpochWindows, RefusesBadOptions) {
  struct Case {
    void (*change)(EpochWindowOptions&);
    EpochWindowProblem problem;
  };
  const std::vector<Case> cases = {
      {[](EpochWindowOptions&) {}, EpochWindowProblem::kNone},
      {[](EpochWindowOptions& o) { o.t0 = NAN; }, EpochWindowProblem::kT0NotFinite},
      {[](EpochWindowOptions& o) { o.period = 0; }, EpochWindowProblem::kPeriodNotPositive},
      {[](EpochWindowOptions& o) { o.period = -1; }, EpochWindowProblem::kPeriodNotPositive},
      {[](EpochWindowOptions& o) { o.period = INFINITY; }, EpochWindowProblem::kPeriodNotPositive},
      {[](EpochWindowOptions& o) { o.secondaries = true, o.secondaryPhase = 0; }, EpochWindowProblem::kPhaseOutsideOpenUnit},
      {[](EpochWindowOptions& o) { o.secondaries = true, o.secondaryPhase = 1; }, EpochWindowProblem::kPhaseOutsideOpenUnit},
      {[](EpochWindowOptions& o) { o.secondaryPhase = 1; }, EpochWindowProblem::kNone},  // no secondaries asked
      {[](EpochWindowOptions& o) { o.duration = 0; }, EpochWindowProblem::kDurationNotPositive},
      {[](EpochWindowOptions& o) { o.duration = NAN; }, EpochWindowProblem::kDurationNotPositive},
      {[](EpochWindowOptions& o) { o.halfWidthInDurations = 0; }, EpochWindowProblem::kHalfWidthNotPositive},
      {[](EpochWindowOptions& o) { o.duration = 501; }, EpochWindowProblem::kWindowTooWide},  // 2 * 1.5 * 501 > 1000 * 1.5
      {[](EpochWindowOptions& o) { o.duration = 500; }, EpochWindowProblem::kNone},
      {[](EpochWindowOptions& o) { o.minimumPoints = 0; }, EpochWindowProblem::kMinimumPointsBelowOne},
      {[](EpochWindowOptions& o) { o.edgeFraction = 0; }, EpochWindowProblem::kEdgeFractionOutOfRange},
      {[](EpochWindowOptions& o) { o.edgeFraction = 1.6L; }, EpochWindowProblem::kEdgeFractionOutOfRange},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    EpochWindowOptions o = Options(2459500, 1.5L, 0.1L);
    cases[c].change(o);
    EXPECT_EQ(CheckEpochWindowOptions(o), cases[c].problem) << "case " << c;
    if (cases[c].problem != EpochWindowProblem::kNone)
      EXPECT_THROW(EnumerateEpochWindows({2459500}, o), std::invalid_argument) << "case " << c;
    else
      EXPECT_NO_THROW(EnumerateEpochWindows({2459500}, o)) << "case " << c;
  }
  const EpochWindowOptions o = Options(2459500, 1.5L, 0.1L);
  EXPECT_THROW(EnumerateEpochWindows({2459500, NAN}, o), std::invalid_argument);
  EXPECT_THROW(EnumerateEpochWindows({INFINITY}, o), std::invalid_argument);
  EXPECT_THROW(EnumerateEpochWindows({1e30L}, o), std::invalid_argument);
}
