// The weighted ephemeris refit against the textbook closed form of weighted least squares in the
// raw sums (written out here), a case solved by hand, and a BJD series whose sub-second O-C the
// textbook form loses in double while the refit keeps it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "ephemeris_refit.h"
#include "long_double_assertions.h"
#include "noise_statistics.h"
#include "noise_test_support.h"

namespace {

// Weighted least squares t = T0 + P n in the raw sums S = sum w, Sx = sum w n, Sy = sum w t,
// Sxx = sum w n^2, Sxy = sum w n t, D = S Sxx - Sx^2 (as textbooks write it; no centring).
template <typename Real>
struct Textbook {
  Real t0, period, varT0, varP, cov, chi2;
  std::vector<Real> oc;  // in the time unit
};
template <typename Real>
Textbook<Real> TextbookFit(const std::vector<Real>& n, const std::vector<Real>& t, const std::vector<Real>& sigma) {
  Real s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < n.size(); ++i) {
    const Real w = 1 / (sigma[i] * sigma[i]);
    s += w;
    sx += w * n[i];
    sy += w * t[i];
    sxx += w * n[i] * n[i];
    sxy += w * n[i] * t[i];
  }
  const Real d = s * sxx - sx * sx;
  Textbook<Real> f;
  f.t0 = (sxx * sy - sx * sxy) / d;
  f.period = (s * sxy - sx * sy) / d;
  f.varT0 = sxx / d;
  f.varP = s / d;
  f.cov = -sx / d;
  f.chi2 = 0;
  for (std::size_t i = 0; i < n.size(); ++i) {
    f.oc.push_back(t[i] - (f.t0 + f.period * n[i]));
    f.chi2 += f.oc.back() * f.oc.back() / (sigma[i] * sigma[i]);
  }
  return f;
}

TimingRow Row(long long epoch, long double t0, long double sigma, EpochKind kind = EpochKind::kPrimary) {
  TimingRow r;
  r.epoch = epoch;
  r.kind = kind;
  r.t0 = t0;
  r.sigma = sigma;
  return r;
}

}  // namespace

// Epochs 0, 1, 2 at times 0, 1, 3 days, sigma 1 day: S = 3, Sx = 3, Sxx = 5, Sy = 4, Sxy = 7,
// D = 6, so T0 = (5*4 - 3*7)/6 = -1/6, P = (3*7 - 3*4)/6 = 3/2, Var T0 = 5/6, Var P = 1/2,
// Cov = -1/2; residuals 1/6, -1/3, 1/6 days (14400, -28800, 14400 s), chi2 = 1/6 on 1 degree of
// freedom. The same case in hours, minutes and seconds gives the same O-C in seconds.
TEST(EphemerisRefit, CaseSolvedByHandInEveryUnit) {
  struct Case {
    TimingUnit unit;
    long double perDay;
  };
  for (const Case c : {Case{TimingUnit::kDays, 1}, Case{TimingUnit::kHours, 24}, Case{TimingUnit::kMinutes, 1440},
                       Case{TimingUnit::kSeconds, 86400}}) {
    const long double k = c.perDay;
    const EphemerisRefit r = RefitEphemeris({Row(0, 0, k), Row(1, k, k), Row(2, 3 * k, k)}, 0.5L, c.unit);
    ASSERT_EQ(r.status, RefitStatus::kFitted);
    const long double eps = 1e-17L;
    EXPECT_TRUE(Near(r.t0, -k / 6, eps * k));
    EXPECT_TRUE(Near(r.period, 1.5L * k, eps * k));
    EXPECT_TRUE(Near(r.t0Error, std::sqrt(5.0L / 6) * k, eps * k));
    EXPECT_TRUE(Near(r.periodError, std::sqrt(0.5L) * k, eps * k));
    EXPECT_TRUE(Near(r.covariance, -0.5L * k * k, eps * k * k));
    EXPECT_TRUE(Near(r.pivotCycle, 1, eps));
    EXPECT_TRUE(Near(r.pivotTime, 4 * k / 3, eps * k));
    EXPECT_TRUE(Near(r.pivotTimeError, k / std::sqrt(3.0L), eps * k));
    EXPECT_EQ(r.degreesOfFreedom, 1);
    EXPECT_TRUE(Near(r.chi2, 1.0L / 6, 1e-17L));
    EXPECT_TRUE(Near(r.chi2nu, 1.0L / 6, 1e-17L));
    ASSERT_EQ(r.ocSeconds.size(), 3u);
    EXPECT_TRUE(Near(r.ocSeconds[0], 14400, 1e-12L));
    EXPECT_TRUE(Near(r.ocSeconds[1], -28800, 1e-12L));
    EXPECT_TRUE(Near(r.ocSeconds[2], 14400, 1e-12L));
  }
}

