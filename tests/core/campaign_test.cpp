// Tests of the fit campaign: the random variation, recovery of known parameters from synthetic
// measurements, the free-parameter table and the covariance left by each fit, the stopping rule,
// failed fits and a singular covariance, the chi² log, the durations and the statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fit_campaign.h"
#include "singular_first_step.h"
#include "rendered_output.h"
#include "test_support.h"
#include "text_file.h"

namespace {

const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
const long double kInfinity = std::numeric_limits<long double>::infinity();

const ParameterVector kTruth =
    MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
const ParameterVector kStart =
    MakeParameterVector(2.752L, 11.0L, 0.70L, 0.075L, 0.01L, 0.38L, 0.02L, 0);

// The largest long double below x.
long double Below(long double x) { return std::nextafter(x, 0.0L); }

// Uniform numbers from a script: the function gets the 0-based number of the call.
class ScriptedRandom : public RandomSource {
 public:
  explicit ScriptedRandom(std::function<long double(long long)> script) : script_(std::move(script)) {}
  long double Uniform() override { return script_(calls_++); }
  long long Calls() const { return calls_; }

 private:
  std::function<long double(long long)> script_;
  long long calls_ = 0;
};

// Measurements at n times evenly from 2.55 to 2.95 h: the model plus normal noise of the given
// size from a seeded generator, all errors `error`. The fluxes are the measured fluxes, as after
// reading; slots above n hold markers.
std::unique_ptr<DataSet> Measurements(const ParameterVector& model, int n, long double noise,
                                      long double error, std::uint64_t seed = 7) {
  auto data = std::make_unique<DataSet>();
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int i = 1; i <= kDataCapacity; ++i) {
    if (i <= n) {
      data->times[i] = 2.55L + 0.4L * (i - 1) / (n - 1);
      data->measuredFluxes[i] = ModelFlux(model, data->times[i]) + noise * normal(engine);
      data->fluxes[i] = data->measuredFluxes[i];
      data->fluxErrors[i] = error;
    } else {
      data->times[i] = data->measuredFluxes[i] = data->fluxes[i] = data->fluxErrors[i] = -i;
    }
  }
  data->pointCount = n;
  return data;
}

// A campaign's surroundings in a directory of its own: the chi² log started as evaluation setup
// starts it, an open result file, and the console lines.
struct Surroundings {
  TemporaryDirectory directory;
  std::vector<std::string> console;
  TextFileWriter resultFile;
  EvaluationOutput output;
  std::unique_ptr<CampaignResults> results = std::make_unique<CampaignResults>();

  Surroundings() {
    TextFileWriter log;
    log.Open("test.txt", TextFileWriter::Mode::kCreate);
    log.WriteLine("chi^2");
    log.Close();
    resultFile.Open("ergebnis.txt", TextFileWriter::Mode::kCreate);
    output.console = [this](const std::string& line) { console.push_back(line); };
    output.resultFile = &resultFile;
    RenderMessages(output);
  }
  Surroundings(const Surroundings&) = delete;
  bool Run(const EvaluationInputs& inputs, DataSet& data, RandomSource& random) {
    return RunFitCampaign(inputs, data, random, output, "test.txt", *results);
  }
};

// Checks the chi² log: "chi^2" and one number right-aligned in 10 characters with 3 decimals.
void ExpectChi2Log(long double chi2) {
  const std::string log = ReadBytes("test.txt");
  ASSERT_EQ(log.size(), 7u + 12u) << log;
  EXPECT_EQ(log.substr(0, 7), "chi^2\r\n");
  EXPECT_EQ(log.substr(17), "\r\n");
  const std::string number = log.substr(7, 10);
  const std::size_t point = number.find('.');
  ASSERT_NE(point, std::string::npos) << number;
  EXPECT_EQ(number.size() - point - 1, 3u) << number;
  EXPECT_NE(number[0], '0') << "not right-aligned: " << number;
  EXPECT_LE(std::fabs(std::stold(number) - chi2), 0.0005L) << number;
}

