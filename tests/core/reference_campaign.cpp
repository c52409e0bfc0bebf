// The literal fit campaign (see reference_campaign.h).
#include "reference_campaign.h"

#include <cmath>

#include "number_text.h"
#include "reference_fitter.h"
#include "text_file.h"

namespace reference {

namespace {

// The next varied copy of the measured fluxes and a fresh fit state, as the campaign was first
// written: one step before every fit.
void PrepareVariation(const EvaluationInputs& inputs, DataSet& data, RandomSource& random,
                      FitWork& work) {
  for (int i = 1; i <= data.pointCount; ++i)
    data.variedFluxes[i] = VaryValue(data.measuredFluxes[i], data.fluxErrors[i], random);
  ResetFitState(inputs, work);
}

// A chi² that is no finite number is logged as the program logs it: one fixed text.
void WriteChi2Log(const std::string& fileName, long double chi2) {
  TextFileWriter log;
  log.Open(fileName, TextFileWriter::Mode::kAppend);
  log.WriteLine(std::isfinite(chi2) ? FixedText(chi2, 10, 3) : kChi2NotFinite);
  log.Close();
}

}  // namespace

bool RunFitCampaign(const EvaluationInputs& inputs, DataSet& data, RandomSource& random,
                    const EvaluationOutput& output, const std::string& chi2LogFileName,
                    CampaignResults& results, CampaignTrace* trace) {
  FitWork& work = results.work;
  work.fitter.messages = output.FitterMessages();
  results.completedFits = 0;
  long double chi2 = 10;
  long double lambda = 0;
  bool ok = true;

  for (int j = 1; j <= data.pointCount; ++j) data.firstFitModel[j] = data.fluxes[j];

  auto fitFailed = [&](const std::string& reason) {
    if (!reason.empty()) {
      output.ConsoleLine(reason);
      output.ResultLine(reason);
    }
    output.ConsoleLine("fehlgeschlagen!");
    output.ResultLine("fehlgeschlagen!");
  };

  for (int k = 1; k <= inputs.variationCount; ++k) {
    PrepareVariation(inputs, data, random, work);
    lambda = -0.1L;
    bool failed = false;
    for (int calls = 1;; ++calls) {
      const long double previous = chi2;
      reference::MRQMIN(data.times.data(), data.variedFluxes.data(), data.fluxErrors.data(),
                      data.pointCount, work.parameters, kParameterCount, work.lista,
                      work.freeCount, work.covariance, work.curvature, chi2, lambda, ok,
                      work.fitter);
      if (!ok) {
        fitFailed("");
        failed = true;
        break;
      }
      if (!std::isfinite(chi2)) {
        ok = false;
        fitFailed("Fit " + IntegerText(k) + ": chi² ist keine endliche Zahl");
        failed = true;
        break;
      }
      if (trace != nullptr) ++trace->steps;
      if (std::fabs(previous - chi2) < 0.1L && previous > chi2) {
        if (calls == 1 && trace != nullptr) ++trace->firstTestStops;
        break;
      }
      if (calls == kMaxFitIterations) {
        ok = false;
        fitFailed("Fit " + IntegerText(k) + ": keine Konvergenz nach " +
                  IntegerText(kMaxFitIterations) + " Schritten");
        failed = true;
        break;
      }
    }
    if (failed) break;

    // Leaves the covariance matrix; a singular matrix here only leaves its message.
    lambda = 0;
    reference::MRQMIN(data.times.data(), data.variedFluxes.data(), data.fluxErrors.data(),
                      data.pointCount, work.parameters, kParameterCount, work.lista,
                      work.freeCount, work.covariance, work.curvature, chi2, lambda, ok,
                      work.fitter);

    results.fitted[k] = work.parameters;
    if (k == 1) {
      for (int j = 1; j <= data.pointCount; ++j)
        data.firstFitModel[j] = reference::ModelFlux(results.fitted[1], data.times[j]);
    }
    EclipseDurations(results.fitted[k], results.tE[k], results.tD[k], results.fwhm[k]);
    results.completedFits = k;
  }

  // The sink refers to `output`, which the caller may discard after this call.
  work.fitter.messages = nullptr;
  results.chi2 = chi2;
  results.ok = ok;
  WriteChi2Log(chi2LogFileName, chi2);
  return ok;
}

}  // namespace reference
