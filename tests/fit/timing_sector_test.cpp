// A synthetic TESS-like sector: 27 days at 2-minute cadence from BJD 2459500, two orbits with a
// downlink gap of a day between them (handed over as two files, out of order and shuffled), and
// a planet of P = 1.7 d whose 16 transits in the span lose one to the gap, leaving 15. The
// injected mid-times differ from the linear ephemeris by offsets of tens of seconds drawn from a
// fixed-seed generator, each with its own sigma. The epochs must be exactly the 15, all usable;
// the refit must hold the true T0 and P within 3 of their errors, and its O-C must be those of
// the textbook fit of the offsets alone (small numbers, no BJD).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "ephemeris_refit.h"
#include "epoch_windows.h"
#include "long_double_assertions.h"
#include "noise_statistics.h"
#include "noise_test_support.h"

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
    EXPECT_EQ(w.kind, EventKind::kPrimary);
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
  const EphemerisRefit r = RefitEphemeris(rows, 0.5L, TimeUnit::kDays);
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
