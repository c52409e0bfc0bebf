// Coverage of the error methods: light curves injected with a known truth and white or AR(1) noise
// (phi = 0.7, marginal sigma equal to the stated flux error), each evaluated by every method; counts
// how often the truth lies inside the reported 16-84 % range (mc, ar, permutation: the percentiles
// of the fits; covariance and covariance x beta: the direct fit's value +- its 1-sigma error, for
// FWHM propagated from the covariance matrix). Ideal: 68 %.
//
//   coverage_bench [CURVES [FITS [SEED [THREADS [SIGMA [METHODS]]]]]]
//
// CURVES per noise kind (default 100), FITS per method and curve (default 200), the first curve's
// seed (default 1), threads per campaign (default 1), the flux error and marginal noise sigma
// (default 0.01), and the campaigns to run, a comma-separated list of mc, ar and permutation
// (default all three; the rows of the others stay empty). Prints a Markdown table to standard output and
// one progress line per curve to standard error; each percentage is followed by its count of curves,
// so that runs with other seeds can be added up. Not a test: run by hand.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "coverage_curves.h"
#include "error_methods.h"
#include "evaluation_core.h"
#include "fit_campaign.h"

namespace {

long double kSigma = 0.01L;  // the command line's SIGMA
const ParameterVector kTruth = coverage_curves::Truth();
const ParameterVector kStart = coverage_curves::Start();

enum Quantity { kQuantityT0, kQuantityFwhm, kQuantityRp, kQuantities };

enum Column { kMc, kAr, kPermutation, kCovariance, kCovarianceBeta, kColumns };
const char* const kColumnNames[] = {"mc", "ar", "permutation", "covariance", "covariance x beta"};

struct Tally {
  int curves = 0;    // curves with a result for this column
  int failed = 0;    // curves where it gave none (a failed campaign or direct fit)
  long long failedCopies = 0;  // copies of ar and permutation left out, over all curves
  int inside[kQuantities] = {};
};

long double Fwhm(const ParameterVector& p) {
  long double tE = 0, tD = 0, fwhm = 0;
  EclipseDurations(p, tE, tD, fwhm);
  return fwhm;
}

// The injected curve: the true model plus white or AR(1) noise of marginal sigma kSigma.
void MakeCurve(bool correlated, std::uint64_t seed, DataSet& data) {
  const coverage_curves::Curve c =
      coverage_curves::MakeCurve(correlated ? coverage_curves::Noise::kAr1 : coverage_curves::Noise::kWhite, seed, kSigma);
  data.pointCount = coverage_curves::kPoints;
  for (int i = 1; i <= data.pointCount; ++i) {
    data.times[i] = c.times[i - 1];
    data.fluxes[i] = c.fluxes[i - 1];
    data.fluxErrors[i] = c.errors[i - 1];
  }
  data.measuredFluxes = data.fluxes;
}

// The direct fit's 1-sigma error of FWHM from its covariance matrix and central differences.
long double FwhmCovarianceError(const DirectFitResult& direct) {
  DerivativeVector gradient{};
  for (int j = 1; j <= kParameterCount; ++j) {
    const long double step = 1e-6L * std::max(1.0L, std::fabs(direct.parameters[j]));
    ParameterVector up = direct.parameters, down = direct.parameters;
    up[j] += step;
    down[j] -= step;
    gradient[j] = (Fwhm(up) - Fwhm(down)) / (2 * step);
  }
  long double variance = 0;
  for (int i = 1; i <= kParameterCount; ++i)
    for (int j = 1; j <= kParameterCount; ++j) {
      if (!(direct.errors[i] > 0) || !(direct.errors[j] > 0)) continue;
      variance += gradient[i] * gradient[j] * direct.correlation[i][j] * direct.errors[i] * direct.errors[j];
    }
  return std::sqrt(variance);
}

bool Inside(long double truth, long double low, long double high) { return truth >= low && truth <= high; }

void PrintTable(const Tally (&tally)[2][kColumns], int curves, int fits, std::uint64_t firstSeed) {
  std::printf("| noise | method | curves | t0 | FWHM | Rp |\n|---|---|---|---|---|---|\n");
  for (int kind = 0; kind < 2; ++kind)
    for (int column = 0; column < kColumns; ++column) {
      const Tally& t = tally[kind][column];
      std::printf("| %s | %s | %d%s |", kind == 0 ? "white" : "AR(1) phi = 0.7", kColumnNames[column], t.curves,
                  (t.failed > 0 ? " (" + std::to_string(t.failed) + " failed)" : std::string()).c_str());
      for (int k = 0; k < kQuantities; ++k)
        std::printf(" %.0f %% (%d) |", t.curves > 0 ? 100.0 * t.inside[k] / t.curves : 0.0, t.inside[k]);
      std::printf("\n");
    }
  for (int kind = 0; kind < 2; ++kind)
    for (const Column column : {kAr, kPermutation})
      std::printf("%s %s: %lld copies left out (failed fits)\n", kind == 0 ? "white" : "AR(1)", kColumnNames[column],
                  tally[kind][column].failedCopies);
  std::printf("\n%d curves per noise kind, %d fits per method, seeds from %llu, sigma %.4f\n", curves, fits,
              static_cast<unsigned long long>(firstSeed), static_cast<double>(kSigma));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  const int curves = argc > 1 ? std::atoi(argv[1]) : 100;
  const int fits = argc > 2 ? std::atoi(argv[2]) : 200;
  const std::uint64_t firstSeed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  const int threads = argc > 4 ? std::atoi(argv[4]) : 1;
  if (argc > 5) kSigma = std::strtold(argv[5], nullptr);
  const std::string methods = argc > 6 ? "," + std::string(argv[6]) + "," : ",mc,ar,permutation,";
  if (curves < 1 || fits < 2 || threads < 1 || !(kSigma > 0)) {
    std::fprintf(stderr, "Aufruf: coverage_bench [KURVEN [FITS [SEED [THREADS [SIGMA [VERFAHREN]]]]]]\n");
    return 2;
  }
  const std::string log = (std::filesystem::temp_directory_path() /
                           ("coverage_bench_chi2_" + std::to_string(firstSeed) + ".txt")).string();
  const long double truth[kQuantities] = {kTruth[kT0], Fwhm(kTruth), kTruth[kRp]};

  auto data = std::make_unique<DataSet>();
  auto copy = std::make_unique<DataSet>();
  auto results = std::make_unique<CampaignResults>();
  Tally tally[2][kColumns];
  long double halfRange[kColumns] = {};  // of t0 on the curve last evaluated, for the progress line
  // Curve by curve, both noise kinds, the table after every 20 curves: a run stopped early still
  // leaves its figures.
  for (int c = 0; c < curves; ++c) {
    for (int kind = 0; kind < 2; ++kind) {
      const std::uint64_t seed = firstSeed + c + (kind == 1 ? 1000000 : 0);
      MakeCurve(kind == 1, seed, *data);
      EvaluationInputs inputs;
      inputs.startValues = kStart;
      inputs.varySlope = true;
      inputs.varyQuadratic = true;
      inputs.variationCount = fits;
      const DirectFitResult direct = FitMeasurements(inputs, *data);

      for (const Column column : {kMc, kAr, kPermutation}) {
        if (methods.find("," + std::string(kColumnNames[column]) + ",") == std::string::npos) continue;
        Tally& t = tally[kind][column];
        *copy = *data;
        EvaluationInputs in = inputs;
        DirectFitResult fit = direct;
        MersenneTwisterRandom random;
        random.Seed(seed * 3 + column);
        MethodSettings method;
        method.method = column == kMc ? ErrorMethod::kMonteCarlo
                                      : column == kAr ? ErrorMethod::kAutoregressive : ErrorMethod::kPermutation;
        CampaignOptions options;
        options.threads = threads;
        RunMethodCampaign(in, *copy, random, EvaluationOutput{}, log, *results, options, method, fit);
        // The method's fits (permutation: at most N - 1); a few failed copies are left out.
        t.failedCopies += results->failedCopies;
        const int used = results->completedFits;
        if (!CampaignComplete(*results) || used < 2) {
          ++t.failed;
          continue;
        }
        ComputeStatistics(used, *results);
        std::vector<long double> t0(used + 1), rp(used + 1);
        for (int k = 1; k <= used; ++k) {
          t0[k] = results->fitted[k][kT0];
          rp[k] = results->fitted[k][kRp];
        }
        const Quantiles q[kQuantities] = {QuantilesOf(t0.data(), used), QuantilesOf(results->fwhm.data(), used),
                                          QuantilesOf(rp.data(), used)};
        ++t.curves;
        for (int k = 0; k < kQuantities; ++k) t.inside[k] += Inside(truth[k], q[k].p16, q[k].p84);
        halfRange[column] = (q[kQuantityT0].p84 - q[kQuantityT0].p16) / 2;
      }

      // The direct fit's covariance errors, plain and times max(1, beta).
      NoiseSummary noise;
      DiagnoseResiduals(inputs, *data, direct.parameters, direct.Ok(), noise);
      const long double beta = noise.beta > 1 ? noise.beta : 1;
      const long double value[kQuantities] = {direct.parameters[kT0], Fwhm(direct.parameters),
                                              direct.parameters[kRp]};
      const long double error[kQuantities] = {direct.errors[kT0], FwhmCovarianceError(direct),
                                              direct.errors[kRp]};
      for (const Column column : {kCovariance, kCovarianceBeta}) {
        Tally& t = tally[kind][column];
        if (!direct.Ok()) {
          ++t.failed;
          continue;
        }
        const long double scale = column == kCovarianceBeta ? beta : 1;
        halfRange[column] = scale * error[kQuantityT0];
        ++t.curves;
        for (int k = 0; k < kQuantities; ++k)
          t.inside[k] += Inside(truth[k], value[k] - scale * error[k], value[k] + scale * error[k]);
      }
      std::fprintf(stderr, "%s %d/%d beta %.2f, p %.3f Rp %.3f, t0 - truth %.2f s, half ranges of t0 (s):", kind == 0 ? "weiß" : "AR(1)",
                   c + 1, curves, static_cast<double>(noise.beta), static_cast<double>(direct.parameters[kP]),
                   static_cast<double>(direct.parameters[kRp]),
                   static_cast<double>((direct.parameters[kT0] - truth[kQuantityT0]) * 3600));
      for (int column = 0; column < kColumns; ++column)
        std::fprintf(stderr, " %s %.2f", kColumnNames[column], static_cast<double>(halfRange[column] * 3600));
      std::fprintf(stderr, "\n");
    }
    if ((c + 1) % 20 == 0 || c + 1 == curves) PrintTable(tally, c + 1, fits, firstSeed);
  }
  std::filesystem::remove(log);
  return 0;
}
