// The fast campaign against the literal one: the same campaigns, with the same seed, on 1, 2 and 4
// threads must give every fitted vector, duration, statistic, message line, file byte and report
// line bit for bit as the literal fitter fitting one variation after another. The cases that must
// take a particular branch (a first stopping test that fires, a singular covariance call, a
// failing fit) are built so that they take it for structural reasons, and each checks that it did.
// Two of them are degenerate: fits that never move and a covariance that stays singular, which the
// literal campaign counts as completed and the program as failed. There the literal campaign
// checks the premise, and the fast one must fail at that fit, alike on every thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fit_campaign.h"
#include "reference_campaign.h"
#include "singular_first_step.h"
#include "report_layout.h"
#include "results_report.h"
#include "rendered_output.h"
#include "test_support.h"
#include "text_file.h"

namespace {

const ParameterVector kTruth =
    MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
const ParameterVector kStart =
    MakeParameterVector(2.752L, 11.0L, 0.70L, 0.075L, 0.01L, 0.38L, 0.02L, 0);

::testing::AssertionResult SameVector(const ParameterVector& a, const ParameterVector& b) {
  for (int j = 1; j <= kParameterCount; ++j) {
    if (!SameBits(a[j], b[j]))
      return ::testing::AssertionFailure() << "parameter " << j << ": " << static_cast<double>(a[j])
                                           << " vs " << static_cast<double>(b[j]);
  }
  return ::testing::AssertionSuccess();
}

// n measurements from 2.55 to 2.95 h: the model plus normal noise from a seeded generator.
std::unique_ptr<DataSet> Measurements(const ParameterVector& model, int n, long double noise,
                                      long double error, std::uint64_t seed) {
  auto data = std::make_unique<DataSet>();
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int i = 1; i <= n; ++i) {
    data->times[i] = 2.55L + 0.4L * (i - 1) / (n - 1);
    data->measuredFluxes[i] = ModelFlux(model, data->times[i]) + noise * normal(engine);
    data->fluxes[i] = data->measuredFluxes[i];
    data->fluxErrors[i] = error;
  }
  data->pointCount = n;
  return data;
}

void AddPoint(DataSet& data, long double time, long double flux, long double error) {
  const int i = ++data.pointCount;
  data.times[i] = time;
  data.measuredFluxes[i] = data.fluxes[i] = flux;
  data.fluxErrors[i] = error;
}

// The signed offsets the campaign's variation adds, fit after fit: offsets[k][i] for fit k and
// point i, drawn from a twister with the campaign's seed in the campaign's order.
std::vector<std::vector<long double>> VariationOffsets(const DataSet& data, std::uint64_t seed,
                                                       int fits) {
  MersenneTwisterRandom random;
  random.Seed(seed);
  std::vector<std::vector<long double>> offsets(fits + 1, std::vector<long double>(data.pointCount + 1));
  for (int k = 1; k <= fits; ++k)
    for (int i = 1; i <= data.pointCount; ++i) offsets[k][i] = VaryValue(0, data.fluxErrors[i], random);
  return offsets;
}

// ---- A campaign whose fits cannot move ------------------------------------------------------
// 120 points through the eclipse of kStill at the model itself, with errors of 2^-70: no
// variation of up to 3 errors moves a flux of 0.6 .. 1 by half its last place, so their residual
// stays exactly 0, and no step moves a parameter. Two points outside the eclipse with errors 1
// and fluxes beta_1 and beta_2 above the model make the whole chi², which the campaign's variation
// alone decides: fit k's chi² is c_k = (beta_1 + a_k)² + (beta_2 + b_k)² for the two points'
// offsets a_k and b_k. (Outside the eclipse the model is Fs + Fp: no arctangent enters.) A fit
// whose first call compares c_k with the previous fit's c_(k-1) = c_k + (0 .. 0.1) ends after that
// call; any other fit can never lower chi² and fails after 1000 calls. beta_1 and beta_2 are
// solved from the offsets so that c_1 = 9.95 and c_2 = 9.90: the first two fits end at their
// first stopping test, with a margin of 0.05 on every side.
const ParameterVector kStill = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0.6L, 0.3926L, 0, 0);
constexpr int kStillFirst = 1, kStillSecond = 122;  // the two points with errors 1