// ---- SignOf and VaryValue ------------------------------------------------------------------

TEST(SignOf, IsPlusOneFromZeroOn) {
  const struct {
    long double x, sign;
  } cases[] = {{0, 1}, {-0.0L, 1}, {3, 1}, {1e-4000L, 1}, {-1e-4000L, -1}, {-7, -1}};
  for (const auto& c : cases) EXPECT_EQ(SignOf(c.x), c.sign) << static_cast<double>(c.x);
}

TEST(VaryValue, FollowsTheBandsWithFedNumbers) {
  // offset in sigma by hand: band floor 0.5 (k - 1) plus 0.5 u1.
  const struct {
    long double sigma, u1, u2, offsetInSigma;
  } cases[] = {
      {0, 0.2L, 0.7L, 0},
      {0, 0.99L, 0.1L, 0},
      {2, 0.2L, 0.7L, 0.1L},
      {2, 0.5L, 0.3L, -0.75L},
      {2, 0.7L, 0.2L, -1.35L},   // the numbers the other way round: band 3
      {2, 0, 0.5L, 0},           // u2 = 0.5 is positive
      {2, 0.3829L, 0.4999L, -0.19145L},
      // Each limit from both sides: the number just below it still belongs to the lower band,
      // the limit itself already to the next one.
      {2, Below(0.383L), 0.9L, 0.1915L},
      {2, 0.383L, 0.9L, 0.6915L},
      {2, Below(0.6826L), 0.9L, 0.8413L},
      {2, 0.6826L, 0.9L, 1.3413L},
      {2, Below(0.8664L), 0.9L, 1.4332L},
      {2, 0.8664L, 0.9L, 1.9332L},
      {2, Below(0.9546L), 0.9L, 1.9773L},
      {2, 0.9546L, 0.9L, 2.4773L},
      {2, Below(0.9876L), 0.9L, 2.4938L},
      {2, 0.9876L, 0.9L, 2.9938L},
      {0.5L, 0.9999L, 0, -2.99995L},
  };
  for (const auto& c : cases) {
    std::vector<long double> fed = {c.u1, c.u2};
    ScriptedRandom random([&](long long call) { return fed.at(static_cast<std::size_t>(call)); });
    const long double value = 5;
    const long double varied = VaryValue(value, c.sigma, random);
    EXPECT_EQ(random.Calls(), 2);
    EXPECT_TRUE(Near(varied, value + c.offsetInSigma * c.sigma, 1e-15L))
        << "u1 " << static_cast<double>(c.u1) << " u2 " << static_cast<double>(c.u2);
  }
}

TEST(MersenneTwisterRandom, GivesRepeatableNumbersInTheUnitInterval) {
  MersenneTwisterRandom a, b;
  a.Seed(12345);
  b.Seed(12345);
  long double sum = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const long double u = a.Uniform();
    ASSERT_GE(u, 0);
    ASSERT_LT(u, 1);
    ASSERT_EQ(u, b.Uniform());
    sum += u;
  }
  EXPECT_NEAR(static_cast<double>(sum / n), 0.5, 0.01);
  b.Seed(54321);
  EXPECT_NE(a.Uniform(), b.Uniform());
}

// ---- Durations and statistics ---------------------------------------------------------------

