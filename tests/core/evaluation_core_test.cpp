// Tests of the evaluation core's own numerics: the direct fit's covariance errors and correlations
// against an independent computation, the quantiles, and the small-body case in which the campaign's
// spreads understate the uncertainty of v, p and Rp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "evaluation_core.h"
#include "measurement_reader.h"
#include "report_layout.h"
#include "results_report.h"
#include "message_catalogue.h"
#include "test_support.h"

namespace {

// Every slot of every point array and the point count alike, by the ten value bytes of each
// long double (not the padding).
bool SameValueBytes(const DataSet& a, const DataSet& b) {
  const PointArray DataSet::*arrays[] = {&DataSet::times,        &DataSet::fluxes,     &DataSet::measuredFluxes,
                                         &DataSet::variedFluxes, &DataSet::fluxErrors, &DataSet::firstFitModel};
  for (const auto array : arrays) {
    if ((a.*array).size() != (b.*array).size()) return false;
    for (std::size_t i = 0; i < (a.*array).size(); ++i)
      if (std::memcmp(&(a.*array)[i], &(b.*array)[i], 10) != 0) return false;
  }
  return a.pointCount == b.pointCount;
}

using Square = std::vector<std::vector<long double>>;

// Measurements at n evenly spaced times from `from` to `to` h: the model plus normal noise from a
// seeded generator; fluxes as read and as measured are the same; every error `error`.
std::unique_ptr<DataSet> Synthetic(const ParameterVector& model, int n, long double from, long double to,
                                   long double noise, long double error, std::uint64_t seed) {
  auto data = std::make_unique<DataSet>();
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int i = 1; i <= n; ++i) {
    data->times[i] = from + (to - from) * (i - 1) / (n - 1);
    data->measuredFluxes[i] = ModelFlux(model, data->times[i]) + noise * normal(engine);
    data->fluxes[i] = data->measuredFluxes[i];
    data->fluxErrors[i] = error;
  }
  data->pointCount = n;
  return data;
}

// Inverse of a symmetric positive definite matrix through its Cholesky factor L (A = L Lᵀ):
// A⁻¹ = L⁻ᵀ L⁻¹. Another way than the fitter's Gauss-Jordan elimination.
Square CholeskyInverse(const Square& a) {
  const std::size_t n = a.size();
  Square l(n, std::vector<long double>(n, 0));
  for (std::size_t j = 0; j < n; ++j) {
    long double d = a[j][j];
    for (std::size_t k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
    l[j][j] = std::sqrt(d);
    for (std::size_t i = j + 1; i < n; ++i) {
      long double s = a[i][j];
      for (std::size_t k = 0; k < j; ++k) s -= l[i][k] * l[j][k];
      l[i][j] = s / l[j][j];
    }
  }
  // Columns of L⁻¹ by forward substitution.
  Square li(n, std::vector<long double>(n, 0));
  for (std::size_t c = 0; c < n; ++c) {
    for (std::size_t i = c; i < n; ++i) {
      long double s = i == c ? 1 : 0;
      for (std::size_t k = c; k < i; ++k) s -= l[i][k] * li[k][c];
      li[i][c] = s / l[i][i];
    }
  }
  Square inverse(n, std::vector<long double>(n, 0));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t k = 0; k < n; ++k) inverse[i][j] += li[k][i] * li[k][j];
  return inverse;
}

long double Chi2(const DataSet& data, const ParameterVector& parameters) {
  long double sum = 0;
  for (int i = 1; i <= data.pointCount; ++i) {
    const long double r = (data.measuredFluxes[i] - ModelFlux(parameters, data.times[i])) / data.fluxErrors[i];
    sum += r * r;
  }
  return sum;
}