// A point (x, y) at distance r1 from (x1, y1) and r2 from (x2, y2).
bool CirclesMeet(long double x1, long double y1, long double r1, long double x2, long double y2,
                 long double r2, long double& x, long double& y) {
  const long double dx = x2 - x1, dy = y2 - y1;
  const long double d = std::sqrt(dx * dx + dy * dy);
  if (!(d > 0) || d > r1 + r2 || d < std::fabs(r1 - r2)) return false;
  const long double along = (d * d + r1 * r1 - r2 * r2) / (2 * d);
  const long double across = std::sqrt(r1 * r1 - along * along);
  x = x1 + (along * dx - across * dy) / d;
  y = y1 + (along * dy + across * dx) / d;
  return true;
}

std::unique_ptr<DataSet> StillMeasurements(std::uint64_t seed) {
  auto data = std::make_unique<DataSet>();
  const long double tiny = std::ldexp(1.0L, -70);
  AddPoint(*data, 2.60L, ModelFlux(kStill, 2.60L), 1);
  for (int i = 0; i < 120; ++i) {
    const long double t = 2.66L + 0.18L * i / 119;
    AddPoint(*data, t, ModelFlux(kStill, t), tiny);
  }
  AddPoint(*data, 2.90L, ModelFlux(kStill, 2.90L), 1);
  const auto offsets = VariationOffsets(*data, seed, 2);
  long double beta1 = 0, beta2 = 0;
  if (!CirclesMeet(-offsets[1][kStillFirst], -offsets[1][kStillSecond], std::sqrt(9.95L),
                   -offsets[2][kStillFirst], -offsets[2][kStillSecond], std::sqrt(9.90L), beta1, beta2))
    throw std::runtime_error("no fluxes give the first two fits chi² 9.95 and 9.90 for this seed");
  data->measuredFluxes[kStillFirst] = data->fluxes[kStillFirst] += beta1;
  data->measuredFluxes[kStillSecond] = data->fluxes[kStillSecond] += beta2;
  return data;
}

// Each fit's chi² as the fitter forms it at kStill from the varied fluxes; [0] is the campaign's
// starting value 10.
std::vector<long double> StillChi2s(const DataSet& data, std::uint64_t seed, int fits) {
  MersenneTwisterRandom random;
  random.Seed(seed);
  std::vector<long double> chi2{10};
  for (int k = 1; k <= fits; ++k) {
    long double sum = 0;
    for (int i = 1; i <= data.pointCount; ++i) {
      const long double varied = VaryValue(data.measuredFluxes[i], data.fluxErrors[i], random);
      const long double residual = varied - ModelFlux(kStill, data.times[i]);
      sum += residual * residual * (1 / (data.fluxErrors[i] * data.fluxErrors[i]));
    }
    chi2.push_back(sum);
  }
  return chi2;
}

// ---- A fit that fails in the middle of a campaign ----------------------------------------------
// 60 noisy points, fitted well from kStart, and one more outside the eclipse with an error so large
// (sqrt(LDBL_MAX) / 2.75) that the square of its residual overflows exactly when its variation
// falls in the outermost band (2.99 .. 3 errors; the band below ends at 2.49): that fit's chi² is
// infinite and the fit fails at its first call. Which fit that is, the draws alone decide.
const long double kHugeError = std::sqrt(std::numeric_limits<long double>::max()) / 2.75L;

std::unique_ptr<DataSet> FailingMeasurements(std::uint64_t seed) {
  auto data = Measurements(kTruth, 60, 0.002L, 0.002L, seed);
  AddPoint(*data, 3.0L, ModelFlux(kTruth, 3.0L), kHugeError);
  return data;
}

// The first fit whose variation of the last point falls in the outermost band (its first number
// at least 0.9876), or 0 when none of the first `fits` does.
int FirstOverflowingFit(const DataSet& data, std::uint64_t seed, int fits) {
  MersenneTwisterRandom random;
  random.Seed(seed);
  for (int k = 1; k <= fits; ++k) {
    for (int i = 1; i <= data.pointCount; ++i) {
      const long double u1 = random.Uniform();
      random.Uniform();
      if (i == data.pointCount && u1 >= 0.9876L) return k;
    }
  }
  return 0;
}

