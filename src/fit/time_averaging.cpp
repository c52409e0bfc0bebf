// The time-averaging factor beta of a fit's normalised residuals (TimeAveragingFactor, declared
// with the other noise statistics in noise_statistics.h): the bins of each size summed in order,
// four sizes in one walk, the sizes shared out over threads.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "noise_statistics.h"
#include "noise_statistics_common.h"
#include "parts_on_threads.h"

using noise_statistics_common::AllFinite;
using noise_statistics_common::kNaN;

namespace {

// beta_M of bin size m from the means of its bins.
long double BinBeta(const std::vector<long double>& means, long long m, long double sigma1) {
  const long long bins = static_cast<long long>(means.size());
  long double meanOfMeans = 0;
  for (long long k = 0; k < bins; ++k) meanOfMeans += means[k];
  meanOfMeans /= bins;
  long double spread = 0;
  for (long double v : means) spread += (v - meanOfMeans) * (v - meanOfMeans);
  const long double sigmaM = std::sqrt(spread / bins);
  const long double white = sigma1 / std::sqrt(static_cast<long double>(m)) *
                            std::sqrt(static_cast<long double>(bins) / (bins - 1));
  return sigmaM / white;
}

// The bin means of four bin sizes m0..m0+3 (each with n / m >= 2 bins) in one walk over the values:
// every value read once is added to the running sum of each size's current bin, so that the four
// chains of additions overlap, and each bin's sum is still the sum of its own values in order from
// +0. means[k] receives the n / (m0 + k) means of size m0 + k.
void FourBinMeans(const long double* x, long long n, long long m0,
                  std::array<std::vector<long double>, 4>& means) {
  const long long z0 = m0, z1 = m0 + 1, z2 = m0 + 2, z3 = m0 + 3;
  for (int k = 0; k < 4; ++k) means[k].resize(n / (m0 + k));
  long double* o0 = means[0].data();
  long double* o1 = means[1].data();
  long double* o2 = means[2].data();
  long double* o3 = means[3].data();
  // The ends of the whole bins; the shortest one is that of the largest size or of another.
  long long common = n;
  for (int k = 0; k < 4; ++k) common = std::min(common, n / (m0 + k) * (m0 + k));
  long long n0 = z0, n1 = z1, n2 = z2, n3 = z3;
  long double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  long long i = 0;
  // Up to the end of the shortest whole-bin span all four sizes take every value.
  while (i < common) {
    const long long limit = std::min(std::min(n0, n1), std::min(n2, n3));
    for (; i < limit; ++i) {
      const long double v = x[i];
      s0 += v;
      s1 += v;
      s2 += v;
      s3 += v;
    }
    if (i == n0) { *o0++ = s0 / z0; s0 = 0; n0 += z0; }
    if (i == n1) { *o1++ = s1 / z1; s1 = 0; n1 += z1; }
    if (i == n2) { *o2++ = s2 / z2; s2 = 0; n2 += z2; }
    if (i == n3) { *o3++ = s3 / z3; s3 = 0; n3 += z3; }
  }
  // The rest of each size's bins on their own, the current bin's sum carried on.
  const std::array<long double, 4> carried = {s0, s1, s2, s3};
  const std::array<long long, 4> next = {n0, n1, n2, n3};
  const std::array<long double*, 4> out = {o0, o1, o2, o3};
  for (int k = 0; k < 4; ++k) {
    const long long size = m0 + k, end = n / size * size;
    long double sum = carried[k];
    long double* o = out[k];
    long long boundary = next[k];
    for (long long j = common; j < end; ++j) {
      sum += x[j];
      if (j + 1 == boundary) {
        *o++ = sum / size;
        sum = 0;
        boundary += size;
      }
    }
  }
}

// The bin means of one bin size, one bin after another.
void BinMeans(const long double* x, long long n, long long m, std::vector<long double>& means) {
  const long long bins = n / m;
  means.resize(bins);
  for (long long b = 0; b < bins; ++b) {
    long double s = 0;
    for (long long i = b * m; i < (b + 1) * m; ++i) s += x[i];
    means[b] = s / m;
  }
}

}  // namespace

TimeAveraging TimeAveragingFactor(const std::vector<long double>& normalisedResiduals,
                                  long double durationPoints, int threads) {
  TimeAveraging result;
  result.beta = kNaN;
  const long long n = static_cast<long long>(normalisedResiduals.size());
  if (!(durationPoints > 0) || n < 2 || !AllFinite(normalisedResiduals)) return result;
  const long double cap = n;  // bin sizes beyond n / 2 never qualify
  const long long lowest = std::max(1LL, static_cast<long long>(std::min(durationPoints / 2, cap) + 0.5L));
  const long long highest =
      std::min(n / 2, static_cast<long long>(std::min(2 * durationPoints, cap) + 0.5L));
  long double mean = 0;
  for (long double z : normalisedResiduals) mean += z;
  mean /= n;
  long double variance = 0;
  for (long double z : normalisedResiduals) variance += (z - mean) * (z - mean);
  const long double sigma1 = std::sqrt(variance / n);
  if (!(sigma1 > 0)) return result;
  if (highest < lowest) return result;
  const long long sizes = highest - lowest + 1;
  result.binSizes.resize(sizes);
  result.binBetas.resize(sizes);
  // The bin sizes in groups of four, the threads taking the groups in turn; the mean over them in
  // order.
  const long long groups = (sizes + 3) / 4;
  auto work = [&](long long start, long long step) {
    std::array<std::vector<long double>, 4> means;
    for (long long g = start; g < groups; g += step) {
      const long long k0 = 4 * g;
      if (k0 + 4 <= sizes) {
        FourBinMeans(normalisedResiduals.data(), n, lowest + k0, means);
      } else {
        for (long long k = k0; k < sizes; ++k)
          BinMeans(normalisedResiduals.data(), n, lowest + k, means[k - k0]);
      }
      for (long long k = k0; k < sizes && k < k0 + 4; ++k) {
        result.binSizes[k] = static_cast<int>(lowest + k);
        result.binBetas[k] = BinBeta(means[k - k0], lowest + k, sigma1);
      }
    }
  };
  // Part t takes the groups t, t + parts, ...; the parts whose threads cannot be started fall to
  // the caller.
  const int parts = static_cast<int>(std::min<long long>(std::max(threads, 1), groups));
  parts_on_threads::OnThreads(parts, [&](int part) { work(part, parts); });
  long double sum = 0;
  for (long double beta : result.binBetas) sum += beta;
  result.beta = sum / result.binSizes.size();
  return result;
}
