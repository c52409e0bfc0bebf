// The map between the model's (v, p) and the durations (tE, tD): the durations are the campaign's
// (written out here from their definition), both directions undo each other, the log Jacobian
// equals the log of a determinant of central differences of the whole 8-parameter map computed here
// by Gaussian elimination, and every point without a non-grazing event is -infinity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "eclipse_model.h"
#include "eclipse_reparametrisation.h"
#include "long_double_assertions.h"

namespace {

constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

struct Geometry {
  long double t0, v, p, rp;
};

// From a grazing-free Jupiter-like transit seen from behind to a nearly grazing and a central one.
const Geometry kGeometries[] = {
    {2.5L, 8.0L, 0.3L, 0.1L},   {-1.25L, 311.8L, 0.0125L, 0.02L}, {0.75L, 3.0L, 0.85L, 0.149L},
    {10.0L, 0.5L, 0.6L, 0.3L},  {0.0L, 20.0L, 1e-4L, 0.5L},       {4.0L, 1.5L, 0.05L, 0.9L},
};

ParameterVector Model(const Geometry& g) { return MakeParameterVector(g.t0, g.v, g.p, g.rp, 10, 1, 0.01L, -0.002L); }

// ln |det a| by Gaussian elimination with partial pivoting.
long double LogAbsDeterminant(std::vector<std::vector<long double>> a) {
  const std::size_t n = a.size();
  long double sum = 0;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    std::swap(a[c], a[pivot]);
    sum += std::log(std::fabs(a[c][c]));
    for (std::size_t r = c + 1; r < n; ++r) {
      const long double f = a[r][c] / a[c][c];
      for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
    }
  }
  return sum;
}

}  // namespace

TEST(EclipseReparametrisation, DurationsAreTheCampaignsAndTheRoundTripsHold) {
  for (const Geometry& g : kGeometries) {
    SCOPED_TRACE(g.p);
    const ParameterVector model = Model(g);
    ParameterVector sampling;
    ASSERT_TRUE(SamplingFromModel(model, sampling));
    // tE from first to last contact, tD from second to third, as the campaign reports them.
    EXPECT_TRUE(NearRelative(sampling[kTE], std::sqrt((g.rp + 1) * (g.rp + 1) - g.p * g.p) * (2 / g.v), 1e-18L));
    EXPECT_TRUE(NearRelative(sampling[kTD], std::sqrt((1 - g.rp) * (1 - g.rp) - g.p * g.p) * (2 / g.v), 1e-18L));
    for (int i : {kT0, kRp, kFs, kFp, kM, kA}) EXPECT_EQ(sampling[i], model[i]) << i;
    // The model at the durations' contact times: the body touches the disk from outside at t0 ± tE/2
    // and from inside at t0 ± tD/2.
    const long double outer = std::hypot(static_cast<double>(g.p), static_cast<double>(sampling[kTE] / 2 * g.v));
    EXPECT_NEAR(outer, static_cast<double>(1 + g.rp), 1e-12);

    ParameterVector back;
    const long double logJacobian = ModelFromSampling(sampling, back);
    ASSERT_TRUE(std::isfinite(logJacobian));
    EXPECT_TRUE(NearRelative(back[kV], g.v, 1e-15L));
    // p from p^2 = (1 - Rp)^2 - 4 Rp tD^2 / D loses digits as p^2 cancels: allow that loss.
    EXPECT_TRUE(Near(back[kP], g.p, 1e-15L / g.p));
    for (int i : {kT0, kRp, kFs, kFp, kM, kA}) EXPECT_EQ(back[i], model[i]) << i;

    // And from the sampling side: the model of a sampling vector gives the same durations back.
    ParameterVector again;
    ASSERT_TRUE(SamplingFromModel(back, again));
    EXPECT_TRUE(NearRelative(again[kTE], sampling[kTE], 1e-16L));
    EXPECT_TRUE(NearRelative(again[kTD], sampling[kTD], 1e-16L));
  }
}

TEST(EclipseReparametrisation, NegativeSpeedAndImpactParameterMapToTheSameDurations) {
  ParameterVector plus, minus;
  ASSERT_TRUE(SamplingFromModel(MakeParameterVector(1, 4, 0.2L, 0.1L, 1, 1, 0, 0), plus));
  ASSERT_TRUE(SamplingFromModel(MakeParameterVector(1, -4, -0.2L, 0.1L, 1, 1, 0, 0), minus));
  EXPECT_EQ(plus[kTE], minus[kTE]);
  EXPECT_EQ(plus[kTD], minus[kTD]);
}

