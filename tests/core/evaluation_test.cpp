// Tests of Evaluate, the one call of an evaluation: the request's checks as ids, a result that is
// the campaign's own (the same bits as running the campaign and the direct fit by hand), a request
// left as it was, a fresh result on every call, each outcome from a case built to end that way,
// and the hooks (progress in order, stopping, a random source of the caller's).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "error_methods.h"
#include "evaluation.h"
#include "evaluation_core.h"
#include "exposure.h"
#include "fit_campaign.h"
#include "levenberg_marquardt.h"
#include "message_catalogue.h"
#include "singular_first_step.h"
#include "test_support.h"

// Readable in a failed expectation: id(name=value, ...).
void PrintTo(const CoreMessage& m, std::ostream* out) {
  *out << m.id << "(";
  for (std::size_t a = 0; a < m.arguments.size(); ++a)
    *out << (a > 0 ? ", " : "") << m.arguments[a].first << "=" << m.arguments[a].second;
  *out << ")";
}

namespace {

const ParameterVector kTruth = MakeParameterVector(2.75L, 11.24L, 0.6L, 0.2L, 0, 0.39L, 0.025L, 0);
const ParameterVector kStart = MakeParameterVector(2.752L, 12.0L, 0.55L, 0.22L, 0.01L, 0.38L, 0, 0);

// Draws 0 only: no fit varies the measured fluxes.
class ZeroRandom : public RandomSource {
 public:
  long double Uniform() override { return 0; }
};

// n points evenly over 0.6 h around t0: the true model plus white noise of sigma 0.01, errors 0.01.
EvaluationRequest Request(int n, int count) {
  EvaluationRequest request;
  std::mt19937_64 engine(3);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int t = 0; t < n; ++t) {
    const long double time = 2.45L + 0.6L * t / (n - 1);
    request.times.push_back(time);
    request.fluxes.push_back(ModelFlux(kTruth, time) + 0.01L * normal(engine));
    request.errors.push_back(0.01L);
  }
  request.start = kStart;
  request.varySlope = true;
  request.varyQuadratic = true;
  request.variationCount = count;
  request.seed = 17;
  request.threads = 2;
  return request;
}

// The same points as a data set and inputs, for running the campaign by hand.
struct ByHand {
  EvaluationInputs inputs;
  std::unique_ptr<DataSet> data = std::make_unique<DataSet>();
  explicit ByHand(const EvaluationRequest& r) {
    inputs.startValues = r.start;
    inputs.varySlope = r.varySlope;
    inputs.varyQuadratic = r.varyQuadratic;
    inputs.variationCount = r.variationCount;
    inputs.held = r.held;
    inputs.model = r.model;
    data->pointCount = static_cast<int>(r.times.size());
    for (std::size_t i = 0; i < r.times.size(); ++i) {
      data->times[i + 1] = r.times[i];
      data->fluxes[i + 1] = data->measuredFluxes[i + 1] = r.fluxes[i];
      data->fluxErrors[i + 1] = r.errors[i];
    }
  }
};

bool SameRequest(const EvaluationRequest& a, const EvaluationRequest& b) {
  auto same = [](const std::vector<long double>& x, const std::vector<long double>& y) {
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (!SameBits(x[i], y[i])) return false;
    return true;
  };
  for (int j = 1; j <= kParameterCount; ++j)
    if (!SameBits(a.start[j], b.start[j]) || a.held[j] != b.held[j]) return false;
  return same(a.times, b.times) && same(a.fluxes, b.fluxes) && same(a.errors, b.errors) &&
         a.variationCount == b.variationCount && a.seed == b.seed && a.threads == b.threads &&
         a.varySlope == b.varySlope && a.varyQuadratic == b.varyQuadratic &&
         a.method.method == b.method.method && a.method.scaleErrors == b.method.scaleErrors &&
         SameBits(a.model.exposure, b.model.exposure) && a.model.supersample == b.model.supersample &&
         SameBits(a.model.u1, b.model.u1) && SameBits(a.model.u2, b.model.u2);
}

