// Files of comma, tab or blank separated columns: separators, comments, the header line, columns.
#include "column_file_reader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "number_text.h"
#include "text_file.h"

namespace {

enum class Separator { kTab, kComma, kBlanks };

// What editors on Windows put before the first line of a UTF-8 file.
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::vector<std::string> SplitAt(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = line.find(separator, from);
    fields.push_back(Trimmed(line.substr(from, at == std::string::npos ? std::string::npos : at - from)));
    if (at == std::string::npos) return fields;
    from = at + 1;
  }
}

std::vector<std::string> SplitAtBlanks(const std::string& line) {
  std::vector<std::string> fields;
  for (std::size_t at = 0; at < line.size();) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const std::size_t begin = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    if (at > begin) fields.push_back(line.substr(begin, at - begin));
  }
  return fields;
}

std::vector<std::string> Fields(const std::string& line, Separator separator) {
  switch (separator) {
    case Separator::kTab: return SplitAt(line, '\t');
    case Separator::kComma: return SplitAt(line, ',');
    case Separator::kBlanks: break;
  }
  return SplitAtBlanks(line);
}

bool IsNumber(const std::string& text) {
  long double value = 0;
  return !text.empty() && ParseReal(text, value) == 0;
}

// Fields at any of the separators, for telling a header from a point before the separator is known.
std::vector<std::string> AnyFields(const std::string& line) {
  std::string spaced = line;
  std::replace(spaced.begin(), spaced.end(), ',', ' ');
  return SplitAtBlanks(spaced);
}

// Whether the columns that will be read hold numbers: the chosen ones, or else time and flux (and
// the error where there are three or more fields).
bool ReadColumnsAreNumbers(const std::vector<std::string>& fields, const MeasurementReadOptions& options) {
  const int count = static_cast<int>(fields.size());
  if (count < 2) return false;
  const int chosen[] = {options.timeColumn, options.fluxColumn, options.errorColumn};
  const int defaults[] = {1, 2, count >= 3 ? 3 : 0};
  for (const int column : options.timeColumn != 0 ? chosen : defaults)
    if (column != 0 && (column > count || !IsNumber(fields[static_cast<std::size_t>(column) - 1])))
      return false;
  return true;
}

// The separator of the file, from its first point: a tab; else the commas, unless the line reads
// at blanks and not at commas (blanks between numbers with decimal commas among them, which the
// reader then names). A line that reads either way is split at its commas, so that a text column,
// an empty field or a comma at the end of the line is told as what it is.
Separator SeparatorOf(const std::string& line, const MeasurementReadOptions& options) {
  if (line.find('\t') != std::string::npos) return Separator::kTab;
  if (line.find(',') == std::string::npos) return Separator::kBlanks;
  if (ReadColumnsAreNumbers(SplitAt(line, ','), options)) return Separator::kComma;
  std::string dotted = line;
  std::replace(dotted.begin(), dotted.end(), ',', '.');
  if (ReadColumnsAreNumbers(SplitAtBlanks(dotted), options)) return Separator::kBlanks;
  return Separator::kComma;
}

bool IsComment(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && (line[first] == '#' || line[first] == '%');
}

}  // namespace

bool HasColumns(const std::string& line) { return AnyFields(line).size() >= 2 || IsComment(line); }

