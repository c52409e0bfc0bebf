// The error method posterior through Evaluate: the same draws and figures for any thread count
// (also the audit's), priors that by construction decide a parameter (a Gaussian much narrower than
// the likelihood, a uniform range inside it), grazing events and a body larger than the disk (the
// fallback to v and p) sampled to finite draws around the truth, and the audit's counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "coverage_audit.h"
#include "evaluation.h"
#include "evaluation_core.h"
#include "fit_campaign.h"
#include "long_double_assertions.h"

namespace {

// n points over [t0 - 0.35, t0 + 0.35] h: the model of `truth` plus white noise of sigma, errors
// sigma; the start at the truth; trends held.
EvaluationRequest Injected(const ParameterVector& truth, int n, long double sigma, std::uint64_t seed) {
  EvaluationRequest request;
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int t = 0; t < n; ++t) {
    const long double time = truth[kT0] - 0.35L + 0.7L * t / (n - 1);
    request.times.push_back(time);
    request.fluxes.push_back(ModelFlux(truth, time) + sigma * normal(engine));
    request.errors.push_back(sigma);
  }
  request.start = truth;
  request.variationCount = 100;
  request.seed = 5;
  request.threads = 1;
  request.method.method = ErrorMethod::kPosterior;
  request.method.posterior.noise = NoiseKind::kWhite;
  request.method.posterior.maxSteps = 3000;
  return request;
}

const ParameterVector kEclipse = MakeParameterVector(2.75L, 11.24L, 0.6L, 0.2L, 0, 0.39L, 0, 0);

std::vector<long double> Column(const CampaignResults& r, int j) {
  std::vector<long double> values;
  for (int k = 1; k <= r.statisticsFitCount; ++k) values.push_back(r.fitted[k][j]);
  return values;
}

}  // namespace