TEST(EvaluationRequest, CheckNamesEachProblemById) {
  const struct {
    const char* name;
    void (*change)(EvaluationRequest&);
    std::vector<CoreMessage> expected;
  } cases[] = {
      {"a sound request", [](EvaluationRequest&) {}, {}},
      {"no points", [](EvaluationRequest& r) { r.times.clear(), r.fluxes.clear(), r.errors.clear(); },
       {Say("check.no_points")}},
      {"a flux missing", [](EvaluationRequest& r) { r.fluxes.pop_back(); }, {Say("check.unequal_lengths")}},
      {"count 0", [](EvaluationRequest& r) { r.variationCount = 0; },
       {Say("check.count_out_of_range", {{"count", "0"}})}},
      {"count above the capacity", [](EvaluationRequest& r) { r.variationCount = kDataCapacity + 1; },
       {Say("check.count_out_of_range", {{"count", "1001"}})}},
      {"exposure 0 with 3 sub-samples", [](EvaluationRequest& r) { r.model.supersample = 3; },
       {Say("check.exposure_not_positive")}},
      {"negative exposure", [](EvaluationRequest& r) { r.model.exposure = -0.1L, r.model.supersample = 3; },
       {Say("check.exposure_not_positive")}},
      {"infinite exposure",
       [](EvaluationRequest& r) { r.model.exposure = INFINITY, r.model.supersample = 3; },
       {Say("check.exposure_not_positive")}},
      {"even sub-sample count", [](EvaluationRequest& r) { r.model.exposure = 0.01L, r.model.supersample = 4; },
       {Say("check.supersample_even", {{"count", "4"}})}},
      {"no sub-sample", [](EvaluationRequest& r) { r.model.exposure = 0.01L, r.model.supersample = 0; },
       {Say("check.supersample_below_one", {{"count", "0"}})}},
      {"too many sub-samples",
       [](EvaluationRequest& r) { r.model.exposure = 0.01L, r.model.supersample = kMaxSupersample + 2; },
       {Say("check.supersample_too_large", {{"count", "1003"}, {"most", "1001"}})}},
      {"the most sub-samples",
       [](EvaluationRequest& r) { r.model.exposure = 0.01L, r.model.supersample = kMaxSupersample; }, {}},
      {"an exposure and one sub-sample", [](EvaluationRequest& r) { r.model.exposure = 0.01L; }, {}},
      // 1 - u1 - u2 < 0 at the limb (x = 1 - mu = 1).
      {"limb darker than black", [](EvaluationRequest& r) { r.model.u1 = 1.5L, r.model.u2 = 0.5L; },
       {Say("check.limb_darkening_negative")}},
      // 1 - 2.5 x + 1.5 x² (u2 = -1.5) has its minimum -1/24 at x = 5/6, inside the disk.
      {"negative inside the disk", [](EvaluationRequest& r) { r.model.u1 = 2.5L, r.model.u2 = -1.5L; },
       {Say("check.limb_darkening_negative")}},
      {"limb darkening just at zero", [](EvaluationRequest& r) { r.model.u1 = 0.5L, r.model.u2 = 0.5L; }, {}},
      {"limb darkening not finite", [](EvaluationRequest& r) { r.model.u1 = NAN; },
       {Say("check.limb_darkening_not_finite")}},
      {"two problems, in order",
       [](EvaluationRequest& r) { r.variationCount = -2, r.model.exposure = 0.01L, r.model.supersample = 2; },
       {Say("check.count_out_of_range", {{"count", "-2"}}), Say("check.supersample_even", {{"count", "2"}})}},
  };
  for (const auto& c : cases) {
    EvaluationRequest request = Request(20, 5);
    c.change(request);
    EXPECT_EQ(request.Check(), c.expected) << c.name;
  }
}