TEST(EclipseDurations, KeepsUndefinedValuesApart) {
  const long double nan = kNaN;
  const long double grazing = std::sqrt(1.21L - 0.9025L);
  const struct {
    const char* name;
    long double p, rp, v, tE, tD, fwhm;
  } cases[] = {
      {"central, point body", 0, 0, 2, 1, 1, 1},
      {"off centre", 0.6L, 0, 2, 0.8L, 0.8L, 0.8L},
      {"off centre, slower", 0.6L, 0, 1, 1.6L, 1.6L, 1.6L},
      {"grazing: no flat part", 0.95L, 0.1L, 2, grazing, 0, grazing / 2},
      {"no eclipse", 1.5L, 0.1L, 2, nan, 0, nan},
      {"negative p beyond the inner contact", -0.95L, 0.1L, 2, grazing, nan, nan},
      {"v = 0", 0.6L, 0, 0, nan, nan, nan},
      {"v = 0, grazing", 0.95L, 0.1L, 0, nan, 0, nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterVector fitted = kTruth;
    fitted[kP] = c.p;
    fitted[kRp] = c.rp;
    fitted[kV] = c.v;
    long double tE, tD, fwhm;
    EclipseDurations(fitted, tE, tD, fwhm);
    const long double expected[] = {c.tE, c.tD, c.fwhm};
    const long double actual[] = {tE, tD, fwhm};
    for (int i = 0; i < 3; ++i) {
      if (std::isnan(expected[i])) {
        EXPECT_TRUE(std::isnan(actual[i])) << i;
      } else {
        EXPECT_TRUE(Near(actual[i], expected[i], 1e-15L)) << i;
      }
    }
  }
}

TEST(ComputeStatistics, AveragesTheCompletedFitsAndTheDefinedDurations) {
  auto results = std::make_unique<CampaignResults>();
  const long double t0s[] = {1, 2, 3, 4};
  for (int k = 1; k <= 4; ++k) {
    results->fitted[k] = kTruth;
    results->fitted[k][kT0] = t0s[k - 1];
  }
  results->tE[1] = 1, results->tE[2] = kNaN, results->tE[3] = 3, results->tE[4] = 8;
  results->tD[1] = results->tD[2] = results->tD[3] = results->tD[4] = kNaN;
  results->fwhm[1] = results->fwhm[2] = results->fwhm[3] = results->fwhm[4] = 0.25L;
  // Slots of an earlier campaign beyond the completed fits.
  for (int k = 5; k <= 10; ++k) {
    results->fitted[k] = MakeParameterVector(1e6L, 1e6L, 1e6L, 1e6L, 1e6L, 1e6L, 1e6L, 1e6L);
    results->tE[k] = results->tD[k] = results->fwhm[k] = 1e6L;
  }

  // Ten asked for, four completed.
  results->completedFits = 4;
  ComputeStatistics(10, *results);
  EXPECT_EQ(results->statisticsFitCount, 4);
  EXPECT_EQ(results->parameterMeans[kT0], 2.5L);
  EXPECT_TRUE(Near(results->parameterSpreads[kT0], std::sqrt(5.0L / 3.0L), 1e-15L));
  EXPECT_TRUE(Near(results->parameterMeans[kV], 11.24L, 1e-15L));
  EXPECT_TRUE(Near(results->parameterSpreads[kV], 0, 1e-15L));
  // tE over 1, 3, 8: mean 4, squares 9 + 1 + 16 = 26 over 2.
  EXPECT_EQ(results->tEMean, 4);
  EXPECT_TRUE(Near(results->tESpread, std::sqrt(13.0L), 1e-15L));
  EXPECT_TRUE(std::isnan(results->tDMean));
  EXPECT_TRUE(std::isnan(results->tDSpread));
  EXPECT_EQ(results->fwhmMean, 0.25L);
  EXPECT_EQ(results->fwhmSpread, 0);

  // Fewer asked for than completed: the first n.
  ComputeStatistics(2, *results);
  EXPECT_EQ(results->statisticsFitCount, 2);
  EXPECT_EQ(results->parameterMeans[kT0], 1.5L);
  EXPECT_TRUE(Near(results->parameterSpreads[kT0], std::sqrt(0.5L), 1e-15L));
  EXPECT_EQ(results->tEMean, 1);  // the second is not defined: one value, spread 0
  EXPECT_EQ(results->tESpread, 0);

  // One fit: its values, spreads 0.
  ComputeStatistics(1, *results);
  EXPECT_EQ(results->statisticsFitCount, 1);
  EXPECT_EQ(results->parameterMeans[kT0], 1);
  EXPECT_EQ(results->parameterSpreads[kT0], 0);
  EXPECT_EQ(results->fwhmSpread, 0);

  // None completed, or nothing asked for: nothing to average, nothing divided by zero.
  for (const int n : {0, -3}) {
    ComputeStatistics(n, *results);
    EXPECT_EQ(results->statisticsFitCount, 0);
    EXPECT_TRUE(std::isnan(results->parameterMeans[kT0]));
    EXPECT_TRUE(std::isnan(results->tEMean));
  }
  results->completedFits = 0;
  ComputeStatistics(10, *results);
  EXPECT_EQ(results->statisticsFitCount, 0);
  EXPECT_TRUE(std::isnan(results->fwhmSpread));
}

// ---- Campaigns on synthetic measurements ---------------------------------------------------

TEST(RunFitCampaign, RecoversKnownParameters) {
  Surroundings s;
  auto data = Measurements(kTruth, 300, 0.002L, 0.002L);
  const DataSet before = *data;
  MersenneTwisterRandom random;
  random.Seed(2014);
  const EvaluationInputs inputs = Inputs(kStart, 10, true, true);

  EXPECT_TRUE(s.Run(inputs, *data, random));
  CampaignResults& r = *s.results;
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.completedFits, 10);
  EXPECT_EQ(r.work.freeCount, 8);
  EXPECT_TRUE(s.console.empty());
  s.resultFile.Close();
  EXPECT_EQ(ReadBytes("ergebnis.txt"), "");
  ExpectChi2Log(r.chi2);
  // The varied fluxes carry the measurement noise and the variation, each about one error: a good
  // fit of 300 points leaves about 2 per point.
  EXPECT_GT(r.chi2, 400);
  EXPECT_LT(r.chi2, 900);

  // The first fit's model has a field of its own; everything else of the data set is as it was,
  // apart from the varied fluxes.
  for (int j = 1; j <= kDataCapacity; ++j) {
    if (j <= data->pointCount) {
      ASSERT_EQ(data->firstFitModel[j], ModelFlux(r.fitted[1], data->times[j])) << j;
    } else {
      ASSERT_EQ(data->firstFitModel[j], before.firstFitModel[j]) << j;
    }
  }
  EXPECT_EQ(data->fluxes, before.fluxes);
  EXPECT_EQ(data->times, before.times);
  EXPECT_EQ(data->measuredFluxes, before.measuredFluxes);
  EXPECT_EQ(data->fluxErrors, before.fluxErrors);
  EXPECT_NE(data->variedFluxes, before.variedFluxes);

  // Each fit's durations from its own p, Rp and v.
  for (int k = 1; k <= 10; ++k) {
    const ParameterVector& f = r.fitted[k];
    const long double tE = std::sqrt((f[kRp] + 1) * (f[kRp] + 1) - f[kP] * f[kP]) * 2 / f[kV];
    const long double tD = std::sqrt((1 - f[kRp]) * (1 - f[kRp]) - f[kP] * f[kP]) * 2 / f[kV];
    EXPECT_TRUE(Near(r.tE[k], tE, 1e-14L)) << k;
    EXPECT_TRUE(Near(r.tD[k], tD, 1e-14L)) << k;
    EXPECT_TRUE(Near(r.fwhm[k], (tE + tD) / 2, 1e-14L)) << k;
  }

  ComputeStatistics(inputs.variationCount, r);
  for (int j = 1; j <= kParameterCount; ++j) {
    SCOPED_TRACE(j);
    EXPECT_GT(r.parameterSpreads[j], 0);
    EXPECT_LT(std::fabs(r.parameterMeans[j] - kTruth[j]), 4 * r.parameterSpreads[j] + 1e-6L);
  }
  // Durations of the true parameters, by hand: tE = sqrt(1.0707² - 0.72²) · 2 / 11.24.
  const long double trueTE = std::sqrt(1.0707L * 1.0707L - 0.72L * 0.72L) * 2 / 11.24L;
  const long double trueTD = std::sqrt(0.9293L * 0.9293L - 0.72L * 0.72L) * 2 / 11.24L;
  EXPECT_GT(r.tESpread, 0);
  EXPECT_LT(std::fabs(r.tEMean - trueTE), 4 * r.tESpread);
  EXPECT_LT(std::fabs(r.tDMean - trueTD), 4 * r.tDSpread);
  EXPECT_LT(std::fabs(r.fwhmMean - (trueTE + trueTD) / 2), 4 * r.fwhmSpread);
}

