// The measurement file reader: which kind of file, the ";" layout with its rules, and what every
// kind goes through afterwards (time window, hours, errors to come from the scatter).
#include "measurement_reader.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "column_file_reader.h"
#include "fits_light_curve.h"
#include "measurement_points.h"
#include "number_text.h"
#include "text_file.h"
#include "time_system.h"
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

// The program's own layout: "time;flux;error" on every line.
MeasurementPoints ReadSemicolonFile(const std::string& fileName, long double errorMagnificationFactor,
                                    const MeasurementReadOptions& options) {
  MeasurementPoints read;
  ForEachMeasurementFileLine(fileName, [&](std::string& rest, int lineNumber) {
    if (rest.empty()) return;
    auto fail = [&](const CoreMessage& problem) {
      throw MeasurementFileError(fileName, lineNumber, problem);
    };

    const bool hasSeparator = rest.find(';') != std::string::npos;
    const std::string timeText = SplitField(rest);
    if (!rest.empty() && rest[0] == ' ')
      fail(Say(hasSeparator ? "reader.flux_starts_with_blank" : "reader.line_starts_with_blank"));
    const std::string fluxText = SplitField(rest);
    const std::string errorText = rest;

    auto number = [&](const std::string& text, Field field) {
      long double value = 0;
      if (!text.empty() && ParseReal(WithoutTrailingBlanks(text), value) != 0) {
        const std::string quoted = QuotedForMessage(text);
        fail(Say(field == Field::kTime   ? "reader.time_not_a_number"
                 : field == Field::kFlux ? "reader.flux_not_a_number"
                                         : "reader.error_not_a_number",
                 {{"text", quoted}}));
      }
      return value;
    };
    MeasurementPoints::Point point;
    point.time = number(timeText, Field::kTime);
    point.flux = number(fluxText, Field::kFlux);
    // The computation only meets the error squared or symmetrically (weights, variations, error
    // bars), so a negative error, or a negative factor, counts by its magnitude. Zero would
    // divide by zero.
    point.error = std::fabs(number(errorText, Field::kError) * errorMagnificationFactor);
    if (!std::isfinite(point.error)) fail(Say("reader.error_not_finite"));
    if (point.error == 0) fail(Say("reader.error_zero"));
    read.Add(options, point, fail);
  });
  return read;
}

// Whether a text file is in the ";" layout: its first line that is not empty holds a ";" or is a
// single field (which the ";" layout reads as an error). Any other file has columns. A UTF-8 byte
// order mark alone on the first line decides nothing: the column layout skips it.
bool IsSemicolonFile(const std::string& fileName) {
  bool decided = false, semicolon = true, byteOrderMark = false;
  struct Stop {};
  try {
    ForEachMeasurementFileLine(fileName, [&](std::string& line, int lineNumber) {
      if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0 &&
          line.find_first_not_of(" \t\r", 3) == std::string::npos) {
        byteOrderMark = true;
        return;
      }
      if (line.empty()) return;
      decided = true;
      semicolon = line.find(';') != std::string::npos || !HasColumns(line);
      throw Stop{};
    });
  } catch (const Stop&) {
  }
  return decided ? semicolon : !byteOrderMark;
}

}  // namespace

MeasurementFile ReadMeasurementFile(const std::string& fileName, long double errorMagnificationFactor,
                                    const MeasurementReadOptions& options) {
  MeasurementPoints read;
  if (IsFitsFile(fileName)) {
    read = ReadFitsLightCurve(fileName, errorMagnificationFactor, options);
  } else if (IsSemicolonFile(fileName)) {
    if (options.timeColumn != 0)
      throw MeasurementFileError(fileName, 0, Say("reader.columns_for_semicolon_file"));
    read = ReadSemicolonFile(fileName, errorMagnificationFactor, options);
  } else {
    read = ReadColumnFile(fileName, errorMagnificationFactor, options);
  }

  MeasurementFile file;
  MeasurementSource& source = file.source;
  source.timeSystem = options.timeSystemGiven || !read.timeSystem ? options.timeSystem : *read.timeSystem;
  source.notes = read.notes;
  if (read.outsideWindow > 0)
    source.notes.push_back(Say("note.outside_window", {{"count", IntegerText(read.outsideWindow)}}));
  source.errorsFromScatter = !read.hasErrors;
  const int n = static_cast<int>(read.points.size());
  if (n > 0) source.dayStart = DayStartOf(source.timeSystem, read.points[0].time);
  // All converted before anything is handed on: a time too large for hours (seconds near the end
  // of the range) refuses the file.
  file.hours.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    file.hours[i] = HoursOf(source.timeSystem, read.points[i].time, source.dayStart);
    if (!std::isfinite(file.hours[i]))
      throw MeasurementFileError(fileName, 0, Say("reader.time_not_finite_in_hours", {{"point", IntegerText(i + 1)}}));
  }
  file.points = std::move(read.points);
  return file;
}

void ReadMeasurements(const std::string& fileName, long double errorMagnificationFactor,
                      DataSet& data, const MeasurementReadOptions& options) {
  const MeasurementFile file = ReadMeasurementFile(fileName, errorMagnificationFactor, options);
  const int n = static_cast<int>(file.points.size());
  data.MakeRoomFor(n);
  for (int i = 1; i <= n; ++i) {
    data.times[i] = file.hours[i - 1];
    data.fluxes[i] = file.points[i - 1].flux;
    data.fluxErrors[i] = file.points[i - 1].error;
  }
  data.pointCount = n;
  data.source = file.source;
}

std::string ShortNumberText(long double x) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(x),
                                    std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