TEST(FitMeasurements, CovarianceErrorsEqualAnIndependentJacobianAndInversion) {
  // A large body crossing well inside the disk: every free parameter is well determined.
  const ParameterVector truth = MakeParameterVector(2.75L, 4.0L, 0.3L, 0.35L, 0.1L, 0.5L, 0.02L, -0.01L);
  const ParameterVector start = MakeParameterVector(2.76L, 3.8L, 0.32L, 0.33L, 0.1L, 0.49L, 0.02L, -0.01L);
  const struct {
    bool varySlope, varyQuadratic;
    int free;
  } cases[] = {{false, false, 6}, {false, true, 6}, {true, false, 7}, {true, true, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free);
    auto data = Synthetic(truth, 80, 2.2L, 3.3L, 0.004L, 0.005L, 11);
    const EvaluationInputs inputs = Inputs(start, 1, c.varySlope, c.varyQuadratic);
    const DirectFitResult fit = FitMeasurements(inputs, *data);
    ASSERT_TRUE(fit.Ok());
    EXPECT_TRUE(fit.messages.empty());
    EXPECT_TRUE(Near(fit.chi2, Chi2(*data, fit.parameters), 1e-9L * fit.chi2));

    // Central differences of the model at the fitted parameters, weighted normal matrix JᵀWJ.
    Square normal(c.free, std::vector<long double>(c.free, 0));
    for (int i = 1; i <= data->pointCount; ++i) {
      std::vector<long double> row(c.free);
      for (int j = 0; j < c.free; ++j) {
        const long double h = 1e-6L * std::max(1.0L, std::fabs(fit.parameters[j + 1]));
        ParameterVector up = fit.parameters, down = fit.parameters;
        up[j + 1] += h;
        down[j + 1] -= h;
        row[j] = (ModelFlux(up, data->times[i]) - ModelFlux(down, data->times[i])) / (2 * h);
      }
      const long double w = 1 / (data->fluxErrors[i] * data->fluxErrors[i]);
      for (int j = 0; j < c.free; ++j)
        for (int k = 0; k < c.free; ++k) normal[j][k] += w * row[j] * row[k];
    }
    const Square covariance = CholeskyInverse(normal);
    for (int j = 1; j <= kParameterCount; ++j) {
      if (j > c.free) {
        EXPECT_EQ(fit.errors[j], 0) << "fixed parameter " << j;
        EXPECT_EQ(fit.parameters[j], start[j]) << "fixed parameter " << j;
        EXPECT_TRUE(std::isnan(fit.correlation[j][j]));
        continue;
      }
      const long double expected = std::sqrt(covariance[j - 1][j - 1]);
      EXPECT_TRUE(Near(fit.errors[j], expected, 1e-5L * expected)) << "parameter " << j;
      for (int k = 1; k <= c.free; ++k) {
        const long double r = covariance[j - 1][k - 1] /
                              std::sqrt(covariance[j - 1][j - 1] * covariance[k - 1][k - 1]);
        EXPECT_TRUE(Near(fit.correlation[j][k], r, 1e-5L)) << j << "," << k;
      }
    }
  }
}

TEST(FitMeasurements, EndsAtTheMinimumWhateverTheStartAndLeavesTheDataAlone) {
  const ParameterVector truth = MakeParameterVector(2.75L, 4.0L, 0.3L, 0.35L, 0.1L, 0.5L, 0.02L, -0.01L);
  auto data = Synthetic(truth, 60, 2.2L, 3.3L, 0.004L, 0.005L, 5);
  const auto before = std::make_unique<DataSet>(*data);
  const DirectFitResult near = FitMeasurements(
      Inputs(MakeParameterVector(2.76L, 3.8L, 0.32L, 0.33L, 0.1L, 0.49L, 0.02L, -0.01L), 1, true, true), *data);
  const DirectFitResult far = FitMeasurements(
      Inputs(MakeParameterVector(2.7L, 5.0L, 0.2L, 0.4L, 0.05L, 0.55L, 0, 0), 1, true, true), *data);
  ASSERT_TRUE(near.Ok());
  ASSERT_TRUE(far.Ok());
  EXPECT_TRUE(Near(far.chi2, near.chi2, 0.01L));
  // Any small move along a parameter raises chi².
  for (int j = 1; j <= kParameterCount; ++j) {
    for (const long double sign : {-1.0L, 1.0L}) {
      ParameterVector moved = near.parameters;
      moved[j] += sign * 0.1L * near.errors[j];
      EXPECT_GT(Chi2(*data, moved), near.chi2) << j;
    }
    // The model's contacts put kinks into chi², at which a fit from far away may stop a hair early:
    // a hundredth of an error, a few thousandths in chi².
    EXPECT_TRUE(Near(far.parameters[j], near.parameters[j], 0.02L * near.errors[j])) << j;
  }
  EXPECT_TRUE(SameValueBytes(*before, *data));
}