TEST(RunFitCampaign, OneVariationHasZeroSpreads) {
  Surroundings s;
  auto data = Measurements(kTruth, 300, 0.002L, 0.002L);
  MersenneTwisterRandom random;
  random.Seed(99);
  const EvaluationInputs inputs = Inputs(kStart, 1, true, false);
  EXPECT_TRUE(s.Run(inputs, *data, random));
  CampaignResults& r = *s.results;
  EXPECT_EQ(r.completedFits, 1);
  for (int j = 1; j <= data->pointCount; ++j)
    ASSERT_EQ(data->firstFitModel[j], ModelFlux(r.fitted[1], data->times[j])) << j;
  ComputeStatistics(1, r);
  for (int j = 1; j <= kParameterCount; ++j) {
    EXPECT_TRUE(SameBits(r.parameterMeans[j], r.fitted[1][j])) << j;
    EXPECT_EQ(r.parameterSpreads[j], 0) << j;
  }
  EXPECT_EQ(r.tEMean, r.tE[1]);
  EXPECT_EQ(r.tDMean, r.tD[1]);
  EXPECT_EQ(r.fwhmMean, r.fwhm[1]);
  EXPECT_EQ(r.tESpread, 0);
  EXPECT_EQ(r.tDSpread, 0);
  EXPECT_EQ(r.fwhmSpread, 0);
}