// Cases in small exact numbers (times, sigmas of 1/2, 1, 2, 4, negative epochs, secondaries at
// phase 1/2 and 1/4, rows out of order, a repeated epoch) against the textbook form, which is
// exact enough there.
TEST(EphemerisRefit, AgreesWithTextbookWeightedLeastSquares) {
  const EpochKind s = EpochKind::kSecondary;
  struct Case {
    std::vector<TimingRow> rows;
    long double phase;
  };
  const std::vector<Case> cases = {
      {{Row(0, 0, 1), Row(1, 2, 1), Row(2, 3, 1), Row(3, 7, 1)}, 0.5L},
      {{Row(-4, -10, 0.5L), Row(-1, -2, 2), Row(3, 9, 1), Row(5, 14, 4), Row(6, 16, 0.5L)}, 0.5L},
      {{Row(7, 21, 1), Row(2, 6.5L, 2), Row(2, 5.5L, 2), Row(-3, -9, 1)}, 0.5L},
      {{Row(0, 0, 1), Row(0, 1.5L, 2, s), Row(1, 3, 1), Row(1, 4.25L, 0.5L, s), Row(3, 9.5L, 1)}, 0.5L},
      {{Row(10, 30, 1), Row(10, 30.75L, 1, s), Row(12, 36.5L, 2, s), Row(13, 39, 1)}, 0.25L},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    std::vector<long double> n, t, sigma;
    for (const TimingRow& row : cases[c].rows) {
      n.push_back(row.epoch + (row.kind == s ? cases[c].phase : 0));
      t.push_back(row.t0);
      sigma.push_back(row.sigma);
    }
    const Textbook<long double> f = TextbookFit(n, t, sigma);
    const EphemerisRefit r = RefitEphemeris(cases[c].rows, cases[c].phase, TimingUnit::kDays);
    ASSERT_EQ(r.status, RefitStatus::kFitted) << "case " << c;
    const long double eps = 1e-15L;
    EXPECT_TRUE(Near(r.t0, f.t0, eps)) << "case " << c;
    EXPECT_TRUE(Near(r.period, f.period, eps)) << "case " << c;
    EXPECT_TRUE(Near(r.t0Error * r.t0Error, f.varT0, eps)) << "case " << c;
    EXPECT_TRUE(Near(r.periodError * r.periodError, f.varP, eps)) << "case " << c;
    EXPECT_TRUE(Near(r.covariance, f.cov, eps)) << "case " << c;
    EXPECT_TRUE(Near(r.chi2, f.chi2, eps)) << "case " << c;
    EXPECT_EQ(r.degreesOfFreedom, static_cast<int>(n.size()) - 2);
    EXPECT_TRUE(Near(r.chi2nu, f.chi2 / (n.size() - 2), eps)) << "case " << c;
    for (std::size_t i = 0; i < n.size(); ++i) {
      EXPECT_EQ(r.cycles[i], n[i]);
      EXPECT_TRUE(Near(r.ocSeconds[i], f.oc[i] * 86400, 1e-10L)) << "case " << c << " row " << i;
    }
  }
}

