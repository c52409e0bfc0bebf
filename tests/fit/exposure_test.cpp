// The model averaged over finite exposures: the sub-sample times against the exact mean of a linear
// and of a quadratic trend, the mean against a brute-force one of many sub-samples, the default
// sub-sample count, and the derivatives of the averaged model.
#include <gtest/gtest.h>

#include <cmath>

#include "eclipse_model.h"
#include "exposure.h"
#include "model_options.h"

namespace {

ModelOptions Exposure(long double length, int count, long double u1 = 0, long double u2 = 0) {
  ModelOptions options;
  options.exposure = length;
  options.supersample = count;
  options.u1 = u1;
  options.u2 = u2;
  return options;
}

TEST(ExposedModel, AveragesATrendExactly) {
  // Far from the eclipse the model is Fs + Fp + m dt + a dt^2. Over an exposure E centred at dt the
  // mean of the linear part is m dt; the midpoint rule of K parts averages dt^2 to
  // dt^2 + E^2 (1 - 1/K^2) / 12.
  const ParameterVector linear = MakeParameterVector(0, 1, 5, 0.1L, 10, 1, 0.75L, 0);
  const ParameterVector quadratic = MakeParameterVector(0, 1, 5, 0.1L, 10, 1, 0, 2);
  for (int count : {1, 3, 7, 101}) {
    for (long double dt : {-3.0L, -0.2L, 0.0L, 1.5L}) {
      const long double e = 0.3L;
      const ModelOptions options = Exposure(e, count);
      EXPECT_NEAR(OptionsModelFlux(options, linear, dt), 11 + 0.75L * dt, 1e-15L) << count;
      const long double k2 = static_cast<long double>(count) * count;
      EXPECT_NEAR(OptionsModelFlux(options, quadratic, dt), 11 + 2 * (dt * dt + e * e * (1 - 1 / k2) / 12),
                  1e-15L) << count;
    }
  }
}

TEST(ExposedModel, AgreesWithABruteForceMeanOverTheExposure) {
  // Through an ingress, the flat bottom and an egress, uniform and limb-darkened: the mean of 20001
  // equally spaced evaluations of the instantaneous model.
  const ParameterVector q = MakeParameterVector(0, 10, 0.3L, 0.3L, 10, 1, 0.2L, 0);
  for (const auto& law : {std::array<long double, 2>{0, 0}, std::array<long double, 2>{0.4L, 0.25L}}) {
    const ModelOptions options = Exposure(0.02L, 401, law[0], law[1]);
    for (long double t = -0.16L; t <= 0.16L; t += 0.0125L) {
      const int n = 20001;
      long double sum = 0;
      for (int j = 0; j < n; ++j) {
        const long double at = t - 0.01L + 0.02L * (j + 0.5L) / n;
        sum += InstantModelFlux(options, q, at);
      }
      // The midpoint rules differ by the kinks at the contacts, each of order (E/K)^2.
      EXPECT_NEAR(OptionsModelFlux(options, q, t), sum / n, 2e-7L) << static_cast<double>(t);
    }
  }
}

TEST(ExposedModel, OneSubsampleIsTheInstantaneousModel) {
  const ParameterVector q = MakeParameterVector(0, 10, 0.3L, 0.3L, 10, 1, 0.2L, 0.1L);
  for (long double t = -0.2L; t <= 0.2L; t += 0.01L)
    EXPECT_EQ(OptionsModelFlux(Exposure(0.05L, 1), q, t), ModelFlux(q, t));
}

TEST(ExposedModel, DefaultCountKeepsTheErrorAtAContactBelowATenThousandthOfTheDepth) {
  // v = 10, p = 0.3, Rp = 0.3: contacts at distances 1.3 and 0.7, so the ingress lasts
  // (sqrt(1.3^2 - 0.09) - sqrt(0.7^2 - 0.09)) / 10 h.
  const ParameterVector q = MakeParameterVector(0, 10, 0.3L, 0.3L, 10, 1, 0, 0);
  const long double ingress = (std::sqrt(1.69L - 0.09L) - std::sqrt(0.49L - 0.09L)) / 10;
  EXPECT_NEAR(IngressDuration(q), ingress, 1e-18L);
  // Grazing: from the first contact to mid-eclipse.
  EXPECT_NEAR(IngressDuration(MakeParameterVector(0, 10, 0.9L, 0.3L, 10, 1, 0, 0)),
              std::sqrt(1.69L - 0.81L) / 10, 1e-18L);
  EXPECT_TRUE(std::isnan(IngressDuration(MakeParameterVector(0, 10, 2, 0.3L, 10, 1, 0, 0))));
  EXPECT_TRUE(std::isnan(IngressDuration(MakeParameterVector(0, 0, 0.3L, 0.3L, 10, 1, 0, 0))));
  // E / (8e-4 ingress) = 625 for E = ingress / 2: K = 25 exactly; just above: 27; small: 3; huge:
  // capped.
  EXPECT_EQ(DefaultSupersample(ingress / 2, ingress), 25);
  EXPECT_EQ(DefaultSupersample(ingress / 2 * 1.01L, ingress), 27);
  EXPECT_EQ(DefaultSupersample(ingress / 1000, ingress), 3);
  EXPECT_EQ(DefaultSupersample(ingress * 100, ingress), kMaxDefaultSupersample);
  EXPECT_EQ(DefaultSupersample(1, NAN), 3);
}

TEST(ExposedModel, DerivativesAreForwardDifferencesOfTheAveragedModel) {
  const ParameterVector q = MakeParameterVector(0, 10, 0.3L, 0.3L, 10, 1, 0.2L, 0.1L);
  for (const ModelOptions& options : {Exposure(0.02L, 11), Exposure(0, 1, 0.4L, 0.25L), Exposure(0.02L, 5, 0.4L, 0.25L)}) {
    for (long double t : {-0.1L, -0.07L, 0.0L, 0.065L}) {
      ModelPoint point;
      EvaluateOptionsPoint(options, q, t, point);
      EXPECT_EQ(point.value, OptionsModelFlux(options, q, t));
      for (int index = 1; index <= kParameterCount; ++index) {
        long double derivative = 0;
        OptionsDerivativeColumn(options, q, &t, &point, 1, index, &derivative);
        // A central difference with a larger step as the independent estimate.
        ParameterVector up = q, down = q;
        up[index] += 1e-6L;
        down[index] -= 1e-6L;
        const long double central =
            (OptionsModelFlux(options, up, t) - OptionsModelFlux(options, down, t)) / 2e-6L;
        EXPECT_NEAR(derivative, central, 1e-5L * (1 + std::fabs(central))) << index;
      }
    }
  }
}

}  // namespace