TEST(RunFitCampaign, FreesTheTrendsAsTheFlagsSay) {
  const struct {
    bool varySlope, varyQuadratic;
    int freeCount;
    bool mFree, aFree;
  } cases[] = {
      {false, false, 6, false, false},
      {false, true, 6, false, false},
      {true, false, 7, true, false},
      {true, true, 8, true, true},
  };
  // Start trends away from the truth, so that a free one moves.
  ParameterVector start = kStart;
  start[kM] = 0.02L;
  start[kA] = 0.03L;
  auto measured = Measurements(kTruth, 200, 0.002L, 0.002L);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "slope " << c.varySlope << " quadratic " << c.varyQuadratic);
    EXPECT_EQ(FreeParameterCount(c.varySlope, c.varyQuadratic), c.freeCount);
    Surroundings s;
    auto data = std::make_unique<DataSet>(*measured);
    MersenneTwisterRandom random;
    random.Seed(5);
    ASSERT_TRUE(s.Run(Inputs(start, 2, c.varySlope, c.varyQuadratic), *data, random));
    const CampaignResults& r = *s.results;
    EXPECT_EQ(r.work.freeCount, c.freeCount);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(SameBits(r.fitted[k][kM], start[kM]), !c.mFree) << k;
      EXPECT_EQ(SameBits(r.fitted[k][kA], start[kA]), !c.aFree) << k;
      EXPECT_NE(r.fitted[k][kRp], start[kRp]) << k;
    }
    // The last fit's covariance call left the covariance matrix in parameter order: zero in the
    // rows and columns of the fixed parameters, and on the free ones the inverse of the final
    // curvature matrix (compared with the identity after scaling by the curvature's diagonal).
    const Matrix& cov = r.work.covariance;
    const Matrix& curvature = r.work.curvature;
    for (int i = 1; i <= kParameterCount; ++i) {
      for (int j = 1; j <= kParameterCount; ++j) {
        if (i > c.freeCount || j > c.freeCount) {
          EXPECT_EQ(cov[i][j], 0.0L) << i << "," << j;
          continue;
        }
        long double product = 0;
        for (int k = 1; k <= c.freeCount; ++k)
          product += cov[i][k] * std::sqrt(curvature[i][i] * curvature[k][k]) * curvature[k][j] /
                     std::sqrt(curvature[k][k] * curvature[j][j]);
        EXPECT_TRUE(Near(product, i == j ? 1 : 0, 1e-9L)) << i << "," << j;
      }
      if (i <= c.freeCount) {
        EXPECT_GT(cov[i][i], 0) << i;
      }
    }
  }
}

