// The fast campaign against the literal one: the same campaigns, with the same seed, on 1, 2 and 4
// threads must give every fitted vector, duration, statistic, message line, file byte and report
// line bit for bit as the literal fitter fitting one variation after another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fit_campaign.h"
#include "reference_campaign.h"
#include "results_report.h"
#include "test_support.h"
#include "text_file.h"

namespace {

const ParameterVector kTruth =
    MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
const ParameterVector kStart =
    MakeParameterVector(2.752L, 11.0L, 0.70L, 0.075L, 0.01L, 0.38L, 0.02L, 0);
const ParameterVector kFarStart =
    MakeParameterVector(2.80L, 11.0L, 0.70L, 0.075L, 0.01L, 0.38L, 0.02L, 0);

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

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

struct Case {
  const char* name;
  ParameterVector start;
  int points;
  long double noise;
  long double error;
  std::uint64_t seed;  // of the noise and of the campaign's twister
  int variations;
  bool varySlope;
  bool varyQuadratic;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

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
  o.data = Measurements(kTruth, c.points, c.noise, c.error, c.seed);
  EvaluationInputs inputs;
  inputs.startValues = inputs.startParameters = c.start;
  inputs.variationCount = c.variations;
  inputs.varySlope = c.varySlope;
  inputs.varyQuadratic = c.varyQuadratic;
  MersenneTwisterRandom random;
  random.Seed(c.seed);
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
  o.returned = run(inputs, *o.data, random, output, logName, *o.results, o.progress);
  resultFile.Close();
  o.resultFile = ReadBytes(resultName);
  o.chi2Log = ReadBytes(logName);
  o.nextRandom = random.Uniform();
  ComputeStatistics(c.variations, *o.results);
  o.screenReport = ReportScreenLines(inputs, *o.data, *o.results);
  o.fileReport = ReportFileLines(inputs, *o.data, *o.results);
  return o;
}

void ExpectSameArray(const DataArray& a, const DataArray& b, int count, const char* what) {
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
  const std::string name = c.name;
  if (name == "FirstStoppingTestFires") {
    EXPECT_GT(trace.firstTestStops, 0);
    EXPECT_FALSE(literal.console.empty()) << "a singular covariance call leaves its message";
  }
  if (name == "FailingFit") {
    EXPECT_FALSE(literal.returned);
    EXPECT_GT(literal.results->completedFits, 1);
    EXPECT_LT(literal.results->completedFits, c.variations - 1);
  } else {
    EXPECT_EQ(literal.results->completedFits, c.variations);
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
    ExpectSame(fast, literal, c.points);
    // Progress after every fit that ran, in fit order, up to the failing one.
    const int ran = literal.results->completedFits + (literal.returned ? 0 : 1);
    ASSERT_EQ(static_cast<int>(fast.progress.size()), ran);
    for (int k = 1; k <= ran; ++k) EXPECT_EQ(fast.progress[k - 1], k);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Campaigns, FastCampaign,
    testing::Values(
        Case{"ThousandPointsEightFree", kStart, 1000, 0.002L, 0.002L, 1, 12, true, true},
        Case{"SevenFree", kStart, 300, 0.002L, 0.002L, 2, 20, true, false},
        Case{"SixFree", kStart, 300, 0.002L, 0.002L, 3, 20, false, true},
        // 13 points at the model itself with wide errors: chi² stays small and close from fit to
        // fit, so some fits end after one call, and some covariance calls meet a singular matrix.
        Case{"FirstStoppingTestFires", kTruth, 13, 0, 0.01L, 5, 100, false, false},
        // Noisy points and a start away from the minimum: fit 3 runs into a singular matrix.
        Case{"FailingFit", kFarStart, 40, 0.03L, 0.09L, 21, 200, true, true},
        Case{"OneVariation", kStart, 200, 0.002L, 0.002L, 4, 1, true, true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(FastCampaignErrors, AnOutputErrorStopsTheThreadsAndReachesTheCaller) {
  // The failing campaign's first message line cannot be written: the error comes out of
  // RunFitCampaign on the calling thread, after the fitting threads have stopped.
  TemporaryDirectory directory;
  auto data = Measurements(kTruth, 40, 0.03L, 0.09L, 21);
  EvaluationInputs inputs;
  inputs.startValues = inputs.startParameters = kFarStart;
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
    auto results = std::make_unique<CampaignResults>();
    CampaignOptions options;
    options.threads = threads;
    EXPECT_THROW(RunFitCampaign(inputs, *data, random, output, "test.txt", *results, options),
                 std::runtime_error);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(results->completedFits, 2);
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
