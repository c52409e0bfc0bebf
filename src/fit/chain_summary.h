// What a sampler's chain says: the integrated autocorrelation time of each parameter with the
// automatic window, the chain's length in units of it, the effective sample size, the acceptance
// fraction and the 16/50/84 % quantiles.
//
// The autocorrelation time follows Goodman & Weare (2010) and Sokal's automatic window as emcee
// computes it: per walker, the autocorrelation function of the series about its own mean,
// rho(t) = sum_i x_i x_{i+t} / sum_i x_i^2; rho averaged over the walkers; tau(M) = 1 + 2 sum_{t=1..M}
// rho(t), and the window M the smallest with M >= c tau(M) (c = 5), else the longest lag n - 1. The
// sums are direct, O(walkers n M): no transform, and the sum stops at the window.
#pragma once

#include <vector>

#include "ensemble_sampler.h"

struct AutocorrelationTime {
  long double tau = 0;  // in samples of the series; NaN when every series is constant or too short
  int window = 0;       // M
};

// series[walker][sample], all of the same length n >= 2. Walkers whose series is constant carry no
// information on tau and are left out of the average.
AutocorrelationTime EstimateAutocorrelationTime(const std::vector<std::vector<long double>>& series,
                                                long double c = 5);

// The q-quantile of the values by linear interpolation between order statistics: position
// h = (n - 1) q of the sorted values (numpy's default). NaN for no values.
long double Quantile(std::vector<long double> values, long double q);

struct ParameterSummary {
  long double tau = 0;               // the autocorrelation time in steps of the sampler
  int window = 0;                    // the automatic window, in stored samples
  long double lengthInTau = 0;       // stored steps x keepEvery / tau
  bool longEnough = false;           // lengthInTau >= the tolerance (50)
  long double effectiveSamples = 0;  // walkers x stored steps / (tau / keepEvery)
  long double mean = 0, standardDeviation = 0;
  long double quantile16 = 0, quantile50 = 0, quantile84 = 0;
};

struct ChainSummary {
  long long storedSteps = 0;          // stored steps used (after the discarded ones)
  long double acceptanceFraction = 0; // accepted / proposed over the run (NaN without proposals)
  bool longEnough = false;            // every parameter passed the length test
  std::vector<ParameterSummary> parameters;
};

// The summary of the chain without its first `discard` stored steps (burn-in).
ChainSummary SummariseChain(const Chain& chain, long long discard, long double c = 5,
                            long double tolerance = 50);