TEST(Evaluate, IsTheCampaignAndTheDirectFitBitForBitAndLeavesTheRequestAlone) {
  const TemporaryDirectory dir;
  const EvaluationRequest request = Request(80, 12);
  const EvaluationRequest before = request;
  const EvaluationResult result = Evaluate(request);
  ASSERT_EQ(result.outcome, EvaluationOutcome::kCompleted);
  EXPECT_TRUE(result.Usable());
  EXPECT_TRUE(SameRequest(request, before));
  EXPECT_EQ(result.fitCount, 12);
  EXPECT_TRUE(result.lines.empty());
  EXPECT_TRUE(result.chi2Logged);
  // Nothing written: the chi² log and the result file are the callers'.
  EXPECT_FALSE(std::filesystem::exists("test.txt"));

  ByHand hand(request);
  auto campaign = std::make_unique<CampaignResults>();
  MersenneTwisterRandom random;
  random.Seed(17);
  CampaignOptions options;
  options.threads = 1;
  RunFitCampaign(hand.inputs, *hand.data, random, EvaluationOutput{}, "", *campaign, options);
  ComputeStatistics(12, *campaign);
  const DirectFitResult direct = FitMeasurements(hand.inputs, *hand.data);
  ASSERT_EQ(campaign->completedFits, 12);
  EXPECT_EQ(result.campaign->completedFits, 12);
  for (int k = 1; k <= 12; ++k) {
    for (int j = 1; j <= kParameterCount; ++j)
      ASSERT_TRUE(SameBits(result.campaign->fitted[k][j], campaign->fitted[k][j])) << k << " " << j;
    EXPECT_TRUE(SameBits(result.campaign->fitChi2[k], campaign->fitChi2[k])) << k;
  }
  for (int j = 1; j <= kParameterCount; ++j) {
    EXPECT_TRUE(SameBits(result.campaign->parameterMeans[j], campaign->parameterMeans[j])) << j;
    EXPECT_TRUE(SameBits(result.direct.parameters[j], direct.parameters[j])) << j;
    EXPECT_TRUE(SameBits(result.direct.errors[j], direct.errors[j])) << j;
  }
  EXPECT_TRUE(result.direct.Ok());
  EXPECT_TRUE(SameBits(result.campaign->chi2, campaign->chi2));
  for (int i = 1; i <= 80; ++i) {
    EXPECT_TRUE(SameBits(result.firstFitModel[i], hand.data->firstFitModel[i])) << i;
    EXPECT_TRUE(SameBits(result.variedFluxes[i], hand.data->variedFluxes[i])) << i;
  }
  // The noise diagnostics are those of the direct fit's residuals.
  NoiseSummary noise;
  DiagnoseResiduals(hand.inputs, *hand.data, direct.parameters, true, noise);
  EXPECT_TRUE(SameBits(result.campaign->noise.reducedChi2, noise.reducedChi2));
  EXPECT_TRUE(SameBits(result.campaign->noise.beta, noise.beta));
}

// A long series (enough points that the direct fit's steps and beta's bin sizes are shared out)
// evaluated on one thread and on several: the direct fit, its covariance, the noise diagnostics,
// the scaled errors and every fit the same bits, for mc (the direct fit beside the campaign) and
// for ar with --scale-errors (the direct fit before it).
TEST(Evaluate, ALongSeriesGivesTheSameBitsOnOneThreadAndOnSeveral) {
  for (const ErrorMethod method : {ErrorMethod::kMonteCarlo, ErrorMethod::kAutoregressive}) {
    SCOPED_TRACE(ErrorMethodName(method));
    EvaluationRequest request = Request(3 * kPointsPerFitterThread + 59, 3);
    request.method.method = method;
    request.method.scaleErrors = method == ErrorMethod::kAutoregressive;
    request.threads = 1;
    const EvaluationResult one = Evaluate(request);
    request.threads = 4;
    const EvaluationResult four = Evaluate(request);
    ASSERT_TRUE(one.Usable());
    ASSERT_TRUE(four.Usable());
    ASSERT_TRUE(one.direct.Ok());
    EXPECT_TRUE(SameBits(one.direct.chi2, four.direct.chi2));
    for (int j = 1; j <= kParameterCount; ++j) {
      EXPECT_TRUE(SameBits(one.direct.parameters[j], four.direct.parameters[j])) << j;
      EXPECT_TRUE(SameBits(one.direct.errors[j], four.direct.errors[j])) << j;
      for (int k = 1; k <= kParameterCount; ++k)
        EXPECT_TRUE(SameBits(one.direct.correlation[j][k], four.direct.correlation[j][k])) << j << "," << k;
    }
    ASSERT_TRUE(std::isfinite(one.campaign->noise.beta));
    EXPECT_TRUE(SameBits(one.campaign->noise.beta, four.campaign->noise.beta));
    EXPECT_TRUE(SameBits(one.campaign->noise.reducedChi2, four.campaign->noise.reducedChi2));
    EXPECT_TRUE(SameBits(one.campaign->noise.scaleFactor, four.campaign->noise.scaleFactor));
    ASSERT_EQ(one.campaign->completedFits, four.campaign->completedFits);
    for (int k = 1; k <= one.campaign->completedFits; ++k)
      for (int j = 1; j <= kParameterCount; ++j)
        EXPECT_TRUE(SameBits(one.campaign->fitted[k][j], four.campaign->fitted[k][j])) << k << " " << j;
    ASSERT_EQ(one.fluxErrors.size(), four.fluxErrors.size());
    for (std::size_t i = 1; i < one.fluxErrors.size(); ++i)
      ASSERT_TRUE(SameBits(one.fluxErrors[i], four.fluxErrors[i])) << i;
  }
}

