// A synthetic TESS-like sector: 27 days at 2-minute cadence from BJD 2459500, two orbits with a
// downlink gap of a day between them (handed over as two files, out of order and shuffled), and
// a planet of P = 1.7 d whose 16 transits in the span lose one to the gap, leaving 15. The
// injected mid-times differ from the linear ephemeris by offsets of tens of seconds drawn from a
// fixed-seed generator, each with its own sigma. The epochs must be exactly the 15, all usable;
// the refit must hold the true T0 and P within 3 of their errors, and its O-C must be those of
// the textbook fit of the offsets alone (small numbers, no BJD). Then an eclipsing binary on three
// nights: primaries and secondaries from the windows through the refit into the timing table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ephemeris_refit.h"
#include "epoch_windows.h"
#include "long_double_assertions.h"
#include "noise_statistics.h"
#include "noise_test_support.h"
#include "number_text.h"
#include "timing_table.h"

namespace {

constexpr long double kStart = 2459500.0L;
constexpr long double kCadence = 1.0L / 720;  // 2 minutes
constexpr int kSamples = 27 * 720;
constexpr long double kGapFrom = kStart + 13.9L, kGapTo = kStart + 14.9L;
constexpr long double kPeriod = 1.7L;
// The transits lie at kStart + 0.735 + 1.7 k for k = 0..15; T0 is that of k = 7, so the epochs
// run from -7 to 8, and the one of k = 8 (epoch 1, mid-time kStart + 14.335) lies in the gap.
constexpr long double kT0 = kStart + 0.735L + 7 * kPeriod;
constexpr long double kDuration = 0.1L;  // 2.4 h

std::vector<long double> SectorTimes() {
  std::vector<long double> first, second;
  for (int i = 0; i < kSamples; ++i) {
    const long double t = kStart + i * kCadence;
    if (t < kGapFrom) first.push_back(t);
    else if (t >= kGapTo) second.push_back(t);
  }
  std::vector<long double> times = second;  // the later file first
  times.insert(times.end(), first.begin(), first.end());
  std::mt19937_64 engine(3);
  std::shuffle(times.begin(), times.end(), engine);
  return times;
}

}  // namespace

TEST(TimingSector, FifteenTransitsFoundAndEphemerisRecovered) {
  const std::vector<long double> times = SectorTimes();
  EpochWindowOptions o;
  o.t0 = kT0;
  o.period = kPeriod;
  o.duration = kDuration;
  const std::vector<EpochWindow> windows = EnumerateEpochWindows(times, o);

  std::vector<long long> expectedEpochs;
  for (long long e = -7; e <= 8; ++e)
    if (e != 1) expectedEpochs.push_back(e);
  ASSERT_EQ(windows.size(), expectedEpochs.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const EpochWindow& w = windows[i];
    EXPECT_EQ(w.epoch, expectedEpochs[i]);
    EXPECT_EQ(w.kind, EpochKind::kPrimary);
    EXPECT_EQ(w.verdict, EpochVerdict::kUsable) << "epoch " << w.epoch;
    // +-0.15 d at 720 samples a day: 216 or 217 samples, whichever the grid puts on the bounds.
    EXPECT_GE(w.points, 216) << "epoch " << w.epoch;
    EXPECT_LE(w.points, 217) << "epoch " << w.epoch;
    EXPECT_FALSE(w.start < kGapTo && w.end >= kGapFrom) << "epoch " << w.epoch;
  }

  // Injected mid-times: sigma_E from 20 to 60 s, offset sigma_E z_E.
  NormalDeviates deviates(MersenneUniform(2027));
  const UniformSource uniform = MersenneUniform(33);
  std::vector<TimingRow> rows;
  std::vector<long double> offsets, sigmas, epochs;
  for (const EpochWindow& w : windows) {
    const long double sigma = 20 + 40 * uniform();
    const long double offset = sigma * deviates.Next();
    TimingRow row;
    row.epoch = w.epoch;
    row.t0 = kT0 + w.epoch * kPeriod + offset / 86400;
    row.sigma = sigma / 86400;
    rows.push_back(row);
    offsets.push_back(offset);
    sigmas.push_back(sigma);
    epochs.push_back(w.epoch);
  }
  const EphemerisRefit r = RefitEphemeris(rows, 0.5L, TimingUnit::kDays);
  ASSERT_EQ(r.status, RefitStatus::kFitted);
  const long double pullT0 = (r.t0 - kT0) / r.t0Error, pullP = (r.period - kPeriod) / r.periodError;
  std::printf("T0 off by %.2Lf s = %.2Lf errors (%.2Lf s), P off by %.3Lf s = %.2Lf errors (%.3Lf s), chi2nu %.3Lf\n",
              (r.t0 - kT0) * 86400, pullT0, r.t0Error * 86400, (r.period - kPeriod) * 86400, pullP,
              r.periodError * 86400, r.chi2nu);
  EXPECT_LT(std::fabs(pullT0), 3);
  EXPECT_LT(std::fabs(pullP), 3);
  EXPECT_EQ(r.degreesOfFreedom, 13);

  // The same fit made on the offsets alone in seconds against the epochs (numbers of tens, no BJD
  // to lose digits to), by the textbook sums: its residuals are the O-C, its line the deviation of
  // the refitted ephemeris from the truth.
  long double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const long double w = 1 / (sigmas[i] * sigmas[i]);
    s += w, sx += w * epochs[i], sy += w * offsets[i], sxx += w * epochs[i] * epochs[i];
    sxy += w * epochs[i] * offsets[i];
  }
  const long double d = s * sxx - sx * sx;
  const long double a = (sxx * sy - sx * sxy) / d, b = (s * sxy - sx * sy) / d;
  EXPECT_TRUE(Near((r.t0 - kT0) * 86400, a, 1e-6L));
  EXPECT_TRUE(Near((r.period - kPeriod) * 86400, b, 1e-7L));
  EXPECT_TRUE(NearRelative(r.t0Error * 86400, std::sqrt(sxx / d), 1e-12L));
  EXPECT_TRUE(NearRelative(r.periodError * 86400, std::sqrt(s / d), 1e-12L));
  long double chi2 = 0;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const long double oc = offsets[i] - (a + b * epochs[i]);
    EXPECT_TRUE(Near(r.ocSeconds[i], oc, 1e-6L)) << "epoch " << epochs[i];
    chi2 += oc * oc / (sigmas[i] * sigmas[i]);
  }
  EXPECT_TRUE(NearRelative(r.chi2, chi2, 1e-9L));
}

