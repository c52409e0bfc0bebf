// A single chord of a point-like star with an exposure and a prior on v known to 3 %: the posterior's
// 16-84 % ranges of t0 and of the chord's duration hold the truth in about two thirds of injected
// cases (single_chord.h).
#include <gtest/gtest.h>

#include <cstdio>

#include "single_chord.h"

// 40 injected chords, each with its own noise, sampling phase and prior mean. If the ranges are
// right, each holds the truth with probability 0.68, independently: the count out of 40 has mean
// 27.2 and standard deviation 2.95. The band 18..34 (45-85 %) lies 3.1 standard deviations below
// and 2.3 above it (for q = 0.68, P(X <= 17) ~ 0.2 %, P(X >= 35) ~ 1 %); ranges half as wide as they
// should be (q ~ 0.38, mean 15) or twice (q ~ 0.95, mean 38) fail it in most tables of seeds. This
// table gives 24 for t0 and 31 for the duration.
TEST(SingleChord, RangesOfT0AndTheChordsDurationHoldTheTruthInAboutTwoThirdsOfCases) {
  const int cases = 40;
  int evaluated = 0, t0Holds = 0, durationHolds = 0;
  for (int k = 0; k < cases; ++k) {
    const chord::Outcome o = chord::Evaluate(100 + k, 2, 20000);
    evaluated += o.evaluated;
    t0Holds += o.t0Holds;
    durationHolds += o.durationHolds;
  }
  std::printf("%d chords, %d evaluated; ranges holding the truth: t0 %d, chord duration %d\n", cases, evaluated,
              t0Holds, durationHolds);
  EXPECT_EQ(evaluated, cases) << "a failed chord counts against the method";
  EXPECT_GE(t0Holds, 18);
  EXPECT_LE(t0Holds, 34);
  EXPECT_GE(durationHolds, 18);
  EXPECT_LE(durationHolds, 34);
}