TEST(Evaluate, EveryCallBuildsAFreshResult) {
  const EvaluationRequest large = Request(80, 12);
  EvaluationRequest small = Request(80, 3);
  const EvaluationResult first = Evaluate(large);
  const EvaluationResult second = Evaluate(small);
  const EvaluationResult again = Evaluate(small);
  ASSERT_EQ(first.campaign->completedFits, 12);
  EXPECT_EQ(second.campaign->completedFits, 3);
  // Nothing of the earlier, larger campaign stands in the slots above the later one's fits.
  for (int k = 4; k <= 12; ++k) EXPECT_EQ(second.campaign->fitted[k][kT0], 0) << k;
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= kParameterCount; ++j)
      EXPECT_TRUE(SameBits(second.campaign->fitted[k][j], again.campaign->fitted[k][j]));
}

TEST(Evaluate, PermutationRunsOneFitPerShiftWithoutChangingTheRequest) {
  EvaluationRequest request = Request(40, 100);
  request.method.method = ErrorMethod::kPermutation;
  const EvaluationResult result = Evaluate(request);
  ASSERT_TRUE(result.direct.Ok());
  EXPECT_EQ(request.variationCount, 100);
  EXPECT_EQ(result.fitCount, 39);
  EXPECT_EQ(result.campaign->noise.shiftCount, 39);
  // One fit per shift: those that completed are in the statistics, a failed one is counted.
  EXPECT_EQ(result.campaign->completedFits + result.campaign->failedCopies, 39);
  EXPECT_LE(result.campaign->failedCopies, MostFailedCopies(39));
  EXPECT_EQ(result.campaign->statisticsFitCount, result.campaign->completedFits);
  EXPECT_EQ(result.outcome, EvaluationOutcome::kCompleted);
}

