// What one evaluation works on: the inputs as typed and as converted, the data set of measurements,
// and where its lines go (the console at the text cursor and the result file). Free of dialogs, so
// the evaluation can also run without the GUI.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "eclipse_model.h"
#include "levenberg_marquardt.h"
#include "text_file.h"

constexpr int kDataCapacity = 1000;

// 1-based array of the data set's capacity; element 0 is unused.
using DataArray = std::array<long double, kDataCapacity + 1>;

struct DataSet {
  DataArray times{};           // hours UT
  DataArray fluxes{};          // as read
  DataArray measuredFluxes{};  // copy of the fluxes taken right after reading
  DataArray variedFluxes{};    // renewed before every fit
  DataArray fluxErrors{};      // already multiplied by the error magnification factor
  // The first fit's model values at the times, set by the campaign (the fluxes as read when its
  // first fit does not complete); the plot takes its flux range from them.
  DataArray firstFitModel{};
  std::int32_t pointCount = 0;
};

// Prompted values keep the text as typed (also the next default) and the converted value.
struct EvaluationInputs {
  std::string measurementFileName = "messdaten_2014-04-21.csv";
  std::string resultFileName;
  std::string variationCountText = "100";
  std::int32_t variationCount = 0;
  std::string errorMagnificationText = "1";
  long double errorMagnificationFactor = 0;
  // Texts and values of t0, v, p, Rp, Fs, Fp, m, a at indices 1..8.
  std::array<std::string, kParameterCount + 1> startValueTexts{
      "", "2.75", "11.24", "0.72", "0.0707", "0.0", "0.3926", "0.025", "0"};
  ParameterVector startValues;
  std::string slopeAnswer = "j";
  std::string quadraticAnswer = "j";
  bool varySlope = false;
  bool varyQuadratic = false;
  // Parameters the user holds at their start values (--fix, a start value typed with a trailing
  // "!"), at indices 1..8. The trends are held besides while their vary answers say no.
  std::array<bool, kParameterCount + 1> held{};
  ParameterVector startParameters;  // the initial model
};

// Where an evaluation's lines go. `console` writes a line at the text cursor (WriteLine in the
// program); `resultFile` is the open result file, unless `result` is set, which then takes the
// result file's lines instead (to pass them on later, in order with the console's).
struct EvaluationOutput {
  std::function<void(const std::string&)> console;
  TextFileWriter* resultFile = nullptr;
  std::function<void(const std::string&)> result;

  void ConsoleLine(const std::string& line) const {
    if (console) console(line);
  }
  void ResultLine(const std::string& line) const {
    if (result) {
      result(line);
    } else if (resultFile != nullptr) {
      resultFile->WriteLine(line);
    }
  }
  // The fitter's message lines, each to its destination.
  MessageSink FitterMessages() const {
    return [this](const std::string& line, MessageDestination destination) {
      ConsoleLine(line);
      if (destination == MessageDestination::kConsoleAndResultFile) ResultLine(line);
    };
  }
};
