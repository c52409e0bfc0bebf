// The measurement file reader: splitting the lines, converting the fields, the file's faults.
#include "measurement_reader.h"

#include <cmath>
#include <functional>
#include <vector>

#include "number_text.h"
#include "text_file.h"
#include "windows1252.h"

namespace {

// Cuts the text before the first ";" off `line` and returns it; the ";" goes too. Without a ";"
// the result is empty and `line` stays as it is.
std::string SplitField(std::string& line) {
  const std::size_t k = line.find(';');
  if (k == std::string::npos) return std::string();
  std::string field = line.substr(0, k);
  line.erase(0, k + 1);
  return field;
}

// Spreadsheet exports leave blanks and tabs after a number; a field of nothing else stays as it is.
std::string WithoutTrailingBlanks(const std::string& text) {
  const std::size_t end = text.find_last_not_of(" \t");
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

// The file's lines, in order; a file that cannot be read as text is a MeasurementFileError.
void ForEachMeasurementLine(const std::string& fileName,
                            const std::function<void(std::string& line, int number)>& line) {
  try {
    ForEachTextFileLine(fileName, line);
  } catch (const MeasurementFileError&) {
    throw;  // a line's own problem, already told as such
  } catch (const TextFileError& error) {
    throw MeasurementFileError(fileName, error.Line(), error.Problem());
  }
}

struct Point {
  long double time, flux, error;
};

}  // namespace

void ReadMeasurements(const std::string& fileName, long double errorMagnificationFactor,
                      DataSet& data) {
  std::vector<Point> points;
  ForEachMeasurementLine(fileName, [&](std::string& rest, int lineNumber) {
    if (rest.empty()) return;
    auto fail = [&](const std::string& problem) {
      throw MeasurementFileError(fileName, lineNumber, problem);
    };
    if (static_cast<int>(points.size()) == kDataCapacity)
      fail("mehr als " + IntegerText(kDataCapacity) + " Messpunkte");

    const bool hasSeparator = rest.find(';') != std::string::npos;
    const std::string timeText = SplitField(rest);
    if (!rest.empty() && rest[0] == ' ')
      fail(hasSeparator ? "Fluss beginnt mit einem Leerzeichen"
                        : "Zeile ohne \";\" beginnt mit einem Leerzeichen");
    const std::string fluxText = SplitField(rest);
    const std::string errorText = rest;

    auto number = [&](const std::string& text, const char* what) {
      long double value = 0;
      if (!text.empty() && ParseReal(WithoutTrailingBlanks(text), value) != 0)
        fail(std::string(what) + " ist keine Zahl: " + QuotedForMessage(text));
      return value;
    };
    Point point;
    point.time = number(timeText, "Zeit");
    point.flux = number(fluxText, "Fluss");
    // The computation only meets the error squared or symmetrically (weights, variations, error
    // bars), so a negative error, or a negative factor, counts by its magnitude. Zero would
    // divide by zero.
    point.error = std::fabs(number(errorText, "Flussfehler") * errorMagnificationFactor);
    if (!std::isfinite(point.error))
      fail("Flussfehler ist nach der Vergrößerung nicht endlich");
    if (point.error == 0) fail("Flussfehler ist nach der Vergrößerung null");
    points.push_back(point);
  });

  const int n = static_cast<int>(points.size());
  for (int i = 1; i <= n; ++i) {
    data.times[i] = points[i - 1].time;
    data.fluxes[i] = points[i - 1].flux;
    data.fluxErrors[i] = points[i - 1].error;
  }
  data.pointCount = n;
}