TEST(Evaluate, EachOutcomeFromACaseThatEndsThatWay) {
  // Refused: the check's ids, nothing run, no hook called.
  {
    EvaluationRequest request = Request(20, 0);
    int calls = 0;
    EvaluationHooks hooks;
    hooks.progress = [&calls](std::int32_t, std::int32_t) { return ++calls, HookAnswer::kGoOn; };
    const EvaluationResult result = Evaluate(request, hooks);
    EXPECT_EQ(result.outcome, EvaluationOutcome::kRefused);
    EXPECT_FALSE(result.Usable());
    EXPECT_EQ(result.refusals, request.Check());
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(result.chi2Logged);
  }
  // A failed fit: the campaign's first fit meets a singular matrix by construction.
  {
    const auto data = singular_first_step::Measurements(9.95L);
    ASSERT_TRUE(singular_first_step::FirstCallLeavesASingularCurvature(*data, 9.95L));
    EvaluationRequest request;
    for (int i = 1; i <= data->pointCount; ++i) {
      request.times.push_back(data->times[i]);
      request.fluxes.push_back(data->measuredFluxes[i]);
      request.errors.push_back(data->fluxErrors[i]);
    }
    request.start = singular_first_step::Start();
    request.variationCount = 1;
    // No variation: the varied fluxes are the measured ones, as in the campaign's own test.
    ZeroRandom zero;
    EvaluationHooks hooks;
    hooks.random = &zero;
    const EvaluationResult result = Evaluate(request, hooks);
    EXPECT_EQ(result.outcome, EvaluationOutcome::kCampaignFailed);
    EXPECT_FALSE(result.Usable());
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[0].message, Say("fit.line", {{"text", "pause 2 in GAUSSJ - singular matrix"}}));
    EXPECT_EQ(result.lines[1].message, Say("campaign.failed"));
    EXPECT_EQ(Text(result.lines[1].message), "fehlgeschlagen!");
    EXPECT_EQ(result.lines[1].destination, MessageDestination::kConsoleAndResultFile);
    EXPECT_TRUE(result.chi2Logged);
    EXPECT_EQ(Chi2LogContents(result.campaign->chi2), "chi^2\r\n     9.950\r\n");
  }
  // A refused method: ar needs the residuals of a direct fit that converged.
  {
    EvaluationRequest request = Request(20, 10);
    request.method.method = ErrorMethod::kAutoregressive;
    request.start[kT0] = 40;  // far from every point: no step lowers chi², the direct fit fails
    request.start[kV] = 100;
    const EvaluationResult result = Evaluate(request);
    ASSERT_FALSE(result.direct.Ok());
    EXPECT_EQ(result.outcome, EvaluationOutcome::kMethodRefused);
    EXPECT_EQ(result.campaign->noise.refusal, NoiseSummary::Refusal::kNoDirectFit);
    EXPECT_FALSE(result.chi2Logged);  // the chi² log keeps only its heading
    EXPECT_EQ(result.fitCount, 10);
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[0].message, Say("method.no_direct_fit", {{"method", "ar"}}));
    EXPECT_EQ(Text(result.lines[0].message),
              "Der Fit der Messwerte ist fehlgeschlagen: ohne seine Residuen kein Fehlerverfahren ar");
    EXPECT_EQ(result.lines[0].destination, MessageDestination::kConsoleAndResultFile);
    EXPECT_EQ(result.campaign->completedFits, 0);
  }
  // Cancelled: the hook says stop after fit 3 of 10.
  {
    const EvaluationRequest request = Request(80, 10);
    std::vector<std::int32_t> seen;
    EvaluationHooks hooks;
    hooks.progress = [&seen](std::int32_t done, std::int32_t count) {
      EXPECT_EQ(count, 10);
      seen.push_back(done);
      return done == 3 ? HookAnswer::kStop : HookAnswer::kGoOn;
    };
    const EvaluationResult result = Evaluate(request, hooks);
    EXPECT_EQ(result.outcome, EvaluationOutcome::kCancelled);
    EXPECT_FALSE(result.Usable());
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(result.campaign->completedFits, 3);
    EXPECT_EQ(result.campaign->statisticsFitCount, 3);
  }
}

TEST(Evaluate, DrawsFromTheHooksRandomSourceInsteadOfTheSeed) {
  EvaluationRequest seeded = Request(80, 4);
  seeded.seed = 5;
  EvaluationRequest other = seeded;
  other.seed = 999;
  MersenneTwisterRandom source;
  source.Seed(5);
  EvaluationHooks hooks;
  hooks.random = &source;
  const EvaluationResult bySeed = Evaluate(seeded);
  const EvaluationResult byHook = Evaluate(other, hooks);
  const EvaluationResult byOtherSeed = Evaluate(other);
  for (int k = 1; k <= 4; ++k)
    EXPECT_TRUE(SameBits(bySeed.campaign->fitted[k][kT0], byHook.campaign->fitted[k][kT0])) << k;
  EXPECT_FALSE(SameBits(bySeed.campaign->fitted[1][kT0], byOtherSeed.campaign->fitted[1][kT0]));
}

}  // namespace