TEST(RunFitCampaign, StopRuleStartsAtTenAndCarriesChi2) {
  // The first call of the first fit compares with the starting chi² 10: a result in (9.9, 10)
  // ends the fit at once, 10.05 (not lower) and 9.85 (0.15 lower) do not. Scaling all errors by
  // s leaves the step alone and divides chi² by s², which places the first call's chi² at will.
  // Without variation the second fit sees the same data; its first call compares with the first
  // fit's final chi², so after a one-call first fit it must go on.
  auto base = Measurements(kTruth, 200, 0.002L, 0.002L);
  auto oneCall = [](const DataSet& data, ParameterVector& parameters) {
    ParameterList lista{};
    for (int i = 1; i <= 8; ++i) lista[i] = i;
    Matrix covariance{}, curvature{};
    long double chi2 = 0, lambda = -0.1L;
    bool ok = false;
    FitterState state;
    MRQMIN(data.times.data(), data.measuredFluxes.data(), data.fluxErrors.data(), data.pointCount,
           parameters, 8, lista, 8, covariance, curvature, chi2, lambda, ok, state);
    EXPECT_TRUE(ok);
    return chi2;
  };
  ParameterVector afterBase = kStart;
  const long double chi2Base = oneCall(*base, afterBase);
  auto same = [](const ParameterVector& a, const ParameterVector& b) {
    for (int j = 1; j <= kParameterCount; ++j)
      if (!SameBits(a[j], b[j])) return false;
    return true;
  };

  const struct {
    long double target;
    bool endsAfterOneCall;
  } cases[] = {{9.95L, true}, {10.05L, false}, {9.85L, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.target));
    auto data = std::make_unique<DataSet>(*base);
    const long double scale = std::sqrt(chi2Base / c.target);
    for (int i = 1; i <= data->pointCount; ++i) data->fluxErrors[i] *= scale;
    ParameterVector afterOne = kStart;
    const long double chi2 = oneCall(*data, afterOne);
    ASSERT_TRUE(Near(chi2, c.target, 1e-9L));

    // No variation: u1 = 0 gives the offset 0.
    ScriptedRandom random([](long long) { return 0.0L; });
    Surroundings s;
    ASSERT_TRUE(s.Run(Inputs(kStart, 2, true, true), *data, random));
    EXPECT_EQ(same(s.results->fitted[1], afterOne), c.endsAfterOneCall);
    EXPECT_FALSE(same(s.results->fitted[2], afterOne));
    // The same seen through chi² summed here from the model: a fit that ended after one call
    // stands at the target, one that went on stands below it.
    auto chi2Of = [&](const ParameterVector& p) {
      long double sum = 0;
      for (int i = 1; i <= data->pointCount; ++i) {
        const long double r = (data->measuredFluxes[i] - ModelFlux(p, data->times[i])) / data->fluxErrors[i];
        sum += r * r;
      }
      return sum;
    };
    const long double first = chi2Of(s.results->fitted[1]);
    if (c.endsAfterOneCall) {
      EXPECT_TRUE(Near(first, c.target, 1e-9L));
    } else {
      EXPECT_LT(first, c.target - 1e-9L);
    }
    EXPECT_LT(chi2Of(s.results->fitted[2]), c.target - 1e-9L);
  }
}

