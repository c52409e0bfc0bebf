// The coverage of the posterior's 16-84 % ranges on injected light curves of known truth (white
// noise, sampled with white noise and a free error scale): a plain program, run by hand with a curve
// count, a point count, the threads, the step cap, the noise's sigma and optionally the geometry
// (v, p, Rp), e.g.
//   bench/posterior_coverage_bench 300 250 4 20000 0.002 5 0.2 0.4
// It prints one line per curve (fitted value and spread, posterior quantiles, tau, steps) and the
// share of curves whose range holds the truth, with its binomial standard error.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "eclipse_reparametrisation.h"
#include "posterior_injection.h"

int main(int argc, char** argv) {
  const int curves = argc > 1 ? std::atoi(argv[1]) : 300;
  const int points = argc > 2 ? std::atoi(argv[2]) : 250;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
  ConvergenceOptions options;
  options.maxSteps = argc > 4 ? std::atoll(argv[4]) : 20000;
  const long double sigma = argc > 5 ? std::strtold(argv[5], nullptr) : injection::kSigma;
  ParameterVector truth = injection::Truth();
  // Optionally the geometry: v, p, Rp.
  if (argc > 8) {
    truth[kV] = std::strtold(argv[6], nullptr);
    truth[kP] = std::strtold(argv[7], nullptr);
    truth[kRp] = std::strtold(argv[8], nullptr);
  }
  // Entries of theta: t0, tE, tD, Rp, Fs, Fp, s.
  const int entries[] = {0, 1, 2, 3};
  const char* names[] = {"t0", "tE", "tD", "Rp"};
  ParameterVector sampledTruth;
  SamplingFromModel(truth, sampledTruth);
  const long double truthOf[] = {truth[kT0], sampledTruth[kTE], sampledTruth[kTD], truth[kRp]};
  int holds[4] = {0, 0, 0, 0}, sampled = 0, converged = 0;
  for (int k = 0; k < curves; ++k) {
    const injection::CurveResult r =
        injection::SampleCurve(injection::InjectedCurve(1000 + k, points, sigma, truth), 77 + k, threads, 32, options, truth);
    if (!r.sampled) {
      std::printf("curve %d: failed\n", k);
      continue;
    }
    ++sampled;
    converged += r.run.converged;
    std::printf("curve %d: steps %lld%s, acceptance %.3f", k, r.run.steps, r.run.converged ? "" : " (cap)",
                static_cast<double>(r.run.acceptanceFraction));
    for (int j = 0; j < 4; ++j) {
      const ParameterSummary& p = r.run.summary.parameters[entries[j]];
      const bool in = p.quantile16 <= truthOf[j] && truthOf[j] <= p.quantile84;
      holds[j] += in;
      std::printf("  %s %.6f [%.6f %.6f] tau %.0f%s", names[j], static_cast<double>(p.quantile50),
                  static_cast<double>(p.quantile16), static_cast<double>(p.quantile84),
                  static_cast<double>(r.run.tau[entries[j]]), in ? "" : " *");
    }
    std::printf("\n");
  }
  std::printf("%d curves of %d points: %d sampled, %d converged within %lld steps\n", curves, points, sampled,
              converged, options.maxSteps);
  for (int j = 0; j < 4; ++j) {
    const double share = static_cast<double>(holds[j]) / curves;
    std::printf("%s: %.1f %% +- %.1f %% of the 16-84 %% ranges hold the truth\n", names[j], 100 * share,
                100 * std::sqrt(share * (1 - share) / curves));
  }
  return 0;
}
