// What one evaluation works on: the inputs as typed and as converted, the data set of measurements,
// and where its lines go (the console at the text cursor and the result file). Free of dialogs, so
// the evaluation can also run without the GUI.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "eclipse_model.h"
#include "levenberg_marquardt.h"
#include "core_message.h"
#include "model_options.h"
#include "text_file.h"

// The most fits of a campaign, and the slots every point array has from the start.
constexpr int kDataCapacity = 1000;
// The most points a measurement file may hold.
constexpr int kMaxPointCount = 100000;

// 1-based array of one value per fit (at most kDataCapacity); element 0 is unused.
using DataArray = std::array<long double, kDataCapacity + 1>;
// 1-based array of one value per point; element 0 is unused. It starts with kDataCapacity slots
// and grows with the files read, never shrinks: slots above the point count keep what an earlier
// evaluation left there.
using PointArray = std::vector<long double>;

// The time systems a measurement file's times may be written in. The fit works in hours; day-based
// times become hours since 0 h of the day of the first point.
enum class TimeSystem {
  kHours,    // h: hours UT, as the program has always read them
  kMinutes,  // min
  kSeconds,  // s
  kDays,     // d: days, each beginning at 0
  kJd,       // Julian date (days begin at noon)
  kMjd,      // JD - 2400000.5 (days begin at midnight)
  kRjd,      // JD - 2400000
  kBtjd,     // BJD - 2457000 (TESS)
  kBkjd,     // BJD - 2454833 (Kepler)
};

// Where a data set's points came from, beyond the points themselves.
struct MeasurementSource {
  TimeSystem timeSystem = TimeSystem::kHours;
  // The start of the first point's day in the file's own time system (0 for h, min and s): the
  // times are hours since then.
  long double dayStart = 0;
  // Without an error column every point gets the same error: the rms of the direct fit's
  // residuals (times the magnification factor), set before the campaign.
  bool errorsFromScatter = false;
  long double scatterSigma = 0;
  // What the reader left out or skipped, one message line each (a header line, dropped rows).
  std::vector<CoreMessage> notes;
};

struct DataSet {
  PointArray times = PointArray(kDataCapacity + 1);           // hours (UT)
  PointArray fluxes = PointArray(kDataCapacity + 1);          // as read
  PointArray measuredFluxes = PointArray(kDataCapacity + 1);  // copy of the fluxes taken right after reading
  PointArray variedFluxes = PointArray(kDataCapacity + 1);    // renewed before every fit
  PointArray fluxErrors = PointArray(kDataCapacity + 1);  // already multiplied by the error magnification factor
  // The first fit's model values at the times, set by the campaign (the fluxes as read when its
  // first fit does not complete); the plot takes its flux range from them.
  PointArray firstFitModel = PointArray(kDataCapacity + 1);
  std::int32_t pointCount = 0;
  MeasurementSource source;

  // Grows every point array to hold slots 1..n.
  void MakeRoomFor(int n) {
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    for (PointArray* a : {&times, &fluxes, &measuredFluxes, &variedFluxes, &fluxErrors, &firstFitModel})
      if (a->size() < size) a->resize(size);
  }
};

// How a measurement file is to be read, beyond the error magnification factor.
struct MeasurementReadOptions {
  // 1-based columns of time, flux and error of a file with comma, tab or blank separated columns;
  // 0 for the time: the default (3 or more columns: time, flux, error; 2: time, flux); 0 for the
  // error: no error column.
  int timeColumn = 0, fluxColumn = 0, errorColumn = 0;
  TimeSystem timeSystem = TimeSystem::kHours;
  bool timeSystemGiven = false;  // else a FITS file's header says it
  // Only points with windowFrom <= time <= windowTo (in the file's time system) are kept.
  bool window = false;
  long double windowFrom = 0, windowTo = 0;
  bool sapFlux = false;  // FITS light curves: SAP_FLUX instead of PDCSAP_FLUX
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
  // The model's options (command line only): the plain model unless given. The texts as given,
  // empty when the option was not given.
  ModelOptions model;
  std::string exposureText;
  bool supersampleGiven = false;          // else chosen from the start values' ingress duration
  long double ingressDuration = 0;        // the start values' one, when the count was chosen
  std::string limbDarkeningText;
  // How the measurement file is read; t0's start value is in the file's time system.
  MeasurementReadOptions read;
};

// Where an evaluation's messages go: each as a message id with its arguments (the catalogue above
// the core has the words) and its destination, the console and with kConsoleAndResultFile the
// result file too. Unset: they are dropped. The fitter's own lines (src/fit) come as fit.line.
// The string sinks below are for the literal campaign the tests keep: `console` writes a line at
// the text cursor, `resultFile` is the open result file unless `result` takes its lines.
struct EvaluationOutput {
  std::function<void(const CoreMessage&, MessageDestination)> messages;
  std::function<void(const std::string&)> console;
  TextFileWriter* resultFile = nullptr;
  std::function<void(const std::string&)> result;

  void Tell(const CoreMessage& message, MessageDestination destination) const {
    if (messages) messages(message, destination);
  }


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
  // The fitter's message lines, each to its destination, for the literal campaign.
  MessageSink FitterMessages() const {
    return [this](const std::string& line, MessageDestination destination) {
      ConsoleLine(line);
      if (destination == MessageDestination::kConsoleAndResultFile) ResultLine(line);
    };
  }
};
