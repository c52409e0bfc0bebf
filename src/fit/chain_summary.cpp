// Autocorrelation times by direct sums and the summary statistics of a chain.
#include "chain_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
}

AutocorrelationTime EstimateAutocorrelationTime(const std::vector<std::vector<long double>>& series,
                                                long double c) {
  AutocorrelationTime result;
  // Each early return below hands back this NaN with window 0, so a caller can tell "no estimate"
  // from a number.
  result.tau = kNaN;
  if (series.empty()) return result;
  const std::size_t n = series[0].size();
  if (n < 2) return result;
  // Each informative walker's series about its mean, and its sum of squares.
  std::vector<std::vector<long double>> centred;
  std::vector<long double> zeroLag;
  for (const auto& s : series) {
    // One series of a different length voids the whole estimate, since the lag sums below index
    // every series up to n.
    if (s.size() != n) return result;
    long double mean = 0;
    for (long double x : s) mean += x;
    mean /= n;
    std::vector<long double> y(n);
    long double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      y[i] = s[i] - mean;
      sum += y[i] * y[i];
    }
    // The sum becomes the divisor of rho, so a walker whose sum is zero, infinite or NaN is
    // dropped here, before it could spoil the average.
    if (sum > 0 && std::isfinite(sum)) {
      centred.push_back(std::move(y));
      zeroLag.push_back(sum);
    }
  }
  if (centred.empty()) return result;
  // The 1 is the lag-zero term; each later lag counts twice, for +m and -m.
  long double tau = 1;
  std::size_t m = 1;
  for (; m < n; ++m) {
    long double rho = 0;
    for (std::size_t w = 0; w < centred.size(); ++w) {
      const std::vector<long double>& y = centred[w];
      long double sum = 0;
      for (std::size_t i = 0; i + m < n; ++i) sum += y[i] * y[i + m];
      rho += sum / zeroLag[w];
    }
    tau += 2 * rho / centred.size();
    // tau is updated before the test, so the window includes lag m. If rho were 0 at every lag,
    // tau would stay 1 and c = 5 would stop the loop at m = 5.
    if (static_cast<long double>(m) >= c * tau) break;
  }
  result.tau = tau;
  // When no lag met the condition, m has run on to n, one past the last lag summed.
  result.window = static_cast<int>(m < n ? m : n - 1);
  return result;
}

long double Quantile(std::vector<long double> values, long double q) {
  if (values.empty()) return kNaN;
  std::sort(values.begin(), values.end());
  // For five values and q = 0.16, h is 0.64: the result lies 64 % of the way from the smallest
  // value to the second.
  const long double h = (values.size() - 1) * q;
  const std::size_t below = static_cast<std::size_t>(std::floor(h));
  // At q = 1, h is the last index and has no upper neighbour to interpolate towards.
  if (below + 1 >= values.size()) return values.back();
  return values[below] + (h - below) * (values[below + 1] - values[below]);
}

ChainSummary SummariseChain(const Chain& chain, long long discard, long double c, long double tolerance) {
  ChainSummary summary;
  summary.acceptanceFraction =
      chain.proposals > 0 ? static_cast<long double>(chain.acceptedProposals) / chain.proposals : kNaN;
  const long long total = chain.StoredSteps();
  // A negative discard drops nothing; one beyond the chain leaves n = 0, which makes the
  // statistics below NaN and longEnough false.
  const long long first = std::min(std::max(discard, 0LL), total);
  summary.storedSteps = total - first;
  summary.longEnough = summary.storedSteps > 0;
  const long long n = summary.storedSteps;
  for (int j = 0; j < chain.dimension; ++j) {
    ParameterSummary p;
    std::vector<std::vector<long double>> series(chain.walkers, std::vector<long double>(n));
    std::vector<long double> all;
    all.reserve(static_cast<std::size_t>(n) * chain.walkers);
    long double sum = 0;
    for (int w = 0; w < chain.walkers; ++w)
      for (long long s = 0; s < n; ++s) {
        const long double x = chain.At(first + s, w, j);
        series[w][s] = x;
        all.push_back(x);
        sum += x;
      }
    const AutocorrelationTime act = EstimateAutocorrelationTime(series, c);
    // act.tau counts stored samples. With keepEvery = 10, act.tau = 4 and n = 1000, tau is 40
    // sampler steps, while lengthInTau is 250, because keepEvery cancels there.
    p.tau = act.tau * chain.keepEvery;
    p.window = act.window;
    p.lengthInTau = n / act.tau;
    p.longEnough = p.lengthInTau >= tolerance;  // false for a NaN tau
    p.effectiveSamples = static_cast<long double>(n) * chain.walkers / act.tau;
    if (!all.empty()) {
      // Mean, deviation and quantiles pool all walkers, whereas the autocorrelation takes each
      // walker about its own mean.
      p.mean = sum / all.size();
      long double squares = 0;
      for (long double x : all) squares += (x - p.mean) * (x - p.mean);
      p.standardDeviation = all.size() > 1 ? std::sqrt(squares / (all.size() - 1)) : kNaN;
    } else {
      p.mean = p.standardDeviation = kNaN;
    }
    p.quantile16 = Quantile(all, 0.16L);
    p.quantile50 = Quantile(all, 0.5L);
    p.quantile84 = Quantile(all, 0.84L);
    summary.longEnough = summary.longEnough && p.longEnough;
    summary.parameters.push_back(p);
  }
  return summary;
}