TEST(PosteriorMethod, SameDrawsFiguresAndAuditForOneAndThreeThreads) {
  EvaluationRequest one = Injected(kEclipse, 150, 0.01L, 1);
  one.method.posterior.noise = NoiseKind::kWhiteAndOu;
  one.method.posterior.maxSteps = 1000;
  one.method.auditCopies = 2;
  EvaluationRequest three = one;
  three.threads = 3;
  EvaluationResult a = Evaluate(one), b = Evaluate(three);
  AuditEvaluation(one, a);
  AuditEvaluation(three, b);
  ASSERT_TRUE(a.Usable());
  ASSERT_TRUE(b.Usable());
  const PosteriorFindings& fa = a.campaign->noise.posterior;
  const PosteriorFindings& fb = b.campaign->noise.posterior;
  EXPECT_TRUE(fa.reparametrised);
  ASSERT_EQ(fa.sampleCount, fb.sampleCount);
  ASSERT_GT(a.campaign->statisticsFitCount, 100);
  for (int k = 1; k <= a.campaign->statisticsFitCount; ++k)
    for (int j = 1; j <= kParameterCount; ++j) ASSERT_TRUE(SameBits(a.campaign->fitted[k][j], b.campaign->fitted[k][j])) << k << " " << j;
  ASSERT_EQ(fa.tau.size(), fb.tau.size());
  for (std::size_t k = 0; k < fa.tau.size(); ++k) EXPECT_TRUE(SameBits(fa.tau[k], fb.tau[k]));
  EXPECT_TRUE(SameBits(fa.acceptance, fb.acceptance));
  ASSERT_EQ(fa.noiseMedian.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(SameBits(fa.noiseMedian[k], fb.noiseMedian[k]));
  const AuditFindings& x = a.campaign->noise.audit;
  const AuditFindings& y = b.campaign->noise.audit;
  EXPECT_EQ(x.copies, 2);
  EXPECT_EQ(x.evaluated, y.evaluated);
  EXPECT_EQ(x.holds, y.holds);
  for (int q = 1; q <= kAuditQuantities; ++q) EXPECT_LE(x.holds[q], x.evaluated);
  // The seed changes the chain.
  EvaluationRequest other = one;
  other.seed = 6;
  const EvaluationResult c = Evaluate(other);
  ASSERT_TRUE(c.Usable());
  EXPECT_FALSE(SameBits(c.campaign->fitted[1][kT0], a.campaign->fitted[1][kT0]));
}

// The posterior is prior times likelihood: a Gaussian prior 30 times narrower than the likelihood's
// width gives (nearly) the prior itself, wherever its mean lies within a few likelihood widths; a
// uniform prior of half a likelihood width holds every draw.
TEST(PosteriorMethod, PriorsMuchNarrowerThanTheLikelihoodDecideTheParameter) {
  EvaluationRequest request = Injected(kEclipse, 150, 0.01L, 2);
  const EvaluationResult free = Evaluate(request);
  ASSERT_TRUE(free.Usable());
  ASSERT_TRUE(free.direct.Ok());
  const long double width = free.direct.errors[kV];
  ASSERT_GT(width, 0.05L) << "premise: the data leave v loose";
  const long double mean = free.direct.parameters[kV] + width, sigma = width / 30;
  request.method.posterior.priors = {{kV, true, mean, sigma, "v"}};
  const long double low = free.direct.parameters[kT0], high = low + free.direct.errors[kT0] / 2;
  request.method.posterior.priors.push_back({kT0, false, low, high, "t0"});
  const EvaluationResult bound = Evaluate(request);
  ASSERT_TRUE(bound.Usable());
  const std::vector<long double> v = Column(*bound.campaign, kV), t0 = Column(*bound.campaign, kT0);
  long double sum = 0;
  for (long double x : v) sum += x;
  EXPECT_NEAR(sum / v.size(), mean, 0.3L * sigma);
  EXPECT_NEAR(bound.campaign->parameterSpreads[kV], sigma, 0.25L * sigma);
  for (long double x : t0) {
    EXPECT_GE(x, low);
    EXPECT_LE(x, high);
  }
  EXPECT_EQ(bound.campaign->noise.posterior.priorEcho, (std::vector<std::string>{"v", "t0"}));
}

// A grazing eclipse (p > 1 - Rp: no inner contacts) and a body larger than the disk (Rp > 1) have no
// tD to sample: v and p are sampled as they are, and the draws are finite, positive in v and p,
// and around the truth.
TEST(PosteriorMethod, GrazingEventsAndLargeBodiesAreSampledInTheModelsOwnTerms) {
  struct Case {
    const char* name;
    ParameterVector truth;
  } cases[] = {
      {"grazing", MakeParameterVector(2.75L, 11.24L, 0.95L, 0.2L, 0, 0.39L, 0, 0)},
      {"Rp 1.5", MakeParameterVector(2.75L, 11.24L, 0.9L, 1.5L, 0.2L, 0.39L, 0, 0)},
  };
  for (const Case& c : cases) {
    const EvaluationRequest request = Injected(c.truth, 200, 0.005L, 3);
    const EvaluationResult r = Evaluate(request);
    ASSERT_TRUE(r.Usable()) << c.name;
    const CampaignResults& campaign = *r.campaign;
    EXPECT_FALSE(campaign.noise.posterior.reparametrised) << c.name;
    for (int k = 1; k <= campaign.statisticsFitCount; ++k) {
      for (int j = 1; j <= kParameterCount; ++j) ASSERT_TRUE(std::isfinite(campaign.fitted[k][j])) << c.name;
      ASSERT_GT(campaign.fitted[k][kV], 0) << c.name;
      ASSERT_GE(campaign.fitted[k][kP], 0) << c.name;
      ASSERT_TRUE(std::isfinite(campaign.tE[k])) << c.name;
    }
    for (int j : {kT0, kV, kP, kRp})
      EXPECT_LT(std::fabs(campaign.parameterMeans[j] - c.truth[j]), 4 * campaign.parameterSpreads[j] + 1e-9L)
          << c.name << " parameter " << j;
  }
}