TEST(RunFitCampaign, ReportsAFailedFitAndStops) {
  const int n = 60;
  // Flat measurements 1.0 with errors 0.125 and a start model far from every point: outside the
  // eclipse the model is Fs + Fp = 0.5 and the derivatives of v, p and Rp vanish.
  ParameterVector farAway = kTruth;
  farAway[kT0] = 10;
  farAway[kFs] = 0;
  farAway[kFp] = 0.5L;
  farAway[kM] = 0;
  farAway[kA] = 0;
  auto flat = Measurements(kTruth, n, 0, 0.125L);
  for (int i = 1; i <= n; ++i) flat->measuredFluxes[i] = flat->fluxes[i] = 1.0L;

  const long long perFit = 2 * n;  // two numbers per point
  MersenneTwisterRandom twister;
  const struct {
    const char* name;
    ParameterVector start;
    std::unique_ptr<DataSet> data;
    std::function<long double(long long)> script;
    std::string reason;        // the line before "fehlgeschlagen!", UTF-8
    std::string reasonBytes;   // the same in the result file
    int failingFit;
    std::string loggedChi2;
  } cases[] = {
      {"singular matrix in fit 1", farAway, std::make_unique<DataSet>(*flat),
       [](long long) { return 0.0L; }, "pause 2 in GAUSSJ - singular matrix",
       "pause 2 in GAUSSJ - singular matrix", 1,
       "   960.000"},  // 60 points of ((1 - 0.5) / 0.125)² = 16
      {"no convergence in fit 3: the varied data are the start model",
       kStart, Measurements(kStart, n, 0, 0.002L),
       [&](long long call) { return call < 2 * perFit ? twister.Uniform() : 0.0L; },
       "Fit 3: keine Konvergenz nach 1000 Schritten", "Fit 3: keine Konvergenz nach 1000 Schritten",
       3, "     0.000"},
      {"chi² not a number in fit 3", kStart, Measurements(kTruth, n, 0.002L, 0.002L),
       [&](long long call) { return call < 2 * perFit ? twister.Uniform() : kNaN; },
       "Fit 3: chi² ist keine endliche Zahl", "Fit 3: chi\xB2 ist keine endliche Zahl", 3,
       kChi2NotFinite},  // one text, whatever sign the NaN has,
      {"chi² infinite in fit 3: varied fluxes of +inf", kStart,
       Measurements(kTruth, n, 0.002L, 0.002L),
       [&](long long call) { return call < 2 * perFit ? twister.Uniform() : kInfinity; },
       "Fit 3: chi² ist keine endliche Zahl", "Fit 3: chi\xB2 ist keine endliche Zahl", 3,
       kChi2NotFinite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    twister.Seed(11);
    Surroundings s;
    const DataSet before = *c.data;
    ScriptedRandom random(c.script);
    EXPECT_FALSE(s.Run(Inputs(c.start, 10, true, false), *c.data, random));
    const CampaignResults& r = *s.results;
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.completedFits, c.failingFit - 1);
    // The failing fit made its variation; no later fit ran.
    EXPECT_EQ(random.Calls(), c.failingFit * perFit);
    const std::vector<std::string> lines{c.reason, "fehlgeschlagen!"};
    EXPECT_EQ(s.console, lines);
    s.resultFile.Close();
    EXPECT_EQ(ReadBytes("ergebnis.txt"), c.reasonBytes + "\r\nfehlgeschlagen!\r\n");
    EXPECT_EQ(ReadBytes("test.txt"), "chi^2\r\n" + c.loggedChi2 + "\r\n");
    // Without a first fit the plot's range comes from the fluxes as read.
    for (int j = 1; j <= c.data->pointCount; ++j) {
      const long double expected =
          c.failingFit == 1 ? before.fluxes[j] : ModelFlux(r.fitted[1], c.data->times[j]);
      ASSERT_EQ(c.data->firstFitModel[j], expected) << j;
    }
    EXPECT_EQ(c.data->fluxes, before.fluxes);
  }
}