// An eclipsing binary (P = 0.61234 d, eclipses 0.06 d long, secondaries at phase 0.43) on three
// nights of 9 h at 1-minute cadence in BTJD, one file each. Worked out from the ephemeris: night 1
// holds primary 0 whole and the start of secondary 0 (the night ends before its mid-time); night 2
// the end of primary 3 (it starts after the mid-time) and secondary 3 whole; night 3 primary 11
// and secondary 11 with their middles covered. The four usable epochs, with timing offsets of a
// few seconds, give back the ephemeris, and the timing table holds both kinds with the refit's
// O-C and the times as BJD.
TEST(TimingSector, EclipsingBinaryNightsGivePrimariesAndSecondaries) {
  const long double t0 = 2600.7L, period = 0.61234L, phase = 0.43L;
  std::vector<long double> times;
  for (const long double night : {2607.35L, 2600.55L, 2602.60L})
    for (int i = 0; i <= 540; ++i) times.push_back(night + i / 1440.0L);
  EpochWindowOptions o;
  o.t0 = t0;
  o.period = period;
  o.duration = 0.06L;
  o.secondaries = true;
  o.secondaryPhase = phase;
  const std::vector<EpochWindow> windows = EnumerateEpochWindows(times, o);
  struct Expected {
    long long epoch;
    EpochKind kind;
    EpochVerdict verdict;
  };
  const EpochKind P = EpochKind::kPrimary, S = EpochKind::kSecondary;
  const std::vector<Expected> expected = {
      {0, P, EpochVerdict::kUsable}, {0, S, EpochVerdict::kEventAtEdge}, {3, P, EpochVerdict::kEventAtEdge},
      {3, S, EpochVerdict::kUsable}, {11, P, EpochVerdict::kUsable},     {11, S, EpochVerdict::kUsable}};
  ASSERT_EQ(windows.size(), expected.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    EXPECT_EQ(windows[i].epoch, expected[i].epoch) << i;
    EXPECT_EQ(windows[i].kind, expected[i].kind) << i;
    EXPECT_EQ(windows[i].verdict, expected[i].verdict) << i;
  }

  const long double offsets[] = {12, -8, 5, -9};  // seconds, for the usable epochs in order
  std::vector<TimingRow> rows;
  std::vector<TimingTableRow> table;
  for (const EpochWindow& w : windows) {
    if (w.verdict != EpochVerdict::kUsable) continue;
    TimingRow row;
    row.epoch = w.epoch;
    row.kind = w.kind;
    row.t0 = w.expectedMid + offsets[rows.size()] / 86400;
    row.sigma = 15.0L / 86400;
    rows.push_back(row);
    TimingTableRow t;
    t.epoch = w.epoch;
    t.kind = w.kind;
    t.t0 = row.t0;
    t.spread = row.sigma;
    t.p16 = row.t0 - row.sigma;
    t.p84 = row.t0 + row.sigma;
    t.points = w.points;
    t.completedFits = 100;
    t.chi2nu = 1;
    t.beta = 1;
    t.method = "mc";
    table.push_back(t);
  }
  const EphemerisRefit r = RefitEphemeris(rows, phase, TimingUnit::kDays);
  ASSERT_EQ(r.status, RefitStatus::kFitted);
  EXPECT_EQ(r.cycles[1], 3 + phase);
  EXPECT_LT(std::fabs(r.period - period), 3 * r.periodError);
  EXPECT_LT(std::fabs(r.t0 - t0), 3 * r.t0Error);
  for (std::size_t i = 0; i < table.size(); ++i) table[i].ocSeconds = r.ocSeconds[i];

  TimingTableTimes btjd;
  btjd.system = "BTJD";
  btjd.hasAbsolute = true;
  btjd.absoluteOffset = 2457000;
  btjd.absoluteSystem = "BJD";
  const std::string bytes = TimingTableBytes(table, btjd);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], kTimingTableHeader);
  int secondaries = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t comma; (comma = lines[i].find(',', at)) != std::string::npos; at = comma + 1)
      fields.push_back(lines[i].substr(at, comma - at));
    fields.push_back(lines[i].substr(at));
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(fields[0], std::to_string(rows[i - 1].epoch));
    EXPECT_EQ(fields[1], EpochKindName(rows[i - 1].kind));
    secondaries += fields[1] == "secondary";
    long double value = 0;
    ASSERT_EQ(ParseReal(fields[2], value), 0);
    EXPECT_EQ(value, rows[i - 1].t0);
    ASSERT_EQ(ParseReal(fields[7], value), 0);
    EXPECT_EQ(value, rows[i - 1].t0 + 2457000);
    ASSERT_EQ(ParseReal(fields[9], value), 0);
    EXPECT_EQ(value, r.ocSeconds[i - 1]);
  }
  EXPECT_EQ(secondaries, 2);
}
