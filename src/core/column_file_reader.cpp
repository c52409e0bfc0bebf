// Files of comma, tab or blank separated columns: separators, comments, the header line, columns.
#include "column_file_reader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "number_text.h"
#include "text_file.h"

namespace {

// Turns a text file of columns into measurement points, one line at a time. Blank and comment
// lines are dropped, the first line left may be a header, and the first data line settles the
// separator and, unless the options name them, the columns for the whole file. Each data line is
// then split, its numbers checked and the point passed to MeasurementPoints::Add. Problems found
// on the way are thrown as MeasurementFileError with the file and line.
enum class Separator { kTab, kComma, kBlanks };

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Empty fields are kept so that column numbers stay right: "1,,2" gives "1", "" and "2". The
// result has at least one field, even for an empty line.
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

// A run of blanks counts as one separator, and blanks at either end make no field: "  1   2 "
// gives two fields.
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

Separator SeparatorOf(const std::string& line) {
  if (line.find('\t') != std::string::npos) return Separator::kTab;
  if (line.find(',') != std::string::npos) {
    const std::vector<std::string> fields = SplitAt(line, ',');
    // A comma separates only if every piece is a number; otherwise it may be a decimal comma, and
    // splitting at blanks keeps "1,25" whole for the message in ReadColumnFile.
    if (std::all_of(fields.begin(), fields.end(), IsNumber)) return Separator::kComma;
  }
  return Separator::kBlanks;
}

bool IsComment(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && (line[first] == '#' || line[first] == '%');
}

}  // namespace

// Counts fields without checking that they are numbers, so a header line passes too.
bool HasColumns(const std::string& line) { return AnyFields(line).size() >= 2 || IsComment(line); }

MeasurementPoints ReadColumnFile(const std::string& fileName, long double errorMagnificationFactor,
                                 const MeasurementReadOptions& options) {
  MeasurementPoints read;
  bool headerAllowed = true;
  bool firstPoint = true;
  Separator separator = Separator::kBlanks;
  int timeColumn = options.timeColumn, fluxColumn = options.fluxColumn, errorColumn = options.errorColumn;
  auto eachLine = [&](std::string& line, int lineNumber) {
    if (Trimmed(line).empty() || IsComment(line)) return;
    auto fail = [&](const std::string& problem) {
      throw MeasurementFileError(fileName, lineNumber, problem);
    };
    if (headerAllowed) {
      headerAllowed = false;
      const std::vector<std::string> names = AnyFields(line);
      // One number is enough to make the line data: "HJD flux" is skipped as a header, "HJD 5" is
      // not. Only the first line that is neither blank nor a comment gets this chance.
      if (std::none_of(names.begin(), names.end(), IsNumber)) {
        read.notes.push_back("Kopfzeile (Zeile " + IntegerText(lineNumber) +
                             ") übersprungen: " + QuotedForMessage(Trimmed(line)));
        return;
      }
    }
    if (firstPoint) {
      firstPoint = false;
      separator = SeparatorOf(line);
      const int columns = static_cast<int>(Fields(line, separator).size());
      // 0 means that the options choose no columns: time, flux and, from three columns on, the
      // error are then taken in that order.
      if (timeColumn == 0) {
        if (columns < 2) fail("nur eine Spalte; gebraucht werden Zeit und Fluss");
        timeColumn = 1;
        fluxColumn = 2;
        errorColumn = columns >= 3 ? 3 : 0;
      }
      read.hasErrors = errorColumn != 0;
    }
    const std::vector<std::string> fields = Fields(line, separator);
    auto number = [&](int column, const char* what) {
      if (column > static_cast<int>(fields.size()))
        fail("Spalte " + IntegerText(column) + " (" + what + ") fehlt: die Zeile hat nur " +
             IntegerText(static_cast<long long>(fields.size())) + " Spalten");
      // Columns count from 1. fail always throws, so this is reached only when the column exists.
      const std::string& text = fields[static_cast<std::size_t>(column) - 1];
      long double value = 0;
      if (ParseReal(text, value) == 0) return value;
      // Tried only to explain the failure: if "1,25" reads as a number once it is "1.25", the
      // message names the decimal comma. The value is never used.
      std::string dotted = text;
      std::replace(dotted.begin(), dotted.end(), ',', '.');
      if (dotted != text && ParseReal(dotted, value) == 0)
        fail("Spalte " + IntegerText(column) + " (" + what + ") hat ein Dezimalkomma: " +
             QuotedForMessage(text) + "; nur der Dezimalpunkt ist erlaubt");
      fail("Spalte " + IntegerText(column) + " (" + what + ") ist keine Zahl: " + QuotedForMessage(text));
      return value;
    };
    MeasurementPoints::Point point;
    point.time = number(timeColumn, "Zeit");
    point.flux = number(fluxColumn, "Fluss");
    if (errorColumn != 0) {
      // The sign is dropped: an error of -0.02 with the factor 1.5 gives 0.03. The checks follow
      // the multiplication because the factor itself can make the error overflow or vanish.
      point.error = std::fabs(number(errorColumn, "Flussfehler") * errorMagnificationFactor);
      if (!std::isfinite(point.error)) fail("Flussfehler ist nach der Vergrößerung nicht endlich");
      if (point.error == 0) fail("Flussfehler ist nach der Vergrößerung null");
    } else {
      // Stands in until the scatter gives the error (the factor is applied to it then).
      point.error = 1;
    }
    // Add receives fail too, so that a point it refuses is reported with this line's number.
    read.Add(options, point, fail);
  };
  // Errors from eachLine already carry file and line and pass unchanged; those of the text reader
  // are converted, so both reach the caller as one type.
  try {
    ForEachTextFileLine(fileName, eachLine);
  } catch (const MeasurementFileError&) {
    throw;
  } catch (const TextFileError& error) {
    throw MeasurementFileError(fileName, error.Line(), error.Problem());
  }
  return read;
}