TEST(FitMeasurements, SmallBodyCampaignSpreadsUnderstateVPAndRp) {
  // A small body as in the shipped sample, the campaign started off the truth.
  const ParameterVector truth = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
  const ParameterVector start = MakeParameterVector(2.75L, 9.5L, 0.8L, 0.06L, 0, 0.3926L, 0.025L, 0);
  auto data = Synthetic(truth, 400, 2.0L, 3.5L, 0.01L, 0.01L, 20140421);
  TemporaryDirectory dir;
  EvaluationInputs inputs = Inputs(start, 40, true, true);
  auto results = std::make_unique<CampaignResults>();
  std::mt19937_64 engine(3);
  struct Source : RandomSource {
    std::mt19937_64* engine;
    long double Uniform() override { return std::ldexp(static_cast<long double>((*engine)()), -64); }
  } random;
  random.engine = &engine;
  RunFitCampaign(inputs, *data, random, EvaluationOutput{}, "test.txt", *results);
  ComputeStatistics(inputs.variationCount, *results);
  ASSERT_EQ(results->completedFits, 40);
  const DirectFitResult direct = FitMeasurements(inputs, *data);
  ASSERT_TRUE(direct.Ok());
  EXPECT_GT(std::fabs(direct.correlation[kV][kP]), 0.99L);
  EXPECT_GT(std::fabs(direct.correlation[kV][kRp]), 0.99L);
  for (const int j : {kV, kP, kRp}) {
    EXPECT_GT(direct.errors[j], 3 * results->parameterSpreads[j]) << j;
    // The campaign's mean stays within a few of its own spreads of the start value.
    EXPECT_LT(std::fabs(results->parameterMeans[j] - start[j]), 3 * results->parameterSpreads[j]) << j;
  }
  // t0 is not affected.
  EXPECT_LT(direct.errors[kT0], 3 * results->parameterSpreads[kT0]);
  // The report says so in its last line, and names of v and p the one the data fix least.
  const std::string hint = WeakDeterminationLine(inputs, *results, direct);
  EXPECT_EQ(hint.find("Hinweis: die Streuungen von v, p und Rp unterschätzen die Unsicherheit; "), 0u) << hint;
  const bool vWorse = direct.errors[kV] / direct.parameters[kV] > direct.errors[kP] / direct.parameters[kP];
  EXPECT_NE(hint.find(vWorse ? ": v festhalten." : ": p festhalten."), std::string::npos) << hint;
  EXPECT_EQ(ReportFileLines(inputs, *data, *results, &direct).end()[-2], hint);
}

// A result file or chi² log that cannot be written is refused before either gets a byte, naming
// the file and the text file layer's problem with it.
TEST(BeginEvaluation, RefusesAnOutputThatCannotBeWrittenNamingIt) {
  TemporaryDirectory dir;
  WriteBytes("daten.csv", "2.0;0.39;0.01\r\n2.1;0.38;0.01\r\n2.2;0.37;0.01\r\n");
  std::filesystem::create_directory("ordner");
  const struct {
    std::string result, log, named, problem;
  } cases[] = {
      // A folder where the result file should be: appending to it cannot work.
      {"ordner", "test.txt", "ordner", AppendingProblem("ordner")},
      {"ergebnis.txt", "fehlt/test.txt", "fehlt/test.txt", ReplacingProblem("fehlt/test.txt")},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.problem.empty()) << c.named;
    EvaluationInputs inputs;
    inputs.measurementFileName = "daten.csv";
    inputs.resultFileName = c.result;
    inputs.errorMagnificationFactor = 1;
    inputs.varySlope = inputs.varyQuadratic = true;
    auto data = std::make_unique<DataSet>();
    TextFileWriter resultFile;
    try {
      BeginEvaluation(inputs, *data, c.log, resultFile);
      ADD_FAILURE() << c.named << " was accepted";
    } catch (const OutputFileError& error) {
      EXPECT_EQ(error.Message(), Say("file.output_problem", {{"file", c.named}, {"problem", c.problem}}));
      EXPECT_EQ(Text(error.Message()), "Datei \"" + c.named + "\": " + c.problem);
    }
    EXPECT_FALSE(std::filesystem::exists("ergebnis.txt"));
    EXPECT_FALSE(std::filesystem::exists("test.txt"));
  }
}

