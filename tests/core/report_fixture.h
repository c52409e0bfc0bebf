// The finished evaluation the report tests share: round means and spreads, and the result file's
// block of it as bytes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fit_campaign.h"
#include "inputs_and_data.h"
#include "report_layout.h"
#include "results_report.h"

namespace report_fixture {

using Lines = std::vector<std::string>;

// A finished evaluation with round numbers: 100 variations, factor typed as "1,5", both trends
// varied, and 11 measurements lying one error above or below the mean model, so that the reduced
// chi² is 11 / (11 - 9) = 5.5.
struct Evaluation {
  EvaluationInputs inputs;
  std::unique_ptr<DataSet> data = std::make_unique<DataSet>();
  std::unique_ptr<CampaignResults> results = std::make_unique<CampaignResults>();

  Evaluation() {
    inputs.measurementFileName = "/home/anna/Messungen/stern.csv";
    inputs.variationCount = 100;
    inputs.errorMagnificationText = "1,5";
    inputs.varySlope = true;
    inputs.varyQuadratic = true;
    CampaignResults& r = *results;
    r.statisticsFitCount = 100;
    r.parameterMeans = MakeParameterVector(18.0L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, -0.5L);
    r.parameterSpreads =
        MakeParameterVector(0.0005L, 0.25L, 0.01L, 0.002L, 0.001L, 0.003L, 0.004L, 0.05L);
    r.tEMean = 0.141L, r.tESpread = 0.0012L;
    r.tDMean = 0.12L, r.tDSpread = 0.0024L;
    r.fwhmMean = 0.1305L, r.fwhmSpread = 0.0018L;
    SetMeasurements(11, 1);
  }

  // n points, each `sigmas` errors of 0.5 away from the mean model.
  void SetMeasurements(int n, long double sigmas) {
    data->pointCount = n;
    for (int i = 1; i <= n; ++i) {
      data->times[i] = 17.9L + 0.02L * i;
      data->fluxErrors[i] = 0.5L;
      const long double model = ModelFlux(results->parameterMeans, data->times[i]);
      data->measuredFluxes[i] = model + (i % 2 == 0 ? 1 : -1) * sigmas * 0.5L;
      data->fluxes[i] = -1;  // the report does not use these
    }
  }

  Lines Screen() const { return ReportScreenLines(inputs, *data, *results); }
  Lines File() const { return ReportFileLines(inputs, *data, *results); }
};

// The same block as it lands in the file: Windows-1252, CR LF.
const std::string kFileBytes =
    "Fit-Ergebnisse:\r\n"
    "Anzahl der Zufallsvariationen = 100\r\n"
    "Vergr\xF6\xDF" "erung der Fehler um den Faktor 1,5\r\n"
    "\r\n"
    "Modellparameter:\r\n"
    "t0 = 18.000000h\xB1      1.80s\r\n"
    "   = 0.2500000d\xB1 0.0000208d\r\n"
    " v =11.240000\xB1 0.250000\r\n"
    " p = 0.720000\xB1 0.010000\r\n"
    "Rp = 0.070700\xB1 0.002000\r\n"
    "Fs = 0.000000\xB1 0.001000\r\n"
    "Fp = 0.392600\xB1 0.003000\r\n"
    "tE = 0.0058750d\xB1 0.0000500d\r\n"
    "   =     507.6s\xB1       4.3s\r\n"
    "tD = 0.0050000d\xB1 0.0001000d\r\n"
    "   =     432.0s\xB1       8.6s\r\n"
    "FWHM = 0.0054375d\xB1 0.0000750d\r\n"
    "     =    469.80s\xB1      6.48s\r\n"
    "m  = 0.025000\xB1 0.004000\r\n"
    "a  =-0.500000\xB1 0.050000\r\n"
    "chi\xB2(reduziert) = 5.50\r\n"
    "\r\n";

}  // namespace report_fixture
