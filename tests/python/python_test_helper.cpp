// The C++ side of the Python module's tests: the program's own values for the pytest files to
// compare with, without the module.
//   model: reads "t0 v p Rp Fs Fp m a" / "u1 u2 exposure supersample derivatives" / one time per
//     line from standard input (C99 hexadecimal floats, exact), and prints per time the model and
//     (derivatives 1) the fitter's eight derivative columns as hexadecimal doubles. A supersample
//     of 0 takes batch mode's default count. Values as the plot computes a point (ModelFlux or
//     OptionsModelFlux), columns as the fitter chooses them (plain or with the model's options).
//   fits FILE: writes a TESS-like light curve (rows 3 and 11 flagged, row 7 a NaN flux) and prints
//     per row "time flux error kept" as the file holds them (hexadecimal doubles).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "eclipse_model.h"
#include "exposure.h"
#include "light_curve_fixtures.h"
#include "model_options.h"

namespace {

long double ReadReal() {
  std::string word;
  if (!(std::cin >> word)) {
    std::fprintf(stderr, "python_test_helper: input ends early\n");
    std::exit(2);
  }
  return std::strtold(word.c_str(), nullptr);
}

int Model() {
  ParameterVector parameters;
  for (int j = 1; j <= kParameterCount; ++j) parameters[j] = ReadReal();
  ModelOptions options;
  options.u1 = ReadReal();
  options.u2 = ReadReal();
  options.exposure = ReadReal();
  const int supersample = static_cast<int>(ReadReal());
  const bool derivatives = ReadReal() != 0;
  options.supersample = supersample == 0 ? DefaultSupersample(options.exposure, IngressDuration(parameters))
                                         : supersample;
  std::vector<long double> times;
  std::string word;
  while (std::cin >> word) times.push_back(std::strtold(word.c_str(), nullptr));
  const int n = static_cast<int>(times.size());

  std::vector<ModelPoint> points(times.size());
  std::vector<std::vector<long double>> columns(kParameterCount + 1, std::vector<long double>(times.size()));
  for (int i = 0; i < n; ++i) {
    if (options.Active()) {
      EvaluateOptionsPoint(options, parameters, times[i], points[i]);
    } else {
      EvaluateModelPoint(parameters, times[i], points[i]);
    }
  }
  if (derivatives && n > 0)
    for (int j = 1; j <= kParameterCount; ++j) {
      if (options.Active()) {
        OptionsDerivativeColumn(options, parameters, times.data(), points.data(), n, j, columns[j].data());
      } else {
        ModelDerivativeColumn(parameters, times.data(), points.data(), n, j, columns[j].data());
      }
    }
  for (int i = 0; i < n; ++i) {
    const long double value = options.Active() ? OptionsModelFlux(options, parameters, times[i])
                                               : ModelFlux(parameters, times[i]);
    std::printf("%a", static_cast<double>(value));
    if (derivatives)
      for (int j = 1; j <= kParameterCount; ++j) std::printf(" %a", static_cast<double>(columns[j][i]));
    std::printf("\n");
  }
  return 0;
}

int Fits(const std::string& fileName) {
  // The sample's eclipse in TESS time: 40 points over 1.5 h of the day that starts at BTJD 1600.5.
  const SyntheticCurve curve = MakeCurve(SampleEclipse(6.5L), 1600.5L, 40, 0.75L, 0.004L);
  FitsCurveOptions options;
  options.flagged = {3, 11};
  options.nanRows = {7};
  if (!WriteSpocFits(fileName, curve, options)) {
    std::fprintf(stderr, "python_test_helper: cannot write %s\n", fileName.c_str());
    return 2;
  }
  for (std::size_t i = 0; i < curve.hours.size(); ++i) {
    // As WriteSpocFits stores them: TIME a double, the fluxes and errors single precision reals.
    const double time = static_cast<double>(curve.dayStart + curve.hours[i] / 24);
    const float flux = static_cast<float>(static_cast<double>(curve.fluxes[i]));
    const float error = static_cast<float>(static_cast<double>(curve.sigma));
    const bool kept = i != 3 && i != 11 && i != 7;
    std::printf("%a %a %a %d\n", time, static_cast<double>(flux), static_cast<double>(error), kept ? 1 : 0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "model" && argc == 2) return Model();
  if (command == "fits" && argc == 3) return Fits(argv[2]);
  std::fprintf(stderr, "usage: python_test_helper model < input | python_test_helper fits FILE\n");
  return 2;
}