// The chi² log is created anew and the result file appended to: neither may be the measurements.
TEST(BeginEvaluation, RefusesAMeasurementFileThatWouldBeWrittenOver) {
  TemporaryDirectory dir;
  const std::string measurements = "2.0;0.39;0.01\r\n2.1;0.38;0.01\r\n";
  WriteBytes("test.txt", measurements);
  WriteBytes("daten.csv", measurements);
  const struct {
    std::string file, log, result, problem;
  } cases[] = {
      {"test.txt", "test.txt", "ergebnis.txt", "ist zugleich das chi²-Protokoll, das jede Auswertung neu anlegt"},
      {"test.txt", "./test.txt", "ergebnis.txt", "ist zugleich das chi²-Protokoll, das jede Auswertung neu anlegt"},
      {"daten.csv", "test.txt", "daten.csv", "ist zugleich die Ergebnisdatei"},
      {"daten.csv", "test.txt", "../" + std::filesystem::current_path().filename().string() + "/daten.csv",
       "ist zugleich die Ergebnisdatei"},
  };
  for (const auto& c : cases) {
    EvaluationInputs inputs;
    inputs.measurementFileName = c.file;
    inputs.resultFileName = c.result;
    inputs.errorMagnificationFactor = 1;
    auto data = std::make_unique<DataSet>();
    TextFileWriter resultFile;
    try {
      BeginEvaluation(inputs, *data, c.log, resultFile);
      ADD_FAILURE() << c.file << " was accepted";
    } catch (const MeasurementFileError& error) {
      EXPECT_EQ(ErrorText(error), "Datei \"" + c.file + "\": " + c.problem);
    }
    EXPECT_EQ(ReadBytes("test.txt"), measurements) << c.file;
    EXPECT_EQ(ReadBytes("daten.csv"), measurements) << c.file;
    EXPECT_FALSE(std::filesystem::exists("ergebnis.txt"));
  }
}