TEST(EphemerisRefit, UndeterminedAndRefusedRows) {
  const long double nan = std::nanl("");
  struct Case {
    std::vector<TimingRow> rows;
    long double phase;
    RefitStatus status;
    std::size_t refusedRow;
  };
  const std::vector<Case> cases = {
      {{}, 0.5L, RefitStatus::kUndetermined, 0},
      {{Row(3, 7, 1)}, 0.5L, RefitStatus::kUndetermined, 0},
      {{Row(3, 7, 1), Row(3, 7.5L, 3)}, 0.5L, RefitStatus::kUndetermined, 0},
      {{Row(3, 7, 1), Row(4, 9, 1), Row(5, nan, 1)}, 0.5L, RefitStatus::kRefusedRow, 2},
      {{Row(3, 7, 1), Row(4, 9, 0), Row(5, 11, 1)}, 0.5L, RefitStatus::kRefusedRow, 1},
      {{Row(3, 7, -1), Row(4, 9, 1)}, 0.5L, RefitStatus::kRefusedRow, 0},
      {{Row(3, 7, 1), Row(4, 9, nan)}, 0.5L, RefitStatus::kRefusedRow, 1},
      {{Row(3, 7, 1), Row(4, 9, 1, EpochKind::kSecondary)}, 1, RefitStatus::kRefusedRow, 0},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const EphemerisRefit r = RefitEphemeris(cases[c].rows, cases[c].phase, TimingUnit::kDays);
    EXPECT_EQ(r.status, cases[c].status) << "case " << c;
    EXPECT_EQ(r.refusedRow, cases[c].refusedRow) << "case " << c;
    EXPECT_TRUE(std::isnan(r.t0) && std::isnan(r.period) && std::isnan(r.t0Error) && std::isnan(r.chi2nu))
        << "case " << c;
    EXPECT_TRUE(r.ocSeconds.empty()) << "case " << c;
  }
  // Two rows fix the line: O-C zero, errors defined, no degrees of freedom for chi2nu.
  const EphemerisRefit two = RefitEphemeris({Row(1, 3, 1), Row(3, 8, 1)}, 0.5L, TimingUnit::kDays);
  ASSERT_EQ(two.status, RefitStatus::kFitted);
  EXPECT_TRUE(Near(two.period, 2.5L, 1e-18L));
  EXPECT_TRUE(Near(two.t0, 0.5L, 1e-18L));
  EXPECT_TRUE(Near(two.periodError, std::sqrt(0.5L), 1e-18L));
  EXPECT_EQ(two.degreesOfFreedom, 0);
  EXPECT_TRUE(std::isnan(two.chi2nu));
  EXPECT_TRUE(Near(two.ocSeconds[0], 0, 1e-9L) && Near(two.ocSeconds[1], 0, 1e-9L));
}

// Twenty-one epochs 4990..5010 of an ephemeris from BJD 2454000 (times near BJD 2459457), with
// O-C d(k) = a (k^2 - 770/21) for k = E - 5000: sum d = 0 and sum k d = 0 by construction, so
// with equal sigmas the best line is the ephemeris itself and the O-C are exactly d (-0.29 to
// +0.51 s). The textbook form in double is off by seconds, in long double by milliseconds; the
// centred refit in long double keeps the O-C to a microsecond.
TEST(EphemerisRefit, BjdSeriesKeepsSubSecondOminusCWhereDoubleLosesIt) {
  const long double t0 = 2454000.123456789L, period = 1.0913427L, a = 0.008L, day = 86400;
  std::vector<TimingRow> rows;
  std::vector<long double> injected;
  for (int k = -10; k <= 10; ++k) {
    const long double d = a * (k * k - 770.0L / 21);
    injected.push_back(d);
    rows.push_back(Row(5000 + k, t0 + (5000 + k) * period + d / day, 0.5L / day));
  }
  const EphemerisRefit r = RefitEphemeris(rows, 0.5L, TimingUnit::kDays);
  ASSERT_EQ(r.status, RefitStatus::kFitted);

  std::vector<double> nD, tD, sD;
  std::vector<long double> nL, tL, sL;
  for (const TimingRow& row : rows) {
    nD.push_back(static_cast<double>(row.epoch));
    tD.push_back(static_cast<double>(row.t0));
    sD.push_back(static_cast<double>(row.sigma));
    nL.push_back(row.epoch);
    tL.push_back(row.t0);
    sL.push_back(row.sigma);
  }
  const Textbook<double> fD = TextbookFit(nD, tD, sD);
  const Textbook<long double> fL = TextbookFit(nL, tL, sL);
  long double worstOurs = 0, worstDouble = 0, worstLong = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    worstOurs = std::fmax(worstOurs, std::fabs(r.ocSeconds[i] - injected[i]));
    worstDouble = std::fmax(worstDouble, std::fabs(fD.oc[i] * 86400.0 - static_cast<double>(injected[i])));
    worstLong = std::fmax(worstLong, std::fabs(fL.oc[i] * day - injected[i]));
  }
  std::printf("largest O-C error: centred long double %.3Lg s, textbook double %.3Lg s, textbook long double %.3Lg s\n",
              worstOurs, worstDouble, worstLong);
  EXPECT_LT(worstOurs, 1e-6L);
  EXPECT_GT(worstDouble, 1.0);   // the same sums in double lose the sub-second O-C
  EXPECT_LT(worstLong, 0.1L);    // in long double they keep it, if only to milliseconds
  // The times carry their rounding to long double (2^-42 d): P to 1e-13 d, T0 extrapolated over
  // 5000 epochs to 1e-9 d.
  EXPECT_TRUE(Near(r.period, period, 1e-13L));
  EXPECT_TRUE(Near(r.t0, t0, 1e-9L));
  long double chi2 = 0;
  for (const long double d : injected) chi2 += (d / 0.5L) * (d / 0.5L);
  EXPECT_TRUE(NearRelative(r.chi2, chi2, 1e-6L));
}