TEST(RunFitCampaign, ASingularCovarianceFailsTheFit) {
  // The first call's chi² 9.95 ends the fit after that one call; its covariance call then meets
  // the curvature matrix the first step left, which is singular by construction (singular_first_step.h).
  // A matrix that stays singular leaves no result: the fit fails like any other.
  auto data = singular_first_step::Measurements(9.95L);
  ASSERT_TRUE(singular_first_step::FirstCallLeavesASingularCurvature(*data, 9.95L));
  const ParameterVector start = singular_first_step::Start();
  const DataSet before = *data;

  Surroundings s;
  ScriptedRandom random([](long long) { return 0.0L; });  // no variation
  EXPECT_FALSE(s.Run(Inputs(start, 1, false, false), *data, random));
  const CampaignResults& r = *s.results;
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.completedFits, 0);
  EXPECT_EQ(data->firstFitModel[1], before.fluxes[1]);
  const std::vector<std::string> lines{"pause 2 in GAUSSJ - singular matrix", "fehlgeschlagen!"};
  EXPECT_EQ(s.console, lines);
  s.resultFile.Close();
  EXPECT_EQ(ReadBytes("ergebnis.txt"), "pause 2 in GAUSSJ - singular matrix\r\nfehlgeschlagen!\r\n");
  EXPECT_EQ(ReadBytes("test.txt"), "chi^2\r\n     9.950\r\n");
}

TEST(RunFitCampaign, StatisticsAfterAFailureUseThisCampaignsFitsOnly) {
  const int n = 60;
  auto data = Measurements(kTruth, n, 0.002L, 0.002L);
  MersenneTwisterRandom twister;
  twister.Seed(3);
  ScriptedRandom random([&](long long call) { return call < 4 * n ? twister.Uniform() : kNaN; });
  Surroundings s;
  // An earlier evaluation's results in every slot.
  for (int k = 1; k <= 10; ++k) {
    s.results->fitted[k] = MakeParameterVector(9, 9, 9, 9, 9, 9, 9, 9);
    s.results->tE[k] = s.results->tD[k] = s.results->fwhm[k] = 9;
  }
  s.results->completedFits = 10;
  EXPECT_FALSE(s.Run(Inputs(kStart, 10, false, false), *data, random));
  CampaignResults& r = *s.results;
  ASSERT_EQ(r.completedFits, 2);
  ComputeStatistics(10, r);
  EXPECT_EQ(r.statisticsFitCount, 2);
  for (int j = 1; j <= kParameterCount; ++j)
    EXPECT_EQ(r.parameterMeans[j], (r.fitted[1][j] + r.fitted[2][j]) / 2) << j;
  EXPECT_EQ(r.tEMean, (r.tE[1] + r.tE[2]) / 2);
  EXPECT_LT(r.tEMean, 1);
}

TEST(RunFitCampaign, WithoutVariationsRunsNoFit) {
  for (const int n : {0, -5}) {
    SCOPED_TRACE(n);
    Surroundings s;
    auto data = Measurements(kTruth, 50, 0.002L, 0.002L);
    const DataSet before = *data;
    ScriptedRandom random([](long long) { return 0.5L; });
    s.Run(Inputs(kStart, n, true, true), *data, random);
    EXPECT_EQ(s.results->completedFits, 0);
    EXPECT_EQ(random.Calls(), 0);
    EXPECT_TRUE(s.console.empty());
    EXPECT_EQ(data->fluxes, before.fluxes);
    EXPECT_EQ(ReadBytes("test.txt"), "chi^2\r\n    10.000\r\n");
    ComputeStatistics(n, *s.results);
    EXPECT_EQ(s.results->statisticsFitCount, 0);
  }
}

}  // namespace
