// The coverage of the posterior's 16-84 % ranges on injected light curves of known truth: a plain
// program, run by hand with the noise injected (white, ar: AR(1) with phi 0.7, mixed: both), the
// noise model sampled (white: white with a free error scale, ou: white plus Ornstein-Uhlenbeck, the
// program's default), a curve count, a point count, the threads, the step cap, sigma, the first
// curve's number (to share one table's curves between several runs) and the curves' geometry, e.g.
//   bench/posterior_coverage_bench ar ou 300 300 4 20000 0.004
//   bench/posterior_coverage_bench ar ou 60 300 1 20000 0.004 60 table
// Geometry "occultation" (the default): the injection's own non-grazing occultation (six parameters
// free, fitted from the truth). "table": the error methods' coverage table (coverage_curves.h, the
// same curves coverage_bench draws, 300 points whatever the point count says; all eight parameters
// free, fitted from the table's start values), so that the posterior's figures stand beside theirs.
// The posterior is sampled as the program samples it (SamplePosterior: the direct fit, the start
// ball, the run to the stop rule), and the ranges are the quantiles of the thinned draws. It prints
// one line per curve and the share of curves whose range holds the truth of t0, FWHM, Rp, tE and
// tD, with its binomial standard error; a curve that fails counts as not holding.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chain_summary.h"
#include "coverage_curves.h"
#include "posterior_injection.h"

int main(int argc, char** argv) {
  const char* injected = argc > 1 ? argv[1] : "white";
  const char* model = argc > 2 ? argv[2] : "ou";
  const int curves = argc > 3 ? std::atoi(argv[3]) : 300;
  const int points = argc > 4 ? std::atoi(argv[4]) : 300;
  const int threads = argc > 5 ? std::atoi(argv[5]) : 1;
  ConvergenceOptions options;
  options.maxSteps = argc > 6 ? std::atoll(argv[6]) : 20000;
  const long double sigma = argc > 7 ? std::strtold(argv[7], nullptr) : 0.004L;
  const int firstCurve = argc > 8 ? std::atoi(argv[8]) : 0;
  const bool table = argc > 9 && std::strcmp(argv[9], "table") == 0;
  const coverage_curves::Noise kind = std::strcmp(injected, "ar") == 0      ? coverage_curves::Noise::kAr1
                                     : std::strcmp(injected, "mixed") == 0 ? coverage_curves::Noise::kMixed
                                                                           : coverage_curves::Noise::kWhite;
  const NoiseKind noise = std::strcmp(model, "white") == 0 ? NoiseKind::kWhite : NoiseKind::kWhiteAndOu;
  const ParameterVector truth = table ? coverage_curves::Truth() : injection::Truth();
  // The durations as the program reports them.
  long double truthTE, truthTD, truthFwhm;
  EclipseDurations(truth, truthTE, truthTD, truthFwhm);
  const char* names[] = {"t0", "FWHM", "Rp", "tE", "tD"};
  const long double truthOf[] = {truth[kT0], truthFwhm, truth[kRp], truthTE, truthTD};
  int holds[5] = {0, 0, 0, 0, 0}, sampled = 0, converged = 0;
  long double largestTau = 0, sumSteps = 0;
  for (int k = firstCurve; k < firstCurve + curves; ++k) {
    const LightCurve c = table ? coverage_curves::MakeCurve(kind, coverage_curves::Seed(kind, 1, k), sigma)
                               : coverage_curves::OccultationCurve(kind, 1000 + k, points, sigma, truth);
    const PosteriorSampling r = table ? injection::SampleCurveAsProgram(c, noise, 77 + k, threads, options,
                                                                        coverage_curves::Start(), kParameterCount)
                                      : injection::SampleCurveAsProgram(c, noise, 77 + k, threads, options, truth);
    if (!r.sampled) {
      std::printf("curve %d: failed\n", k);
      continue;
    }
    ++sampled;
    converged += r.run.converged;
    sumSteps += r.run.steps;
    std::vector<std::vector<long double>> columns(5);
    for (const ParameterVector& m : r.models) {
      long double tE, tD, fwhm;
      EclipseDurations(m, tE, tD, fwhm);
      const long double values[] = {m[kT0], fwhm, m[kRp], tE, tD};
      for (int j = 0; j < 5; ++j) columns[j].push_back(values[j]);
    }
    long double tau = 0;
    for (long double t : r.run.tau) tau = std::fmax(tau, t);
    largestTau = std::fmax(largestTau, tau);
    std::printf("curve %d: %s, steps %lld%s, tau %.0f, acceptance %.3f", k, r.reparametrised ? "tE/tD" : "v/p",
                r.run.steps, r.run.converged ? "" : " (cap)", static_cast<double>(tau),
                static_cast<double>(r.run.acceptanceFraction));
    for (int j = 0; j < 5; ++j) {
      const long double q16 = Quantile(columns[j], 0.16L), q84 = Quantile(columns[j], 0.84L);
      const bool in = q16 <= truthOf[j] && truthOf[j] <= q84;
      holds[j] += in;
      std::printf("  %s [%.6f %.6f]%s", names[j], static_cast<double>(q16), static_cast<double>(q84), in ? "" : " *");
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("%s%s noise, %s likelihood: %d curves of %d points, sigma %.4f: %d sampled, %d converged within %lld "
              "steps, mean %.0f steps, largest tau %.0f\n",
              table ? "table geometry, " : "", injected, model, curves, table ? coverage_curves::kPoints : points, static_cast<double>(sigma), sampled, converged, options.maxSteps,
              static_cast<double>(sampled ? sumSteps / sampled : 0), static_cast<double>(largestTau));
  for (int j = 0; j < 5; ++j) {
    const double share = static_cast<double>(holds[j]) / curves;
    std::printf("%s: %.1f %% +- %.1f %% of the 16-84 %% ranges hold the truth\n", names[j], 100 * share,
                100 * std::sqrt(share * (1 - share) / curves));
  }
  return 0;
}
