// Parameters held at their start values, the refusal of free parameters that no fit could move,
// and the single-chord occultation that needs both: a point-like star behind a body, one chord.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "evaluation_core.h"
#include "fit_campaign.h"
#include "message_catalogue.h"
#include "test_support.h"

namespace {

// ---- A single-chord occultation -----------------------------------------------------------------
// The body (the unit disk, flux 0) hides a star (the small disk, flux 1) for 20 s on a chord at
// impact parameter 0.5; 1000 points of 0.1 s video around the event, noise 0.05 of the star's
// flux. The star's radius, 0.013 body radii, makes its disappearance last 0.3 s: three points lie
// in each transition wherever the chord ends up, so t0 and p always leave a trace in the model.
// v and Rp cannot be told apart from p by one chord: they are held, v at the speed known from the
// orbits, Rp at the star's projected radius.
constexpr long double kChordSeconds = 20;
constexpr long double kImpact = 0.5L;
const long double kSpeed = 2 * std::sqrt(1 - kImpact * kImpact) / (kChordSeconds / 3600);  // radii/h
const ParameterVector kOccultation = MakeParameterVector(20.5L, kSpeed, kImpact, 0.013L, 0, 1, 0, 0);

std::unique_ptr<DataSet> Occultation(std::uint64_t seed) {
  auto data = std::make_unique<DataSet>();
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  data->pointCount = 1000;
  for (int i = 1; i <= 1000; ++i) {
    data->times[i] = kOccultation[kT0] + (i - 500.5L) * 0.1L / 3600;
    data->measuredFluxes[i] = data->fluxes[i] =
        ModelFlux(kOccultation, data->times[i]) + 0.05L * normal(engine);
    data->fluxErrors[i] = 0.05L;
  }
  return data;
}

EvaluationInputs OccultationInputs() {
  // Start 2 s early, the chord farther out, the levels off.
  EvaluationInputs inputs =
      Inputs(MakeParameterVector(20.5L - 2.0L / 3600, kSpeed, 0.6L, 0.013L, 0.05L, 0.9L, 0, 0), 200,
             false, false);
  inputs.held[kV] = inputs.held[kRp] = true;
  return inputs;
}

TEST(HeldParameters, SingleChordOccultationWithSpeedAndStarRadiusHeldFindsTheTruth) {
  long double tE = 0, tD = 0, fwhm = 0;
  EclipseDurations(kOccultation, tE, tD, fwhm);
  ASSERT_NEAR(static_cast<double>(fwhm * 3600), 20.0, 0.01);
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    TemporaryDirectory dir;
    auto data = Occultation(seed);
    const EvaluationInputs inputs = OccultationInputs();
    EXPECT_NO_THROW(RefuseStartsWithoutInfluence(inputs, *data));
    auto results = std::make_unique<CampaignResults>();
    MersenneTwisterRandom random;
    random.Seed(seed);
    EXPECT_TRUE(RunFitCampaign(inputs, *data, random, EvaluationOutput{}, "test.txt", *results));
    ASSERT_EQ(results->completedFits, 200);
    ComputeStatistics(inputs.variationCount, *results);
    // The held parameters never moved.
    for (int k = 1; k <= 200; ++k) {
      ASSERT_EQ(results->fitted[k][kV], inputs.startValues[kV]) << k;
      ASSERT_EQ(results->fitted[k][kRp], inputs.startValues[kRp]) << k;
    }
    // The direct fit's covariance errors, an independent measure of the uncertainty, agree with the
    // campaign's spreads: those are honest, so "within four spreads" is a real test.
    const DirectFitResult direct = FitMeasurements(inputs, *data);
    ASSERT_TRUE(direct.Ok()) << static_cast<int>(direct.outcome);
    EXPECT_EQ(direct.errors[kV], 0);
    EXPECT_EQ(direct.errors[kRp], 0);
    const long double t0Spread = results->parameterSpreads[kT0];
    EXPECT_GT(t0Spread, direct.errors[kT0] / 2);
    EXPECT_LT(t0Spread, direct.errors[kT0] * 2);
    EXPECT_LT(std::fabs(results->parameterMeans[kT0] - kOccultation[kT0]), 4 * t0Spread);
    EXPECT_LT(std::fabs(results->fwhmMean - fwhm), 4 * results->fwhmSpread);
    // And in absolute terms: t0 to a few hundredths of a second, the chord to a tenth.
    EXPECT_LT(t0Spread * 3600, 0.05L);
    EXPECT_LT(results->fwhmSpread * 3600, 0.1L);
  }
}

