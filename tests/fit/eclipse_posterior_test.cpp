// The light curve's posterior against a direct computation: the model of the model's parameters at
// every point (ModelFlux, or OptionsModelFlux with limb darkening or exposures), the residuals'
// dense Gaussian log density with the covariance built element by element and factorised here
// (C library exp and log), and the durations written out from their definition. Also the layout of
// the sampled vector, the flat prior's Jacobian, the noise priors' bounds and a prior on v.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "eclipse_model.h"
#include "eclipse_posterior.h"
#include "long_double_assertions.h"
#include "model_options.h"

namespace {

using Dense = std::vector<std::vector<long double>>;
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

// ln N(r; 0, c) by a Cholesky decomposition c = L L^T.
long double DenseLogDensity(Dense c, const std::vector<long double>& r) {
  const std::size_t n = r.size();
  long double quadratic = 0, logDeterminant = 0;
  std::vector<long double> z(n);
  for (std::size_t j = 0; j < n; ++j) {
    long double d = c[j][j];
    for (std::size_t k = 0; k < j; ++k) d -= c[j][k] * c[j][k];
    c[j][j] = std::sqrt(d);
    for (std::size_t i = j + 1; i < n; ++i) {
      long double s = c[i][j];
      for (std::size_t k = 0; k < j; ++k) s -= c[i][k] * c[j][k];
      c[i][j] = s / c[j][j];
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    long double s = r[i];
    for (std::size_t k = 0; k < i; ++k) s -= c[i][k] * z[k];
    z[i] = s / c[i][i];
    quadratic += z[i] * z[i];
    logDeterminant += 2 * std::log(c[i][i]);
  }
  return -0.5L * (quadratic + logDeterminant + n * std::log(2 * 3.14159265358979323846264338327950288L));
}

// 60 points with uneven spacing through an eclipse of (t0 2.5, v 8, p 0.3, Rp 0.1), a gap, errors
// between 0.8 and 1.2 times 0.002, fluxes the model plus a slow wave and a scatter.
LightCurve Curve(const ParameterVector& truth) {
  std::mt19937_64 engine(7);
  std::uniform_real_distribution<long double> unit(0, 1);
  LightCurve c;
  long double t = 2.2L;
  for (int i = 0; i < 60; ++i) {
    c.times.push_back(t);
    c.errors.push_back(0.002L * (0.8L + 0.4L * unit(engine)));
    c.fluxes.push_back(ModelFlux(truth, t) + 0.003L * std::sin(40 * t) + 0.002L * (unit(engine) - 0.5L));
    t += (i == 30 ? 0.05L : 0.01L * (0.5L + unit(engine)));
  }
  return c;
}

// The durations from their definition, for theta.
long double OuterDuration(const ParameterVector& m) {
  return 2 * std::sqrt((1 + m[kRp]) * (1 + m[kRp]) - m[kP] * m[kP]) / m[kV];
}
long double InnerDuration(const ParameterVector& m) {
  return 2 * std::sqrt((1 - m[kRp]) * (1 - m[kRp]) - m[kP] * m[kP]) / m[kV];
}

FreeFlags Free(std::initializer_list<int> indices) {
  FreeFlags f{};
  for (int i : indices) f[i] = true;
  return f;
}

}  // namespace

TEST(EclipsePosterior, LikelihoodIsTheDenseGaussianOfTheModelsResiduals) {
  const ParameterVector truth = MakeParameterVector(2.5L, 8, 0.3L, 0.1L, 1, 0.02L, 0.001L, -0.0005L);
  const LightCurve data = Curve(truth);
  // The point where the likelihood is evaluated: off the truth in every parameter.
  const ParameterVector at = MakeParameterVector(2.5011L, 7.9L, 0.31L, 0.102L, 1.0003L, 0.0199L, 0.0012L, -0.0004L);
  ModelOptions plain, darkened, exposed;
  darkened.u1 = 0.4L;
  darkened.u2 = 0.25L;
  exposed.exposure = 0.02L;
  exposed.supersample = 5;
  struct Case {
    const char* what;
    FreeFlags free;
    ModelOptions options;
    OuNoise noise;
    NoiseKind kind;
  };
  const Case cases[] = {
      {"plain, white", Free({kT0, kV, kP, kRp, kFs, kFp}), plain, {1.3L, 0, 1}, NoiseKind::kWhite},
      {"plain, OU", Free({kT0, kV, kP, kRp, kFs, kFp, kM, kA}), plain, {0.9L, 0.003L, 0.05L}, NoiseKind::kWhiteAndOu},
      {"limb darkening, OU", Free({kT0, kV, kP, kRp, kFs, kFp}), darkened, {1.1L, 0.002L, 0.2L}, NoiseKind::kWhiteAndOu},
      {"exposure, white", Free({kT0, kV, kP, kRp, kFp, kM}), exposed, {0.7L, 0, 1}, NoiseKind::kWhite},
      {"exposure and limb darkening, OU, Rp held", Free({kT0, kV, kP, kFs, kFp}),
       [&] { ModelOptions o = exposed; o.u1 = 0.3L; return o; }(), {1.0L, 0.004L, 0.01L}, NoiseKind::kWhiteAndOu},
      {"v held (not reparametrised), white", Free({kT0, kP, kRp, kFs, kFp}), plain, {1.2L, 0, 1}, NoiseKind::kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Held parameters at values of their own, free ones to be read from theta.
    ParameterVector held = MakeParameterVector(0, 7.9L, 0, 0.102L, 1.0003L, 0, 0.0012L, -0.0004L);
    for (int i = 1; i <= kParameterCount; ++i)
      if (c.free[i]) held[i] = -99;  // never to be used
    const PosteriorLayout layout(c.free, held, c.kind);
    // theta written out here: the free parameters in order, tE and tD for v and p, then the noise.
    std::vector<long double> theta;
    for (int i = 1; i <= kParameterCount; ++i) {
      if (!c.free[i]) continue;
      if (layout.Reparametrised() && i == kV) theta.push_back(OuterDuration(at));
      else if (layout.Reparametrised() && i == kP) theta.push_back(InnerDuration(at));
      else theta.push_back(at[i]);
    }
    theta.push_back(c.noise.errorScale);
    if (c.kind == NoiseKind::kWhiteAndOu) {
      theta.push_back(c.noise.amplitude);
      theta.push_back(c.noise.timeScale);
    }
    ASSERT_EQ(static_cast<int>(theta.size()), layout.Dimension());
    EXPECT_EQ(layout.Reparametrised(), c.free[kV] && c.free[kP]);

    // The model vector the likelihood must use: the free entries at `at`, the held ones as held.
    ParameterVector model = held;
    for (int i = 1; i <= kParameterCount; ++i)
      if (c.free[i]) model[i] = at[i];
    const std::size_t n = data.times.size();
    std::vector<long double> residuals(n);
    for (std::size_t i = 0; i < n; ++i)
      residuals[i] = data.fluxes[i] - (c.options.Active() ? OptionsModelFlux(c.options, model, data.times[i])
                                                          : ModelFlux(model, data.times[i]));
    Dense covariance(n, std::vector<long double>(n));
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j)
        covariance[i][j] = c.noise.amplitude * c.noise.amplitude *
                               std::exp(-std::fabs(data.times[i] - data.times[j]) / c.noise.timeScale) +
                           (i == j ? c.noise.errorScale * c.noise.errorScale * data.errors[i] * data.errors[i] : 0);
    const long double expected = DenseLogDensity(covariance, residuals);

    const EclipseLikelihood likelihood(layout, data, c.options);
    const long double got = likelihood.LogLikelihood(theta);
    // p comes back through p^2 = (1 - Rp)^2 - 4 Rp tD^2 / D: a relative error of about 1e-17 / p^2
    // in p moves the model by far less than 1e-12 of the log likelihood.
    EXPECT_TRUE(NearRelative(got, expected, 1e-12L));
    // The options matter here: the same theta without them is a different likelihood.
    if (c.options.Active()) {
      const EclipseLikelihood without(layout, data, plain);
      EXPECT_GT(std::fabs(without.LogLikelihood(theta) - got), 1e-3L);
    }
  }
}

TEST(EclipsePosterior, LayoutNamesPackAndTheFlatPriorsJacobian) {
  const ParameterVector model = MakeParameterVector(2.5L, 8, 0.3L, 0.1L, 1, 0.02L, 0, 0);
  const PosteriorLayout layout(Free({kT0, kV, kP, kRp, kFs, kFp}), model, NoiseKind::kWhiteAndOu);
  EXPECT_EQ(layout.Names(), (std::vector<std::string>{"t0", "tE", "tD", "Rp", "Fs", "Fp", "s", "A", "tau"}));
  EXPECT_EQ(layout.ErrorScaleEntry(), 6);
  EXPECT_EQ(layout.AmplitudeEntry(), 7);
  EXPECT_EQ(layout.TimeScaleEntry(), 8);
  std::vector<long double> theta;
  ASSERT_TRUE(layout.Pack(model, {1.5L, 0.001L, 0.1L}, theta));
  ASSERT_EQ(theta.size(), 9u);
  EXPECT_TRUE(NearRelative(theta[1], OuterDuration(model), 1e-18L));
  EXPECT_TRUE(NearRelative(theta[2], InnerDuration(model), 1e-18L));
  EXPECT_EQ(theta[6], 1.5L);
  ParameterVector back;
  OuNoise noise;
  const long double logJacobian = layout.Unpack(theta, back, noise);
  EXPECT_TRUE(NearRelative(back[kV], 8, 1e-16L));
  EXPECT_TRUE(NearRelative(back[kP], 0.3L, 1e-15L));
  EXPECT_EQ(noise.amplitude, 0.001L);
  EXPECT_EQ(noise.timeScale, 0.1L);
  // |d(v, p) / d(tE, tD)| = 4 Rp v tE tD / (p (tE^2 - tD^2)^2), worked out by hand.
  const long double tE = theta[1], tD = theta[2];
  const long double d = tE * tE - tD * tD;
  EXPECT_TRUE(NearRelative(logJacobian, std::log(4 * 0.1L * 8 * tE * tD / (0.3L * d * d)), 1e-15L));
  EXPECT_EQ(FlatModelPrior(layout).LogDensity(theta), logJacobian);
  EXPECT_EQ(FlatModelPrior(layout).Echo(), "flat in t0, v, p, Rp, Fs, Fp");
  std::vector<long double> wrong = theta;
  wrong.pop_back();
  EXPECT_EQ(FlatModelPrior(layout).LogDensity(wrong), -kInfinity);
  // A grazing model has no durations to sample.
  EXPECT_FALSE(layout.Pack(MakeParameterVector(2.5L, 8, 0.95L, 0.1L, 1, 0.02L, 0, 0), {1, 0, 1}, theta));
  // Not reparametrised: no Jacobian.
  const PosteriorLayout direct(Free({kT0, kP, kRp}), model, NoiseKind::kWhite);
  EXPECT_EQ(direct.Names(), (std::vector<std::string>{"t0", "p", "Rp", "s"}));
  EXPECT_EQ(direct.Unpack({2.5L, 0.95L, 0.1L, 1}, back, noise), 0);
  EXPECT_EQ(back[kV], 8) << "held at the layout's value";
}

TEST(EclipsePosterior, NoisePriorsBoundsAndAPriorOnTheSpeed) {
  const ParameterVector truth = MakeParameterVector(2.5L, 8, 0.3L, 0.1L, 1, 0.02L, 0, 0);
  const LightCurve data = Curve(truth);
  const PosteriorLayout layout(Free({kT0, kV, kP, kRp, kFs, kFp}), truth, NoiseKind::kWhiteAndOu);
  long double spacing = kInfinity, low = data.fluxes[0], high = low;
  for (std::size_t i = 1; i < data.times.size(); ++i) spacing = std::fmin(spacing, data.times[i] - data.times[i - 1]);
  for (long double f : data.fluxes) {
    low = std::fmin(low, f);
    high = std::fmax(high, f);
  }
  const long double span = data.times.back() - data.times.front();
  const LogPosterior posterior = EclipsePosterior(layout, data, ModelOptions());
  std::vector<long double> theta;
  ASSERT_TRUE(layout.Pack(truth, {1, 0.001L, 0.1L}, theta));
  ASSERT_TRUE(std::isfinite(posterior(theta)));
  struct Case {
    const char* what;
    int entry;
    long double value;
    bool inside;
  };
  const Case cases[] = {
      {"tau at the smallest spacing", 8, spacing, true}, {"tau below it", 8, spacing * 0.999L, false},
      {"tau at the span", 8, span, true},                {"tau above it", 8, span * 1.001L, false},
      {"A 0", 7, 0, true},                               {"A negative", 7, -1e-9L, false},
      {"A at the flux range", 7, high - low, true},      {"A above it", 7, (high - low) * 1.001L, false},
      {"s 1e-3", 6, 1e-3L, true},                        {"s below", 6, 0.999e-3L, false},
      {"s 1e3", 6, 1e3L, true},                          {"s above", 6, 1.001e3L, false},
  };
  for (const Case& c : cases) {
    std::vector<long double> t = theta;
    t[c.entry] = c.value;
    EXPECT_EQ(std::isfinite(posterior(t)), c.inside) << c.what;
  }
  // The sum of its pieces: flat prior + noise priors + likelihood.
  long double sum = FlatModelPrior(layout).LogDensity(theta);
  for (const auto& prior : NoisePriors(layout, data)) sum += prior->LogDensity(theta);
  sum += EclipseLikelihood(layout, data, {}).LogLikelihood(theta);
  EXPECT_EQ(posterior(theta), sum);

  // A Gaussian prior on the model's v, while tE and tD are sampled: N(8, 0.5^2) at v = 8.5 is its
  // log density at one sigma.
  const ModelParameterPrior speed(layout, std::make_shared<GaussianPrior>(1, "v", 8, 0.5L));
  std::vector<long double> faster;
  ASSERT_TRUE(layout.Pack(MakeParameterVector(2.5L, 8.5L, 0.3L, 0.1L, 1, 0.02L, 0, 0), {1, 0.001L, 0.1L}, faster));
  EXPECT_TRUE(Near(speed.LogDensity(faster), -0.5L - std::log(0.5L) - 0.5L * std::log(2 * 3.14159265358979323846L), 1e-14L));
  EXPECT_EQ(speed.Echo(), "v=8±0.5");
}

TEST(EclipsePosterior, ReportedValuesAreTheModelsAndTheCampaignsDurations) {
  const ParameterVector model = MakeParameterVector(2.5L, 8, 0.3L, 0.1L, 1, 0.02L, 0.001L, 0);
  const PosteriorLayout layout(Free({kT0, kV, kP, kRp, kFs, kFp, kM}), model, NoiseKind::kWhiteAndOu);
  std::vector<long double> theta;
  ASSERT_TRUE(layout.Pack(model, {1.5L, 0.001L, 0.1L}, theta));
  const std::vector<long double> values = ReportedValues(layout, theta);
  ASSERT_EQ(values.size(), 14u);
  for (int i = 1; i <= kParameterCount; ++i) EXPECT_TRUE(Near(values[i - 1], model[i], 1e-15L)) << i;
  EXPECT_TRUE(NearRelative(values[8], OuterDuration(model), 1e-17L));
  EXPECT_TRUE(NearRelative(values[9], InnerDuration(model), 1e-17L));
  EXPECT_TRUE(NearRelative(values[10], (OuterDuration(model) + InnerDuration(model)) / 2, 1e-17L));
  EXPECT_EQ(values[11], 1.5L);
  EXPECT_EQ(values[13], 0.1L);
  EXPECT_TRUE(ReportedValues(layout, {1, 2}).empty());
  // Not reparametrised, a grazing point: tD 0, FWHM tE / 2.
  const PosteriorLayout direct(Free({kT0, kP}), model, NoiseKind::kWhite);
  const std::vector<long double> grazing = ReportedValues(direct, {2.5L, 0.95L, 1});
  EXPECT_EQ(grazing[9], 0);
  EXPECT_EQ(grazing[10], grazing[8] / 2);

  // The figures over a chain of 2 walkers x 3 steps of (t0, p, s): medians and quantiles by hand.
  Chain chain;
  chain.walkers = 2;
  chain.dimension = 3;
  const long double p[6] = {0.1L, 0.2L, 0.3L, 0.4L, 0.5L, 0.6L};
  for (int k = 0; k < 6; ++k) {
    chain.positions.insert(chain.positions.end(), {2.5L + k, p[k], 1});
    chain.logProbabilities.push_back(0);
  }
  const ReportedFigures figures = ReportFigures(direct, chain);
  EXPECT_EQ(figures.names, (std::vector<std::string>{"t0", "v", "p", "Rp", "Fs", "Fp", "m", "a", "tE", "tD", "FWHM", "s"}));
  EXPECT_TRUE(Near(figures.median[0], 5, 1e-18L));
  EXPECT_TRUE(Near(figures.quantile16[2], 0.1L + 0.8L * 0.1L, 1e-18L));  // position 0.8 of 5 gaps
  EXPECT_TRUE(Near(figures.quantile84[2], 0.5L + 0.2L * 0.1L, 1e-18L));  // position 4.2
  EXPECT_TRUE(Near(figures.mean[2], 0.35L, 1e-18L));
  EXPECT_TRUE(Near(figures.standardDeviation[2], std::sqrt(0.175L / 5), 1e-18L));
  EXPECT_EQ(figures.median[1], 8) << "held";
  EXPECT_EQ(figures.standardDeviation[1], 0);
}
