// Fits of eclipses that the plain model does not describe, made by brute force from the truth: an
// eclipse smeared by long exposures, and one of a limb-darkened body. With the matching model option
// the campaign recovers the truth within its spreads; the smeared one fitted without the option
// misses the contacts and Rp by many spreads.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "exposure.h"
#include "fit_campaign.h"
#include "limb_darkening_reference.h"
#include "model_options.h"
#include "temporary_directory.h"
#include "test_support.h"
#include "text_file.h"

namespace {

// A campaign in a directory of its own, with its chi² log and result file.
struct Campaign {
  TemporaryDirectory directory;
  TextFileWriter resultFile;
  EvaluationOutput output;
  std::unique_ptr<CampaignResults> results = std::make_unique<CampaignResults>();

  Campaign() {
    ReplaceFileContents("test.txt", kChi2LogHeading);
    resultFile.Open("ergebnis.txt", TextFileWriter::Mode::kCreate);
    output.resultFile = &resultFile;
  }
  const CampaignResults& Run(const EvaluationInputs& inputs, DataSet& data, int threads = 0) {
    MersenneTwisterRandom random;
    random.Seed(2026);
    CampaignOptions options;
    options.threads = threads;
    EXPECT_TRUE(RunFitCampaign(inputs, data, random, output, "test.txt", *results, options));
    EXPECT_EQ(results->completedFits, inputs.variationCount);
    ComputeStatistics(inputs.variationCount, *results);
    return *results;
  }
};

// n points every `cadence` hours centred on t0 of the truth, fluxes from `flux` plus seeded normal
// noise of size `noise`, which is also every point's error.
template <class Flux>
std::unique_ptr<DataSet> Measurements(long double t0, int n, long double cadence, long double noise,
                                      Flux flux) {
  auto data = std::make_unique<DataSet>();
  std::mt19937_64 engine(11);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int i = 1; i <= n; ++i) {
    data->times[i] = t0 + (i - 1 - (n - 1) / 2.0L) * cadence;
    data->measuredFluxes[i] = data->fluxes[i] = flux(data->times[i]) + noise * normal(engine);
    data->fluxErrors[i] = noise;
  }
  data->pointCount = n;
  return data;
}

// How many spreads the campaign's mean lies from the truth.
long double Spreads(long double mean, long double spread, long double truth) {
  return std::fabs(mean - truth) / spread;
}

// t0, v, p, Rp, Fs, Fp, m, a: a total eclipse (contacts at distances 1.15 and 0.85) lasting
// tE = 2 sqrt(1.15^2 - 0.09) / 10 = 0.222 h, its ingress 0.031 h.
const ParameterVector kTruth = MakeParameterVector(2.75L, 10, 0.3L, 0.15L, 10, 1, 0, 0);
const ParameterVector kStart = MakeParameterVector(2.752L, 9.5L, 0.25L, 0.16L, 10.01L, 0.98L, 0, 0);

struct Durations {
  long double tE, tD;
};
Durations TrueDurations() {
  long double tE = 0, tD = 0, fwhm = 0;
  EclipseDurations(kTruth, tE, tD, fwhm);
  return {tE, tD};
}