// ---- A fit that ends at its first stopping test after a step -----------------------------------
// 300 noisy points fitted from kStart without variation, the errors scaled so that the first call's
// chi² is 9.95 (scaling every error by s leaves the step alone and divides chi² by s²): fit 1 ends
// at its first stopping test (9.95 after 10) with the step of that call taken; fit 2, on the same
// data, compares 9.95 with 9.95, goes on and runs to the minimum, and so do the others.
std::unique_ptr<DataSet> FirstStepMeasurements(std::uint64_t) {
  auto data = Measurements(kTruth, 300, 0.002L, 0.002L, 8);
  auto firstCall = [&data] {
    EvaluationInputs inputs;
    inputs.startValues = kStart;
    FitWork work;
    ResetFitState(inputs, work);
    long double chi2 = 0, lambda = -0.1L;
    bool ok = true;
    MRQMIN(data->times.data(), data->measuredFluxes.data(), data->fluxErrors.data(), data->pointCount,
           work.parameters, kParameterCount, work.lista, work.freeCount, work.covariance,
           work.curvature, chi2, lambda, ok, work.fitter);
    return std::pair{chi2, lambda};
  };
  const long double scale = std::sqrt(firstCall().first / 9.95L);
  for (int i = 1; i <= data->pointCount; ++i) data->fluxErrors[i] *= scale;
  const auto [chi2, lambda] = firstCall();
  if (!(std::fabs(chi2 - 9.95L) < 1e-9L) || !(lambda < 0.001L))
    throw std::runtime_error("the first call does not take its step to chi² 9.95");
  return data;
}

// ---- The cases ---------------------------------------------------------------------------------
enum class Premise {
  kAllComplete,          // every fit runs to its end
  kFirstStopAfterAStep,  // fit 1 ends at its first stopping test with a step taken, all complete
  kFirstStops,           // degenerate: the first fits end at their first stopping test, unmoved
  kSingularAtFirstStop,  // degenerate: fit 1 ends at its first stop and its covariance is singular
  kFailsMidway,          // a fit after the first few fails at its first call
};