MeasurementPoints ReadColumnFile(const std::string& fileName, long double errorMagnificationFactor,
                                 const MeasurementReadOptions& options) {
  MeasurementPoints read;
  bool headerAllowed = true;
  bool firstPoint = true;
  int headerLine = 0, firstPointLine = 0;
  Separator separator = Separator::kBlanks;
  int timeColumn = options.timeColumn, fluxColumn = options.fluxColumn, errorColumn = options.errorColumn;
  auto eachLine = [&](std::string& line, int lineNumber) {
    if (lineNumber == 1 && line.compare(0, 3, kUtf8ByteOrderMark) == 0) line.erase(0, 3);
    if (Trimmed(line).empty() || IsComment(line)) return;
    auto fail = [&](const CoreMessage& problem) {
      throw MeasurementFileError(fileName, lineNumber, problem);
    };
    if (headerAllowed) {
      headerAllowed = false;
      const std::vector<std::string> names = AnyFields(line);
      if (std::none_of(names.begin(), names.end(), IsNumber)) {
        read.notes.push_back(
            Say("note.header_skipped", {{"line", IntegerText(lineNumber)}, {"text", QuotedForMessage(Trimmed(line))}}));
        headerLine = lineNumber;
        return;
      }
    }
    if (firstPoint) {
      firstPoint = false;
      firstPointLine = lineNumber;
      separator = SeparatorOf(line, options);
      const int columns = static_cast<int>(Fields(line, separator).size());
      if (timeColumn == 0) {
        if (columns < 2) fail(Say("column.only_one"));
        timeColumn = 1;
        fluxColumn = 2;
        errorColumn = columns >= 3 ? 3 : 0;
      }
      read.hasErrors = errorColumn != 0;
    }
    const std::vector<std::string> fields = Fields(line, separator);
    // A line of names where the first point should be: the header had its line already.
    const bool secondHeader =
        lineNumber == firstPointLine && headerLine != 0 && std::none_of(fields.begin(), fields.end(), IsNumber);
    auto number = [&](int column, Field field) {
      const bool time = field == Field::kTime, flux = field == Field::kFlux;
      const std::string at = IntegerText(column);
      // A second line of names where the first point should be says so after the problem.
      auto refuse = [&](const CoreMessage& problem) {
        if (!secondHeader) fail(problem);
        CoreMessage both = Say("column.second_header", {{"header", IntegerText(headerLine)}});
        both.items = {problem};
        fail(both);
      };
      if (column > static_cast<int>(fields.size())) {
        const std::string count = IntegerText(static_cast<long long>(fields.size()));
        fail(Say(time ? "column.time_missing" : flux ? "column.flux_missing" : "column.error_missing",
                 {{"column", at}, {"count", count}}));
      }
      const std::string& text = fields[static_cast<std::size_t>(column) - 1];
      long double value = 0;
      if (ParseReal(text, value) == 0) return value;
      if (text.empty())
        refuse(Say(time ? "column.time_empty" : flux ? "column.flux_empty" : "column.error_empty", {{"column", at}}));
      std::string dotted = text;
      std::replace(dotted.begin(), dotted.end(), ',', '.');
      const std::string quoted = QuotedForMessage(text);
      if (dotted != text && ParseReal(dotted, value) == 0) {
        fail(Say(time ? "column.time_decimal_comma" : flux ? "column.flux_decimal_comma" : "column.error_decimal_comma",
                 {{"column", at}, {"text", quoted}}));
      }
      refuse(Say(time ? "column.time_not_a_number" : flux ? "column.flux_not_a_number" : "column.error_not_a_number",
                 {{"column", at}, {"text", quoted}}));
      return value;
    };
    MeasurementPoints::Point point;
    point.time = number(timeColumn, Field::kTime);
    point.flux = number(fluxColumn, Field::kFlux);
    if (errorColumn != 0) {
      point.error = std::fabs(number(errorColumn, Field::kError) * errorMagnificationFactor);
      if (!std::isfinite(point.error)) fail(Say("reader.error_not_finite"));
      if (point.error == 0) fail(Say("reader.error_zero"));
    } else {
      // Stands in until the scatter gives the error (the factor is applied to it then).
      point.error = 1;
    }
    read.Add(options, point, fail);
  };
  ForEachMeasurementFileLine(fileName, eachLine);
  return read;
}

void ForEachMeasurementFileLine(const std::string& fileName,
                                const std::function<void(std::string& line, int number)>& line) {
  try {
    ForEachTextFileLine(fileName, line);
  } catch (const MeasurementFileError&) {
    throw;  // a line's own problem, already told as such
  } catch (const TextFileError& error) {
    throw MeasurementFileError(fileName, error.Line(), error.Problem());  // the text file layer's words
  }
}