TEST(ModelOptionsFit, SmearedEclipseNeedsTheExposure) {
  // Exposures as long as the cadence, about 25 of them in the event, each the mean of 2001
  // instantaneous fluxes; an exposure lasts 0.28 ingress durations. The noise, 1e-4 of the depth,
  // makes the spreads far smaller than what the smear does to the plain model's fit.
  const Durations truth = TrueDurations();
  const long double exposure = truth.tE / 25;
  auto smeared = [&](long double t) {
    long double sum = 0;
    for (int j = 0; j < 2001; ++j) sum += ModelFlux(kTruth, t - exposure / 2 + exposure * (j + 0.5L) / 2001);
    return sum / 2001;
  };
  const std::unique_ptr<DataSet> measured = Measurements(kTruth[kT0], 45, exposure, 1e-4L, smeared);

  EvaluationInputs inputs = Inputs(kStart, 30, false, false);
  inputs.model.exposure = exposure;
  inputs.model.supersample = DefaultSupersample(exposure, IngressDuration(kStart));
  ASSERT_GE(inputs.model.supersample, 3);
  {
    Campaign campaign;
    DataSet data = *measured;
    const CampaignResults& r = campaign.Run(inputs, data);
    EXPECT_LT(Spreads(r.tEMean, r.tESpread, truth.tE), 3) << static_cast<double>(r.tEMean);
    EXPECT_LT(Spreads(r.tDMean, r.tDSpread, truth.tD), 3) << static_cast<double>(r.tDMean);
    EXPECT_LT(Spreads(r.parameterMeans[kT0], r.parameterSpreads[kT0], kTruth[kT0]), 3);
    EXPECT_LT(Spreads(r.parameterMeans[kRp], r.parameterSpreads[kRp], kTruth[kRp]), 3)
        << static_cast<double>(r.parameterMeans[kRp]);
  }
  {
    Campaign campaign;
    DataSet data = *measured;
    const CampaignResults& r = campaign.Run(Inputs(kStart, 30, false, false), data);
    EXPECT_GT(Spreads(r.tEMean, r.tESpread, truth.tE), 10) << static_cast<double>(r.tEMean);
    EXPECT_GT(Spreads(r.tDMean, r.tDSpread, truth.tD), 10) << static_cast<double>(r.tDMean);
    EXPECT_GT(Spreads(r.parameterMeans[kRp], r.parameterSpreads[kRp], kTruth[kRp]), 10)
        << static_cast<double>(r.parameterMeans[kRp]);
  }
}

TEST(ModelOptionsFit, LimbDarkenedEclipseIsFittedWithTheLaw) {
  // A partial and then annular passage of the front disk over a body of radius 0.5, every flux
  // from the brute-force integral over the body's disk.
  const ParameterVector truth = MakeParameterVector(2.75L, 10, 0.2L, 0.5L, 10, 1, 0, 0);
  const long double u1 = 0.4L, u2 = 0.25L;
  auto darkened = [&](long double t) {
    const long double s = (t - truth[kT0]) * truth[kV];
    const long double d = std::sqrt(truth[kP] * truth[kP] + s * s);
    return truth[kFs] + truth[kFp] * (1 - ld_reference::LostFraction(d / truth[kRp], 1 / truth[kRp], u1, u2));
  };
  const std::unique_ptr<DataSet> measured = Measurements(truth[kT0], 61, 0.006L, 1e-3L, darkened);
  EvaluationInputs inputs = Inputs(MakeParameterVector(2.752L, 9.5L, 0.25L, 0.45L, 10.01L, 0.98L, 0, 0),
                                   30, false, false);
  inputs.model.u1 = u1;
  inputs.model.u2 = u2;
  Campaign campaign;
  DataSet data = *measured;
  const CampaignResults& r = campaign.Run(inputs, data);
  EXPECT_LT(Spreads(r.parameterMeans[kRp], r.parameterSpreads[kRp], truth[kRp]), 3)
      << static_cast<double>(r.parameterMeans[kRp]) << " ± " << static_cast<double>(r.parameterSpreads[kRp]);
  EXPECT_LT(Spreads(r.parameterMeans[kT0], r.parameterSpreads[kT0], truth[kT0]), 3)
      << static_cast<double>(r.parameterMeans[kT0]) << " ± " << static_cast<double>(r.parameterSpreads[kT0]);
}

TEST(ModelOptionsFit, CampaignWithOptionsIsTheSameForAnyThreadCount) {
  const std::unique_ptr<DataSet> measured =
      Measurements(kTruth[kT0], 45, 0.01L, 1e-3L, [](long double t) { return ModelFlux(kTruth, t); });
  EvaluationInputs inputs = Inputs(kStart, 6, true, false);
  inputs.model.exposure = 0.01L;
  inputs.model.supersample = 5;
  inputs.model.u1 = 0.3L;
  inputs.model.u2 = 0.2L;
  Campaign one, three;
  DataSet a = *measured, b = *measured;
  const CampaignResults& r1 = one.Run(inputs, a, 1);
  const CampaignResults& r3 = three.Run(inputs, b, 3);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(r1.fitted[k].value, r3.fitted[k].value) << k;
  EXPECT_EQ(a.firstFitModel, b.firstFitModel);
}

}  // namespace
