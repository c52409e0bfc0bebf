// The automatic start values on curves injected from the model itself, over a table of kinds,
// shapes, depths, cadences, noise levels, time systems, trends, gaps and uneven spacing, with the
// noise drawn from a fixed seed; and the check of an ingress shorter than the spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "event_geometry.h"
#include "event_search.h"
#include "limb_darkening.h"

namespace {

// Uniform in [0, 1) from the top 53 bits of a draw.
long double Uniform(std::mt19937_64& random) {
  return static_cast<long double>(random() >> 11) / 9007199254740992.0L;
}

// A standard normal deviate, closely enough: the sum of twelve uniforms minus 6 (no libm).
long double Normal(std::mt19937_64& random) {
  long double sum = 0;
  for (int i = 0; i < 12; ++i) sum += Uniform(random);
  return sum - 6;
}

struct TimeSystem {
  const char* name;
  long double offset;    // the times' zero
  long double duration;  // tE in the system's unit
};

const TimeSystem kSystems[] = {{"hours", 0, 2.0L},
                               {"JD", 2459500.3L, 0.08L},
                               {"BTJD", 2510.7L, 0.12L},
                               {"seconds of day", 12300, 8},
                               {"hours from JD 0", 2459500.0L * 24, 2.5L}};

struct Shape {
  EventKind kind;
  const char* name;
  long double p, rp;  // rp 0: a point-like star
  bool darkenedStar;  // a transit: Fs = 0, the limb-darkened star behind
};

const Shape kShapes[] = {{EventKind::kEclipse, "eclipse total", 0.1L, 0.4L, false},
                         {EventKind::kEclipse, "eclipse grazing", 0.5L, 0.6L, false},
                         {EventKind::kTransit, "transit k 0.1 b 0.3", 3, 10, true},
                         {EventKind::kTransit, "transit k 0.06 b 0.7", 0.7L / 0.06L, 1 / 0.06L, true},
                         {EventKind::kOccultation, "occultation central", 0.3L, 0, false},
                         {EventKind::kOccultation, "occultation short chord", 0.8L, 0, false},
                         {EventKind::kMutual, "mutual", 0.6L, 0.9L, false},
                         {EventKind::kMutual, "mutual grazing", 1.2L, 1.1L, false}};

struct Injected {
  std::vector<long double> times, fluxes, errors;
  ParameterVector truth;
  long double tE = 0, depth = 0;
};

// depthScale: Fp for the uniform kinds (the star's flux behind the occulter), unused for transits.
Injected Inject(const TimeSystem& system, const Shape& shape, long double depthScale, int pointsPerEvent,
                long double noiseOfDepth, bool trend, bool withErrors, std::mt19937_64& random) {
  Injected out;
  const long double tE = system.duration;
  const long double v = 2 * std::sqrt((1 + shape.rp) * (1 + shape.rp) - shape.p * shape.p) / tE;
  const long double span = 8 * tE;
  const long double start = system.offset + 1000 * tE * Uniform(random);
  const long double t0 = start + (2.5L + 3 * Uniform(random)) * tE;
  const long double fs = shape.darkenedStar ? 0 : 0.3L;
  const long double fp = shape.darkenedStar ? 1 : depthScale;
  ParameterVector truth = MakeParameterVector(t0, v, shape.p, shape.rp, fs, fp, 0, 0);
  const long double u1 = 0.4L, u2 = 0.25L;
  auto model = [&](const ParameterVector& q, long double t) {
    return shape.darkenedStar ? LimbDarkenedModelFlux(q, t, u1, u2) : ModelFlux(q, t);
  };
  const long double depth = (fs + fp) - model(truth, t0);
  if (trend) {
    truth[kM] = (Uniform(random) < 0.5L ? 0.3L : -0.3L) * depth / tE;
    truth[kA] = 0.02L * depth / (tE * tE);
  }
  const long double sigma = noiseOfDepth * depth;
  // A gap of 1.5 tE on the side of the event with more room.
  const long double gapStart = t0 - start > start + span - t0 ? start + 0.3L * tE : t0 + 1.5L * tE;
  const long double cadence = tE / pointsPerEvent;
  for (long double k = 0; k * cadence < span; k += 1) {
    const long double t = start + (k + 0.6L * (Uniform(random) - 0.5L)) * cadence;
    if (t > gapStart && t < gapStart + 1.5L * tE) continue;
    out.times.push_back(t);
    out.fluxes.push_back(model(truth, t) + sigma * Normal(random));
    if (withErrors) out.errors.push_back(sigma);
  }
  out.truth = truth;
  out.tE = tE;
  out.depth = depth;
  return out;
}

struct Tally {
  int cases = 0, within10 = 0, within25 = 0, startWidthFine = 0, startDepthFine = 0;
  void Print(const std::string& what) const {
    std::cout << what << ": " << cases << " curves, t0 within 0.1 tE: " << within10 << ", within 0.25 tE: "
              << within25 << ", start tE within a factor 2: " << startWidthFine
              << ", start central loss within a factor 2: " << startDepthFine << "\n";
  }
};

// The start model's tE and its central loss against the truth's.
void Score(const Injected& curve, const FoundEvent& found, EventKind kind, bool rise, Tally& tally) {
  ++tally.cases;
  if (!found.found) return;
  const long double error = std::fabs(found.centre - curve.truth[kT0]);
  if (error <= 0.1L * curve.tE) ++tally.within10;
  if (error <= 0.25L * curve.tE) ++tally.within25;
  const ParameterVector start = StartParameters(found, kind);
  const EventDurations d = Durations(start);
  if (d.tE > curve.tE / 2 && d.tE < 2 * curve.tE) ++tally.startWidthFine;
  const long double loss = (start[kFs] + start[kFp]) - ModelFlux(start, start[kT0]);
  const long double truthLoss = rise ? -curve.depth : curve.depth;
  if (loss / truthLoss > 0.5L && loss / truthLoss < 2) ++tally.startDepthFine;
}

TEST(FindEvent, LocatesInjectedEventsOfEveryKindWithinAQuarterOfTheirDurationInAtLeast95PercentOfTheCurves) {
  std::mt19937_64 random(31415926);
  Tally all, boxes;
  for (const Shape& shape : kShapes) {
    Tally kind;
    for (const TimeSystem& system : kSystems)
      for (const long double depthScale : {0.3L, 0.05L})
        for (const int pointsPerEvent : {8, 30, 120})
          for (const long double snr : {10.0L, 20.0L, 50.0L}) {
            // The noise of a point from the event's signal-to-noise ratio, depth / sigma sqrt(points in tE).
            const long double noise = std::sqrt(static_cast<long double>(pointsPerEvent)) / snr;
            const bool trend = Uniform(random) < 0.5L, errors = Uniform(random) < 0.5L;
            const Injected curve = Inject(system, shape, depthScale, pointsPerEvent, noise, trend, errors, random);
            const FoundEvent box = FindEvent(curve.times, curve.fluxes, curve.errors, EventSearchOptions{});
            Score(curve, box, shape.kind, false, boxes);
            const FoundEvent found = RefineEvent(curve.times, curve.fluxes, curve.errors, box, shape.kind, EventSearchOptions{});
            Score(curve, found, shape.kind, false, kind);
            Score(curve, found, shape.kind, false, all);
          }
    kind.Print(shape.name);
    EXPECT_EQ(kind.cases, 5 * 2 * 3 * 3);
    EXPECT_GE(kind.within25, 0.9 * kind.cases) << shape.name;
  }
  boxes.Print("all kinds, box search alone");
  all.Print("all kinds");
  ASSERT_EQ(all.cases, 8 * 5 * 2 * 3 * 3);
  // Most misses are events of signal-to-noise ratio 10 (the central loss over its noise within
  // tE), whose t0 the data fix only to about a tenth of tE, and boxes widened by a curved trend.
  EXPECT_GE(all.within25, 0.95 * all.cases);
  EXPECT_GE(all.within10, 0.85 * all.cases);
  EXPECT_GE(all.startWidthFine, 0.9 * all.cases);
  EXPECT_GE(all.startDepthFine, 0.95 * all.cases);
}

TEST(FindEvent, LocatesRisesWithTheFlag) {
  std::mt19937_64 random(2718281828);
  Tally tally;
  for (const TimeSystem& system : kSystems)
    for (const int pointsPerEvent : {8, 30, 120})
      for (const long double snr : {10.0L, 20.0L, 50.0L}) {
        const long double noise = std::sqrt(static_cast<long double>(pointsPerEvent)) / snr;
        Injected curve = Inject(system, kShapes[0], 0.2L, pointsPerEvent, noise, true, false, random);
        // A brightening: the curve turned upside down around its level.
        for (long double& f : curve.fluxes) f = 2 - f;
        EventSearchOptions options;
        options.rise = true;
        const FoundEvent box = FindEvent(curve.times, curve.fluxes, curve.errors, options);
        const FoundEvent found = RefineEvent(curve.times, curve.fluxes, curve.errors, box, EventKind::kEclipse, options);
        EXPECT_LT(found.depth, 0);
        Score(curve, found, EventKind::kEclipse, true, tally);
        // Without the flag the brightening is no dip.
        const FoundEvent dip = FindEvent(curve.times, curve.fluxes, curve.errors, EventSearchOptions{});
        if (dip.found) EXPECT_GT(std::fabs(dip.centre - curve.truth[kT0]), 0.1L * curve.tE);
      }
  tally.Print("rises");
  ASSERT_EQ(tally.cases, 5 * 3 * 3);
  EXPECT_GE(tally.within25, 0.9 * tally.cases);
  EXPECT_GE(tally.startDepthFine, 0.9 * tally.cases);
}

TEST(FindEvent, UnsortedTimesAndNonFinitePointsChangeNothing) {
  std::mt19937_64 random(99);
  const Injected curve = Inject(kSystems[1], kShapes[0], 0.3L, 30, 0.1L, true, true, random);
  const FoundEvent sorted = FindEvent(curve.times, curve.fluxes, curve.errors, EventSearchOptions{});
  std::vector<long double> t, f, e;
  for (std::size_t i = curve.times.size(); i-- > 0;) {
    t.push_back(curve.times[i]);
    f.push_back(curve.fluxes[i]);
    e.push_back(curve.errors[i]);
    if (i % 17 == 0) {
      t.push_back(curve.times[i] + 1e-6L);
      f.push_back(__builtin_nanl(""));
      e.push_back(0.1L);
    }
  }
  const FoundEvent shuffled = FindEvent(t, f, e, EventSearchOptions{});
  ASSERT_TRUE(sorted.found && shuffled.found);
  EXPECT_EQ(sorted.centre, shuffled.centre);
  EXPECT_EQ(sorted.width, shuffled.width);
  EXPECT_EQ(sorted.depth, shuffled.depth);
}

TEST(FindEvent, TooFewPointsOrNoDipFindNothing) {
  const std::vector<long double> few = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_FALSE(FindEvent(few, few, {}, EventSearchOptions{}).found);
  std::vector<long double> t, flat;
  for (int i = 0; i < 200; ++i) {
    t.push_back(i);
    flat.push_back(1);
  }
  EXPECT_FALSE(FindEvent(t, flat, {}, EventSearchOptions{}).found);
  // A box of no points asked for still ends (boxes of one point at least).
  EventSearchOptions none;
  none.minInside = 0;
  std::vector<long double> dip = flat;
  dip[100] = dip[101] = dip[102] = 0.5L;
  const FoundEvent e = FindEvent(t, dip, {}, none);
  ASSERT_TRUE(e.found);
  EXPECT_NEAR(static_cast<double>(e.centre), 101, 1.0);
}

// Several nights stacked on one ephemeris, or rows written twice: the same times again and again,
// apart only by rounding. Their spacing is that of the distinct times, and the search ends and
// finds the dip (it used to take gaps of 1e-12 d for the spacing and grid the span that finely).
TEST(FindEvent, TimesWrittenSeveralTimesOverGiveTheSpacingOfTheDistinctOnes) {
  std::mt19937_64 random(7);
  std::normal_distribution<double> noise(0, 0.001);
  std::vector<long double> t, f;
  for (int night = 0; night < 15; ++night) {
    for (int i = -100; i <= 100; ++i) {
      const long double jitter = static_cast<long double>(night % 3 - 1) * 1e-12L;
      t.push_back(1700.5L + static_cast<long double>(i) / 720 + jitter);
      f.push_back((i > -36 && i < 36 ? 0.99L : 1.0L) + static_cast<long double>(noise(random)));
    }
  }
  ASSERT_NEAR(static_cast<double>(MedianSpacing(t)), 1.0 / 720, 1e-9);
  const FoundEvent e = FindEvent(t, f, {}, EventSearchOptions{});
  ASSERT_TRUE(e.found);
  EXPECT_NEAR(static_cast<double>(e.centre), 1700.5, 0.01);
  EXPECT_NEAR(static_cast<double>(e.width), 71.0 / 720, 0.03);
  // Only one distinct time: no spacing at all.
  EXPECT_TRUE(std::isnan(MedianSpacing({5, 5 + 1e-30L, 5})));
}

TEST(StartParameters, ReproduceTheBoxWidthAndDepthInTheKindsShape) {
  FoundEvent e;
  e.found = true;
  e.centre = 2459500.5L;
  e.width = 0.1L;
  e.level = 2;
  e.slope = 0.5L;
  e.depth = 0.08L;
  for (const EventKind kind : {EventKind::kEclipse, EventKind::kTransit, EventKind::kOccultation, EventKind::kMutual}) {
    const ParameterVector q = StartParameters(e, kind);
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_EQ(q[kT0], e.centre);
    EXPECT_EQ(q[kM], e.slope);
    EXPECT_EQ(q[kA], 0);
    EXPECT_NE(q[kP], 0);
    EXPECT_GT(q[kRp], 0);
    EXPECT_NEAR(static_cast<double>(q[kFs] + q[kFp]), 2.0, 1e-15);
    // The start model's loss at t0 is the depth, its width at half that loss the box width.
    EXPECT_NEAR(static_cast<double>(q[kFs] + q[kFp] - ModelFlux(q, q[kT0])), 0.08, 1e-15);
    EXPECT_NEAR(static_cast<double>(Durations(q).fwhm), 0.1, 1e-12);
  }
  EXPECT_EQ(StartParameters(e, EventKind::kTransit)[kFs], 0);
  EXPECT_TRUE(std::isnan(StartParameters(FoundEvent{}, EventKind::kEclipse)[kV]));
  EXPECT_NEAR(static_cast<double>(1 / StartParameters(e, EventKind::kTransit)[kRp]), 0.2, 1e-15);  // sqrt(0.04)
}

TEST(CheckIngress, CountsThePointsInsideIngressAndEgress) {
  // Times every 1/8 from 0 to 10 (exact); t0 = 5, v = 1, p = 0, Rp = 0.5: contacts at 3.5, 4.5,
  // 5.5, 6.5, so 9 points in [3.5, 4.5] and 9 in [5.5, 6.5].
  std::vector<long double> times;
  for (int i = 0; i <= 80; ++i) times.push_back(i / 8.0L);
  const IngressCheck wide = CheckIngress(MakeParameterVector(5, 1, 0, 0.5L, 1, 1, 0, 0), times);
  EXPECT_EQ(wide.pointsInIngress, 9);
  EXPECT_EQ(wide.pointsInEgress, 9);
  EXPECT_EQ(wide.spacing, 0.125L);
  EXPECT_EQ(wide.ingress, 1);
  EXPECT_FALSE(wide.shorterThanSpacing);
  // A nearly point-like star: an ingress of 0.04 / 1 between the grid points 4.875 and 5:
  // contacts at 4.95 and 4.99.
  const IngressCheck point = CheckIngress(MakeParameterVector(5.97L, 1, 0, 0.02L, 1, 1, 0, 0), times);
  EXPECT_EQ(point.pointsInIngress, 0);
  EXPECT_TRUE(point.shorterThanSpacing);
}

TEST(CheckIngress, TheStartOfAPointLikeOccultationAtVideoCadenceIsShorterThanTheSpacing) {
  std::mt19937_64 random(7);
  const TimeSystem video = {"seconds of day", 12300, 6};
  const Injected curve = Inject(video, kShapes[4], 1, 150, 0.1L, false, false, random);  // 25 frames/s
  const FoundEvent found = FindEvent(curve.times, curve.fluxes, {}, EventSearchOptions{});
  ASSERT_TRUE(found.found);
  const IngressCheck check = CheckIngress(StartParameters(found, EventKind::kOccultation), curve.times);
  EXPECT_TRUE(check.shorterThanSpacing) << double(check.ingress) << " " << double(check.spacing);
  // An eclipse sampled 120 times over its duration is not.
  const Injected eclipse = Inject(kSystems[0], kShapes[0], 0.3L, 120, 0.1L, false, false, random);
  const FoundEvent e = FindEvent(eclipse.times, eclipse.fluxes, {}, EventSearchOptions{});
  ASSERT_TRUE(e.found);
  EXPECT_FALSE(CheckIngress(StartParameters(e, EventKind::kEclipse), eclipse.times).shorterThanSpacing);
}

}  // namespace