// A fit of n points with as many free parameters or more has no degree of freedom left: its
// covariance matrix is singular or meaningless, and every fit of a campaign would report spreads
// of nothing. Such an evaluation is refused before anything is written, with an error column as
// without one (there the errors from the scatter need the degrees of freedom too), in the window
// and in batch mode alike (both begin through here), for every error method (chosen later).
TEST(BeginEvaluation, RefusesNoMorePointsThanFreeParameters) {
  // The sample's kind of curve; the times reach the ingress and egress (for Rp) and both sides.
  const ParameterVector truth = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
  const long double times[] = {2.66L, 2.69L, 2.72L, 2.78L, 2.81L, 2.84L, 2.63L, 2.87L, 2.60L};
  const struct {
    int points;
    bool varySlope, varyQuadratic, errorColumn;
    std::vector<int> held;
    std::string problem;  // "": accepted
  } cases[] = {
      {5, true, true, true, {}, "5 Punkte sind nicht mehr als die 8 freien Parameter"},
      {8, true, true, true, {}, "8 Punkte sind nicht mehr als die 8 freien Parameter"},
      {9, true, true, true, {}, ""},
      {7, true, false, true, {}, "7 Punkte sind nicht mehr als die 7 freien Parameter"},
      {6, false, false, true, {}, "6 Punkte sind nicht mehr als die 6 freien Parameter"},
      {7, false, false, true, {}, ""},
      // Held parameters are not free.
      {5, true, true, true, {kFs, kM, kA}, "5 Punkte sind nicht mehr als die 5 freien Parameter"},
      {6, true, true, true, {kFs, kM, kA}, ""},
      {5, true, true, false, {}, "keine Fehlerspalte, und die Fehler aus der Streuung: 5 Punkte sind nicht mehr als "
                                  "die 8 freien Parameter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + " points, " + (c.errorColumn ? "errors" : "no errors") + ", " +
                 std::to_string(c.held.size()) + " held");
    TemporaryDirectory dir;
    std::string csv;
    for (int i = 0; i < c.points; ++i)
      csv += std::to_string(static_cast<double>(times[i])) + " " +
             std::to_string(static_cast<double>(ModelFlux(truth, times[i]))) + (c.errorColumn ? " 0.01\n" : "\n");
    WriteBytes("punkte.csv", csv);
    EvaluationInputs inputs = Inputs(truth, 10, c.varySlope, c.varyQuadratic);
    inputs.measurementFileName = "punkte.csv";
    inputs.resultFileName = "punkteres.txt";
    inputs.errorMagnificationFactor = 1;
    for (const int j : c.held) inputs.held[j] = true;
    auto data = std::make_unique<DataSet>();
    TextFileWriter resultFile;
    if (c.problem.empty()) {
      EXPECT_NO_THROW(BeginEvaluation(inputs, *data, "test.txt", resultFile));
      EXPECT_EQ(data->pointCount, c.points);
      continue;
    }
    try {
      BeginEvaluation(inputs, *data, "test.txt", resultFile);
      ADD_FAILURE() << "accepted";
    } catch (const MeasurementFileError& error) {
      EXPECT_EQ(ErrorText(error), "Datei \"punkte.csv\": " + c.problem);
    }
    EXPECT_FALSE(std::filesystem::exists("punkteres.txt"));
    EXPECT_FALSE(std::filesystem::exists("test.txt"));
    EXPECT_EQ(data->pointCount, 0);
  }
}

TEST(Percentile, InterpolatesLinearlyBetweenOrderStatistics) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const struct {
    std::vector<long double> sorted;
    long double q, expected;
  } cases[] = {
      {{1, 2, 3, 4}, 0.5L, 2.5L},    {{1, 2, 3, 4}, 0.16L, 1.48L}, {{1, 2, 3, 4}, 0.84L, 3.52L},
      {{1, 2, 3, 4}, 0, 1},          {{1, 2, 3, 4}, 1, 4},         {{7}, 0.16L, 7},
      {{-3, 0, 10}, 0.5L, 0},        {{-3, 0, 10}, 0.84L, 6.8L},   {{0, 100}, 0.16L, 16},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(Near(Percentile(c.sorted, c.q), c.expected, 1e-15L)) << static_cast<double>(c.q);
  EXPECT_TRUE(std::isnan(Percentile({}, 0.5L)));

  // QuantilesOf skips undefined values and sorts: slots 1..5 hold 4, NaN, 1, 3, 2.
  const long double values[] = {99, 4, nan, 1, 3, 2};
  const Quantiles q = QuantilesOf(values, 5);
  EXPECT_TRUE(Near(q.median, 2.5L, 1e-15L));
  EXPECT_TRUE(Near(q.p16, 1.48L, 1e-15L));
  EXPECT_TRUE(Near(q.p84, 3.52L, 1e-15L));
}

TEST(ResultFileNameTest, ProposalFromTheMeasurementFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/daten/stern.csv", "sternres.txt"},
      {"messung.CSV", "res.txt"},
      {"/x/a.csv.csv", "ares.txt"},
      {"/x.csv/b.dat", "res.txt"},
      {"messdaten_2014-04-21.csv", "messdaten_2014-04-21res.txt"},
  };
  for (const auto& [measurement, proposal] : cases)
    EXPECT_EQ(ProposedResultFileName(measurement), proposal) << measurement;
}

}  // namespace