TEST(EclipseReparametrisation, LogJacobianIsTheLogOfAFiniteDifferenceDeterminant) {
  for (const Geometry& g : kGeometries) {
    SCOPED_TRACE(g.p);
    ParameterVector sampling;
    ASSERT_TRUE(SamplingFromModel(Model(g), sampling));
    ParameterVector centre;
    const long double logJacobian = ModelFromSampling(sampling, centre);
    // d model_i / d sampling_j by central differences over all eight parameters (the test does not
    // assume which ones map to themselves). p = sqrt(p^2) with p^2 a difference of terms near 1, so
    // a step moves p^2 by about the step itself: the steps are 1e-5 p^2 of each entry (absolute for
    // entries 0), which keeps the relative change of p^2, whose square is the central difference's
    // error, at 1e-5; for p = 1e-4 the steps are then 1e-13 relative, and rounding leaves about 1e-7
    // of the log determinant.
    std::vector<std::vector<long double>> j(8, std::vector<long double>(8));
    for (int c = 1; c <= kParameterCount; ++c) {
      const long double h = 1e-5L * g.p * g.p * (sampling[c] != 0 ? std::fabs(sampling[c]) : 1);
      ParameterVector up = sampling, down = sampling, mUp, mDown;
      up[c] += h;
      down[c] -= h;
      ASSERT_TRUE(std::isfinite(ModelFromSampling(up, mUp)));
      ASSERT_TRUE(std::isfinite(ModelFromSampling(down, mDown)));
      for (int r = 1; r <= kParameterCount; ++r) j[r - 1][c - 1] = (mUp[r] - mDown[r]) / (2 * h);
    }
    EXPECT_TRUE(Near(logJacobian, LogAbsDeterminant(j), g.p < 1e-3L ? 1e-6L : 1e-8L));
  }
}

TEST(EclipseReparametrisation, NoNonGrazingEventIsMinusInfinity) {
  ParameterVector good;
  ASSERT_TRUE(SamplingFromModel(MakeParameterVector(0, 8, 0.3L, 0.1L, 1, 1, 0, 0), good));
  struct Case {
    const char* what;
    int index;
    long double value;
  };
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const Case cases[] = {
      {"Rp 0", kRp, 0},          {"Rp negative", kRp, -0.1L},   {"Rp 1", kRp, 1},
      {"Rp above 1", kRp, 1.5L}, {"tD 0 (grazing)", kTD, 0},     {"tD negative", kTD, -0.01L},
      {"tE = tD", kTE, good[kTD]}, {"tE < tD", kTE, good[kTD] / 2},
      // p^2 = (1 - Rp)^2 - 4 Rp tD^2 / (tE^2 - tD^2) < 0: the inner duration too long for any p.
      {"tD too long for tE", kTD, good[kTE] * 0.99L}, {"t0 NaN", kT0, nan}, {"Fs infinite", kFs, kInfinity},
  };
  for (const Case& c : cases) {
    ParameterVector s = good, model;
    s[c.index] = c.value;
    EXPECT_EQ(ModelFromSampling(s, model), -kInfinity) << c.what;
  }
  // The boundary p^2 = 0 exactly, every value exact in binary: Rp = 0.25, v = 4, p = 0 give
  // tE = 2 (1.25) / 4 = 0.625, tD = 2 (0.75) / 4 = 0.375, D = 0.25 and p^2 = 0.5625 - 0.5625.
  ParameterVector central = good, model;
  central[kRp] = 0.25L;
  central[kTE] = 0.625L;
  central[kTD] = 0.375L;
  EXPECT_EQ(ModelFromSampling(central, model), -kInfinity) << "p = 0 exactly is left out";
  central[kTD] = 0.375L - 0x1p-20L;
  EXPECT_TRUE(std::isfinite(ModelFromSampling(central, model)));
  EXPECT_TRUE(NearRelative(model[kV], 4, 1e-5L));

  // The other way: no non-grazing event.
  ParameterVector untouched = good;
  EXPECT_FALSE(SamplingFromModel(MakeParameterVector(0, 8, 0.95L, 0.1L, 1, 1, 0, 0), untouched));  // grazing
  EXPECT_FALSE(SamplingFromModel(MakeParameterVector(0, 8, 0.0L, 1.5L, 1, 1, 0, 0), untouched));   // Rp > 1
  EXPECT_FALSE(SamplingFromModel(MakeParameterVector(0, 0, 0.3L, 0.1L, 1, 1, 0, 0), untouched));   // v = 0
  EXPECT_EQ(untouched[kTE], good[kTE]) << "a refused vector leaves the output alone";
}