// The formal errors and covariance hold the truth as often as they should: 4000 series of 15
// epochs (100..114 of an ephemeris from BJD 2459300, so T0 and P are strongly correlated), mid-times
// drawn about the ephemeris with sigmas of 20 to 60 s. |T0 - truth| < 1 error and |P - truth| < 1
// error in 68.3 % of the series (binomial 3-sigma band +-2.2 %), the mean chi2nu 1 (its spread
// sqrt(2/13)/sqrt(4000) = 0.006), and the sample covariance of the two deviations the formula's
// (relative spread of a sample covariance of 4000 pairs at correlation -0.999: about 2 %).
TEST(EphemerisRefit, ErrorsHoldTheTruthAsOftenAsTheyShould) {
  const long double t0 = 2459300.4321L, period = 2.2198765L, day = 86400;
  NormalDeviates deviates(MersenneUniform(99));
  const UniformSource uniform = MersenneUniform(100);
  const int series = 4000;
  int insideT0 = 0, insideP = 0;
  long double sumChi2nu = 0, sumProduct = 0, sumCovariance = 0, correlation = 0;
  for (int s = 0; s < series; ++s) {
    std::vector<TimingRow> rows;
    for (int e = 100; e <= 114; ++e) {
      const long double sigma = (20 + 40 * uniform()) / day;
      rows.push_back(Row(e, t0 + e * period + sigma * deviates.Next(), sigma));
    }
    const EphemerisRefit r = RefitEphemeris(rows, 0.5L, TimingUnit::kDays);
    ASSERT_EQ(r.status, RefitStatus::kFitted);
    insideT0 += std::fabs(r.t0 - t0) < r.t0Error;
    insideP += std::fabs(r.period - period) < r.periodError;
    sumChi2nu += r.chi2nu;
    sumProduct += (r.t0 - t0) * (r.period - period);
    sumCovariance += r.covariance;
    correlation += r.covariance / (r.t0Error * r.periodError) / series;
  }
  const long double fractionT0 = static_cast<long double>(insideT0) / series;
  const long double fractionP = static_cast<long double>(insideP) / series;
  std::printf("within 1 error: T0 %.1Lf %%, P %.1Lf %%; mean chi2nu %.4Lf; sample / formula covariance %.4Lf "
              "(correlation %.3Lf)\n",
              100 * fractionT0, 100 * fractionP, sumChi2nu / series, sumProduct / sumCovariance, correlation);
  EXPECT_TRUE(Near(fractionT0, 0.6827L, 0.022L));
  EXPECT_TRUE(Near(fractionP, 0.6827L, 0.022L));
  EXPECT_TRUE(Near(sumChi2nu / series, 1, 0.02L));
  EXPECT_TRUE(Near(sumProduct / sumCovariance, 1, 0.1L));
  EXPECT_LT(correlation, -0.9L);  // the premise: T0 far from the data's epochs
}