TEST(HeldParameters, LISTANamesTheFreeParametersFirstInParameterOrder) {
  EvaluationInputs inputs = Inputs(kOccultation, 1, true, true);
  FitWork work;
  ResetFitState(inputs, work);
  EXPECT_EQ(work.freeCount, 8);
  EXPECT_EQ(work.lista, (ParameterList{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  inputs.held[kV] = inputs.held[kRp] = inputs.held[kM] = true;
  ResetFitState(inputs, work);
  EXPECT_EQ(work.freeCount, 5);
  EXPECT_EQ(work.lista, (ParameterList{0, 1, 3, 5, 6, 8, 2, 4, 7}));
  // a varies only with the slope; holding it changes nothing then.
  inputs = Inputs(kOccultation, 1, false, true);
  inputs.held[kA] = true;
  ResetFitState(inputs, work);
  EXPECT_EQ(work.freeCount, 6);
  EXPECT_EQ(work.lista, (ParameterList{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// ---- Starts without influence ----------------------------------------------------------------------
TEST(StartsWithoutInfluence, AreRefusedNamingTheParameterAndNothingIsWritten) {
  // The sample's kind of curve: a small body crossing the disk, 200 points through the eclipse.
  const ParameterVector truth = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
  std::string csv;
  for (int i = 0; i < 200; ++i) {
    const long double t = 2.6L + 0.3L * i / 199;
    csv += std::to_string(static_cast<double>(t)) + ";" +
           std::to_string(static_cast<double>(ModelFlux(truth, t))) + ";0.01\r\n";
  }
  const struct {
    const char* name;
    int index;
    long double value;
    const char* text;
    const char* named;  // in the message; nullptr: accepted
    bool heldRuns;      // held, the others are free to move
  } cases[] = {
      {"p = 0", kP, 0, "0", "p = 0 (das Modell hängt nur von p² ab", true},
      // A body at rest at distance p: p, Rp and Fp have no influence either.
      {"v = 0", kV, 0, "0.0", "v = 0 (das Modell hängt nur von v² ab", false},
      // A point-like body: its contacts fall between the points whatever v and p are.
      {"Rp far below the point spacing", kRp, 1e-12L, "1e-12", "Rp = 1e-12 (das Modell ändert sich", false},
      {"p = 0.72", kP, 0.72L, "0.72", nullptr, true},
      {"p = -0.3", kP, -0.3L, "-0.3", nullptr, true},
  };
  // Rp = 1e-12 and its derivative step 1e-8 change the model only at a point within 1e-8 of a
  // contact; the nearest point lies farther away than that.
  for (int i = 0; i < 200; ++i) {
    const long double s = (std::stold(std::to_string(static_cast<double>(2.6L + 0.3L * i / 199))) - 2.75L) * 11.24L;
    ASSERT_GT(std::fabs(std::sqrt(0.72L * 0.72L + s * s) - 1), 1e-6L) << i;
  }
  for (const auto& c : cases) {
    for (const bool held : {false, true}) {
      if (held && !c.heldRuns) continue;
      SCOPED_TRACE(std::string(c.name) + (held ? ", held" : ", free"));
      TemporaryDirectory dir;
      WriteBytes("kurve.csv", csv);
      EvaluationInputs inputs = Inputs(truth, 10, true, true);
      inputs.measurementFileName = "kurve.csv";
      inputs.resultFileName = "kurveres.txt";
      inputs.errorMagnificationFactor = 1;
      inputs.startValues[c.index] = c.value;
      inputs.startValueTexts[c.index] = c.text;
      inputs.held[c.index] = held;
      auto data = std::make_unique<DataSet>();
      TextFileWriter resultFile;
      if (c.named == nullptr || held) {
        EXPECT_NO_THROW(BeginEvaluation(inputs, *data, "test.txt", resultFile));
        resultFile.Close();
        EXPECT_TRUE(std::filesystem::exists("kurveres.txt"));
        continue;
      }
      try {
        BeginEvaluation(inputs, *data, "test.txt", resultFile);
        ADD_FAILURE() << "accepted";
      } catch (const StartValueError& error) {
        const std::string message = Text(error.Message());
        EXPECT_EQ(message.find("Datei \"kurve.csv\": ohne Einfluss auf das Modell beim Startwert: "), 0u)
            << message;
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_NE(message.find("einen anderen Startwert wählen oder festhalten"), std::string::npos);
        EXPECT_NE(message.find("--fix "), std::string::npos);
      }
      EXPECT_FALSE(std::filesystem::exists("kurveres.txt"));
      EXPECT_FALSE(std::filesystem::exists("test.txt"));
      EXPECT_EQ(data->pointCount, 0);  // the data set as it was
    }
  }
}

TEST(StartsWithoutInfluence, NothingFreeIsRefusedToo) {
  DataSet data;
  data.pointCount = 3;
  for (int i = 1; i <= 3; ++i) data.times[i] = i, data.fluxErrors[i] = 1;
  EvaluationInputs inputs = Inputs(MakeParameterVector(2, 1, 0.5L, 0.5L, 0, 1, 0, 0), 5, false, false);
  for (int j = kT0; j <= kFp; ++j) inputs.held[j] = true;
  EXPECT_THROW(RefuseStartsWithoutInfluence(inputs, data), StartValueError);
}

TEST(ParseStartValue, ATrailingExclamationMarkHoldsTheValue) {
  const struct {
    const char* text;
    int problem;  // 0: accepted
    long double value;
    bool held;
  } cases[] = {
      {"0.5", 0, 0.5L, false}, {"0.5!", 0, 0.5L, true}, {"2,75!", 0, 2.75L, true},
      {"0.5 !", 0, 0.5L, true}, {"-1e-3!  ", 0, -1e-3L, true}, {"!", 1, 0, false},
      {"0.5!!", 4, 0, false},   {"!0.5", 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    long double value = -7;
    bool held = !c.held;
    const int problem = ParseStartValue(c.text, value, held);
    EXPECT_EQ(problem != 0, c.problem != 0) << problem;
    if (c.problem != 0) continue;
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(held, c.held);
  }
}

}  // namespace