struct Case {
  const char* name;
  ParameterVector start;
  std::function<std::unique_ptr<DataSet>(std::uint64_t seed)> measurements;
  std::uint64_t seed;  // of the campaign's twister; 0: no variation at all
  int variations;
  bool varySlope;
  bool varyQuadratic;
  Premise premise;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Uniform numbers of 0: every variation's offset is 0. Not the twister, so the campaign fits one
// variation after another whatever the thread count.
class NoVariation : public RandomSource {
 public:
  long double Uniform() override { return 0; }
};

std::unique_ptr<RandomSource> RandomFor(const Case& c) {
  if (c.seed == 0) return std::make_unique<NoVariation>();
  auto twister = std::make_unique<MersenneTwisterRandom>();
  twister->Seed(c.seed);
  return twister;
}

// Everything a campaign leaves behind.
struct Outcome {
  bool returned = false;
  std::unique_ptr<CampaignResults> results = std::make_unique<CampaignResults>();
  std::unique_ptr<DataSet> data;
  std::vector<std::string> console;
  std::string resultFile;
  std::string chi2Log;
  long double nextRandom = 0;  // where the campaign left the generator
  std::vector<std::int32_t> progress;
  std::vector<std::string> screenReport, fileReport;
};

template <typename Run>
Outcome RunCase(const Case& c, const std::string& tag, Run run) {
  Outcome o;
  o.data = c.measurements(c.seed);
  EvaluationInputs inputs;
  inputs.startValues = inputs.startParameters = c.start;
  inputs.variationCount = c.variations;
  inputs.varySlope = c.varySlope;
  inputs.varyQuadratic = c.varyQuadratic;
  const std::unique_ptr<RandomSource> random = RandomFor(c);
  const std::string logName = "test_" + tag + ".txt";
  const std::string resultName = "ergebnis_" + tag + ".txt";
  {
    TextFileWriter log;
    log.Open(logName, TextFileWriter::Mode::kCreate);
    log.WriteLine("chi^2");
    log.Close();
  }
  TextFileWriter resultFile;
  resultFile.Open(resultName, TextFileWriter::Mode::kCreate);
  EvaluationOutput output;
  output.console = [&o](const std::string& line) { o.console.push_back(line); };
  output.resultFile = &resultFile;
  RenderMessages(output);
  o.returned = run(inputs, *o.data, *random, output, logName, *o.results, o.progress);
  resultFile.Close();
  o.resultFile = ReadBytes(resultName);
  o.chi2Log = ReadBytes(logName);
  o.nextRandom = random->Uniform();
  ComputeStatistics(c.variations, *o.results);
  o.screenReport = ReportScreenLines(inputs, *o.data, *o.results);
  o.fileReport = ReportFileLines(inputs, *o.data, *o.results);
  return o;
}

void ExpectSameArray(const PointArray& a, const PointArray& b, int count, const char* what) {
  for (int i = 1; i <= count; ++i) {
    if (!SameBits(a[i], b[i])) {
      ADD_FAILURE() << what << "[" << i << "] differs";
      return;
    }
  }
}

void ExpectSame(const Outcome& fast, const Outcome& literal, int points) {
  const CampaignResults& f = *fast.results;
  const CampaignResults& l = *literal.results;
  EXPECT_EQ(fast.returned, literal.returned);
  EXPECT_EQ(f.ok, l.ok);
  ASSERT_EQ(f.completedFits, l.completedFits);
  EXPECT_TRUE(SameBits(f.chi2, l.chi2));
  for (int k = 1; k <= l.completedFits; ++k) {
    ASSERT_TRUE(SameVector(f.fitted[k], l.fitted[k])) << "fit " << k;
    // The durations: slots 1 and 2 hold the statistics now, the rest the fits' own values.
    EXPECT_TRUE(SameBits(f.tE[k], l.tE[k])) << k;
    EXPECT_TRUE(SameBits(f.tD[k], l.tD[k])) << k;
    EXPECT_TRUE(SameBits(f.fwhm[k], l.fwhm[k])) << k;
  }
  EXPECT_EQ(f.statisticsFitCount, l.statisticsFitCount);
  EXPECT_TRUE(SameVector(f.parameterMeans, l.parameterMeans));
  EXPECT_TRUE(SameVector(f.parameterSpreads, l.parameterSpreads));
  for (auto [a, b] : {std::pair{f.tEMean, l.tEMean}, {f.tESpread, l.tESpread},
                      {f.tDMean, l.tDMean}, {f.tDSpread, l.tDSpread},
                      {f.fwhmMean, l.fwhmMean}, {f.fwhmSpread, l.fwhmSpread}})
    EXPECT_TRUE(SameBits(a, b));
  // The state of the last fit that ran.
  EXPECT_TRUE(SameVector(f.work.parameters, l.work.parameters));
  EXPECT_EQ(f.work.lista, l.work.lista);
  EXPECT_EQ(f.work.freeCount, l.work.freeCount);
  if (l.ok) {
    for (int j = 1; j <= kMatrixSize; ++j)
      for (int k = 1; k <= kMatrixSize; ++k)
        EXPECT_TRUE(SameBits(f.work.covariance[j][k], l.work.covariance[j][k])) << j << "," << k;
  }
  // The data set: the first fit's model, the last variation.
  ExpectSameArray(fast.data->firstFitModel, literal.data->firstFitModel, points, "first fit's model");
  ExpectSameArray(fast.data->variedFluxes, literal.data->variedFluxes, points, "varied fluxes");
  EXPECT_EQ(fast.console, literal.console);
  EXPECT_EQ(fast.resultFile, literal.resultFile);
  EXPECT_EQ(fast.chi2Log, literal.chi2Log);
  EXPECT_TRUE(SameBits(fast.nextRandom, literal.nextRandom)) << "random numbers drawn";
  EXPECT_EQ(fast.screenReport, literal.screenReport);
  EXPECT_EQ(fast.fileReport, literal.fileReport);
}

class FastCampaign : public testing::TestWithParam<Case> {};

TEST_P(FastCampaign, MatchesTheLiteralCampaignBitForBitOnAnyThreadCount) {
  const Case& c = GetParam();
  TemporaryDirectory directory;
  reference::CampaignTrace trace;
  const Outcome literal = RunCase(
      c, "literal",
      [&](const EvaluationInputs& inputs, DataSet& data, RandomSource& random,
          const EvaluationOutput& output, const std::string& log, CampaignResults& results,
          std::vector<std::int32_t>&) {
        return reference::RunFitCampaign(inputs, data, random, output, log, results, &trace);
      });
  // The case must really be what its name says.
  const std::vector<std::string> failed = {"fehlgeschlagen!"};
  const auto lines = [](std::vector<std::string> first, const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
  };
  switch (c.premise) {
    case Premise::kAllComplete:
      EXPECT_TRUE(literal.returned);
      EXPECT_EQ(literal.results->completedFits, c.variations);
      break;
    case Premise::kFirstStopAfterAStep:
      EXPECT_TRUE(literal.returned);
      EXPECT_EQ(literal.results->completedFits, c.variations);
      EXPECT_EQ(trace.firstTestStops, 1);
      EXPECT_FALSE(SameVector(literal.results->fitted[1], c.start)) << "fit 1 did not move";
      break;
    case Premise::kFirstStops: {
      // The fits that end at their first call, as their chi² values say.
      const std::vector<long double> chi2 = StillChi2s(*literal.data, c.seed, c.variations);
      int stops = 0;
      while (stops < c.variations && std::fabs(chi2[stops] - chi2[stops + 1]) < 0.1L &&
             chi2[stops] > chi2[stops + 1])
        ++stops;
      ASSERT_GE(stops, 2);
      ASSERT_LT(stops, c.variations);
      EXPECT_EQ(trace.firstTestStops, stops);
      EXPECT_EQ(literal.results->completedFits, stops);
      EXPECT_TRUE(SameBits(literal.results->chi2, chi2[stops + 1]));
      EXPECT_EQ(literal.console,
                lines({"Fit " + std::to_string(stops + 1) + ": keine Konvergenz nach 1000 Schritten"}, failed));
      break;
    }
    case Premise::kSingularAtFirstStop:
      // Fit 1 ends at its first call (chi² 9.95 after 10) and its covariance call meets the
      // singular matrix; fit 2, on the same data, compares 9.95 with 9.95, goes on and fails on
      // that matrix at its second call.
      ASSERT_TRUE(singular_first_step::FirstCallLeavesASingularCurvature(*literal.data, 9.95L));
      EXPECT_EQ(trace.firstTestStops, 1);
      EXPECT_EQ(literal.results->completedFits, 1);
      EXPECT_EQ(literal.console, lines({"pause 2 in GAUSSJ - singular matrix",
                                        "pause 2 in GAUSSJ - singular matrix"}, failed));
      break;
    case Premise::kFailsMidway: {
      const int failing = FirstOverflowingFit(*literal.data, c.seed, c.variations);
      ASSERT_GT(failing, 2);
      ASSERT_LT(failing, c.variations);
      EXPECT_FALSE(literal.returned);
      EXPECT_EQ(literal.results->completedFits, failing - 1);
      EXPECT_EQ(literal.console,
                lines({"Fit " + std::to_string(failing) + ": chi² ist keine endliche Zahl"}, failed));
      break;
    }
  }

  for (const int threads : {1, 2, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const Outcome fast = RunCase(
        c, "fast" + std::to_string(threads),
        [&](const EvaluationInputs& inputs, DataSet& data, RandomSource& random,
            const EvaluationOutput& output, const std::string& log, CampaignResults& results,
            std::vector<std::int32_t>& progress) {
          CampaignOptions options;
          options.threads = threads;
          const std::thread::id caller = std::this_thread::get_id();
          options.progress = [&progress, caller, &c](std::int32_t done, std::int32_t count) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(count, c.variations);
            progress.push_back(done);
          };
          return RunFitCampaign(inputs, data, random, output, log, results, options);
        });
    if (c.premise == Premise::kFirstStops || c.premise == Premise::kSingularAtFirstStop) {
      // Fit 1 fails where the literal campaign went on: it never moved, or its matrix stayed
      // singular.
      const std::vector<std::string> expected =
          c.premise == Premise::kFirstStops
              ? lines({"Fit 1: kein Schritt senkte chi², die Parameter blieben auf ihren Startwerten"}, failed)
              : lines({"pause 2 in GAUSSJ - singular matrix"}, failed);
      EXPECT_FALSE(fast.returned);
      EXPECT_FALSE(fast.results->ok);
      EXPECT_EQ(fast.results->completedFits, 0);
      EXPECT_EQ(fast.console, expected);
      ASSERT_EQ(fast.progress, std::vector<std::int32_t>{1});
      continue;
    }
    ExpectSame(fast, literal, literal.data->pointCount);
    // Progress after every fit that ran, in fit order, up to the failing one.
    const int ran = literal.results->completedFits + (literal.returned ? 0 : 1);
    ASSERT_EQ(static_cast<int>(fast.progress.size()), ran);
    for (int k = 1; k <= ran; ++k) EXPECT_EQ(fast.progress[k - 1], k);
  }
}

std::unique_ptr<DataSet> NoisyTruth(int points, std::uint64_t seed) {
  return Measurements(kTruth, points, 0.002L, 0.002L, seed);
}

INSTANTIATE_TEST_SUITE_P(
    Campaigns, FastCampaign,
    testing::Values(
        Case{"ThousandPointsEightFree", kStart, [](std::uint64_t seed) { return NoisyTruth(1000, seed); },
             1, 12, true, true, Premise::kAllComplete},
        Case{"SevenFree", kStart, [](std::uint64_t seed) { return NoisyTruth(300, seed); }, 2, 20, true,
             false, Premise::kAllComplete},
        Case{"SixFree", kStart, [](std::uint64_t seed) { return NoisyTruth(300, seed); }, 3, 20, false,
             true, Premise::kAllComplete},
        Case{"FirstStoppingTestFiresAfterAStep", kStart, FirstStepMeasurements, 0, 4, false, false,
             Premise::kFirstStopAfterAStep},
        Case{"FirstStoppingTestFiresUnmoved", kStill, StillMeasurements, 5, 20, false, false,
             Premise::kFirstStops},
        // Without variation; see singular_first_step.h.
        Case{"SingularCovarianceAtTheFirstStop", singular_first_step::Start(),
             [](std::uint64_t) { return singular_first_step::Measurements(9.95L); }, 0, 3, false,
             false, Premise::kSingularAtFirstStop},
        Case{"FailingFit", kStart, FailingMeasurements, 21, 200, true, true, Premise::kFailsMidway},
        Case{"OneVariation", kStart, [](std::uint64_t seed) { return NoisyTruth(200, seed); }, 4, 1,
             true, true, Premise::kAllComplete}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(FastCampaignErrors, AnOutputErrorStopsTheThreadsAndReachesTheCaller) {
  // The failing campaign's first message line cannot be written: the error comes out of
  // RunFitCampaign on the calling thread, after the fitting threads have stopped.
  TemporaryDirectory directory;
  auto data = FailingMeasurements(21);
  const int failing = FirstOverflowingFit(*data, 21, 200);
  ASSERT_GT(failing, 2);
  EvaluationInputs inputs;
  inputs.startValues = inputs.startParameters = kStart;
  inputs.variationCount = 200;
  inputs.varySlope = inputs.varyQuadratic = true;
  for (const int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    MersenneTwisterRandom random;
    random.Seed(21);
    EvaluationOutput output;
    int lines = 0;
    output.console = [&lines](const std::string&) {
      ++lines;
      throw std::runtime_error("Konsole voll");
    };
    RenderMessages(output);
    auto results = std::make_unique<CampaignResults>();
    CampaignOptions options;
    options.threads = threads;
    EXPECT_THROW(RunFitCampaign(inputs, *data, random, output, "test.txt", *results, options),
                 std::runtime_error);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(results->completedFits, failing - 1);
  }
}

TEST(CampaignThreadCount, TakesTheRequestThenTheEnvironmentThenTheCores) {
  EXPECT_EQ(CampaignThreadCount(3), 3);
  const unsigned cores = std::thread::hardware_concurrency();
  const int all = cores > 0 ? static_cast<int>(cores) : 1;
  const struct {
    const char* value;  // nullptr: unset
    int expected;
  } cases[] = {{nullptr, all}, {"5", 5}, {"1", 1}, {"0", all}, {"-2", all}, {"zwei", all}, {"", all}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    if (c.value == nullptr) {
      unsetenv("ECLIPSEFIT_THREADS");
    } else {
      setenv("ECLIPSEFIT_THREADS", c.value, 1);
    }
    EXPECT_EQ(CampaignThreadCount(0), c.expected);
    EXPECT_EQ(CampaignThreadCount(2), 2);
  }
  unsetenv("ECLIPSEFIT_THREADS");
}

}  // namespace
