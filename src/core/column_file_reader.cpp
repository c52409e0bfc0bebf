// Files of comma, tab or blank separated columns: separators, comments, the header line, columns.
#include "column_file_reader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "number_text.h"
#include "text_file.h"
#include "time_stamps.h"
#include "time_system.h"

namespace {

// Turns a text file of columns into measurement points, one line at a time. Blank and comment
// lines are dropped, the first line left may be a header, and the first data line settles the
// separator and, unless the options name them, the columns for the whole file. Each data line is
// then split, its numbers checked and the point passed to MeasurementPoints::Add. Problems found
// on the way are thrown as MeasurementFileError with the file and line.
enum class Separator { kTab, kComma, kBlanks };

// What editors on Windows put before the first line of a UTF-8 file.
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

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

bool IsStamp(const std::string& text) {
  TimeStamp stamp;
  return !text.empty() && ParseTimeStamp(text, stamp).empty();
}

// Fields at any of the separators, for telling a header from a point before the separator is known.
std::vector<std::string> AnyFields(const std::string& line) {
  std::string spaced = line;
  std::replace(spaced.begin(), spaced.end(), ',', ' ');
  return SplitAtBlanks(spaced);
}

// The columns read, 1-based (0: not chosen; for the time, the defaults apply).
struct ChosenColumns {
  int time = 0, flux = 0, error = 0;
};

// Whether the columns that will be read hold numbers (the time column numbers or UT time stamps):
// the chosen ones, or else time and flux (and the error where there are three or more fields).
bool ReadColumnsAreNumbers(const std::vector<std::string>& fields, const ChosenColumns& chosen) {
  const int count = static_cast<int>(fields.size());
  if (count < 2) return false;
  const int given[] = {chosen.time, chosen.flux, chosen.error};
  const int defaults[] = {1, 2, count >= 3 ? 3 : 0};
  const int* columns = chosen.time != 0 ? given : defaults;
  for (int k = 0; k < 3; ++k) {
    const int column = columns[k];
    if (column == 0) continue;
    if (column > count) return false;
    const std::string& text = fields[static_cast<std::size_t>(column) - 1];
    if (!IsNumber(text) && !(k == 0 && IsStamp(text))) return false;
  }
  return true;
}

// The separator of the file, from its first point: a tab; else the commas, unless the line reads
// at blanks and not at commas (blanks between numbers with decimal commas among them, which the
// reader then names). A line that reads either way is split at its commas, so that a text column,
// an empty field or a comma at the end of the line is told as what it is.
Separator SeparatorOf(const std::string& line, const ChosenColumns& chosen) {
  if (line.find('\t') != std::string::npos) return Separator::kTab;
  if (line.find(',') == std::string::npos) return Separator::kBlanks;
  if (ReadColumnsAreNumbers(SplitAt(line, ','), chosen)) return Separator::kComma;
  std::string dotted = line;
  std::replace(dotted.begin(), dotted.end(), ',', '.');
  if (ReadColumnsAreNumbers(SplitAtBlanks(dotted), chosen)) return Separator::kBlanks;
  return Separator::kComma;
}

// A header line's names: at its tabs, else at its commas, else at blanks (so that a name may hold
// blanks in a file of tabs or commas, "Time (UT)"); a name in double quotes, as spreadsheets write
// them, without its quotes.
std::vector<std::string> HeaderNames(const std::string& line) {
  std::vector<std::string> names = line.find('\t') != std::string::npos ? SplitAt(line, '\t')
                                   : line.find(',') != std::string::npos ? SplitAt(line, ',')
                                                                         : SplitAtBlanks(line);
  for (std::string& name : names)
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return names;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The 1-based column of `name` among a header's names: the one spelt alike, else the one alike but
// for upper and lower case; 0 for none, -1 for more than one.
int ColumnNamed(const std::vector<std::string>& names, const std::string& name) {
  for (const bool ignoreCase : {false, true}) {
    int found = 0, count = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (ignoreCase ? LowerAscii(names[k]) == LowerAscii(name) : names[k] == name) {
        found = static_cast<int>(k) + 1;
        ++count;
      }
    }
    if (count > 1) return -1;
    if (count == 1) return found;
  }
  return 0;
}

// A header's names for a message: each in quotes, as a list.
std::string NamesText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + QuotedForMessage(name);
  return text;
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
  int headerLine = 0, firstPointLine = 0;
  Separator separator = Separator::kBlanks;
  int timeColumn = options.timeColumn, fluxColumn = options.fluxColumn, errorColumn = options.errorColumn;
  // Columns chosen by name wait for the header line that holds every name; the lines before it
  // (a program's preamble) are skipped. Until then `nameLine` is the first line of names only,
  // the header the refusal names when no line holds them all.
  bool namesFound = std::all_of(options.columnNames.begin(), options.columnNames.end(),
                                [](const std::string& name) { return name.empty(); });
  int nameLine = 0, preambleFrom = 0, preambleTo = 0;
  std::vector<std::string> nameLineNames;
  std::vector<std::string> headerNames;  // of the header line skipped, for the note on the columns
  // UT time stamps in the time column (decided by the first point): seconds since 0 h of the first
  // stamp's day, or without dates seconds of day counted on over midnight.
  bool stamps = false;
  long double previousSecondsOfDay = 0;
  int previousStampLine = 0;
  std::string previousStamp;
  long long midnights = 0;
  auto eachLine = [&](std::string& line, int lineNumber) {
    if (lineNumber == 1 && line.compare(0, 3, kUtf8ByteOrderMark) == 0) line.erase(0, 3);
    if (Trimmed(line).empty() || IsComment(line)) return;
    auto fail = [&](const CoreMessage& problem) {
      throw MeasurementFileError(fileName, lineNumber, problem);
    };
    if (!namesFound) {
      const std::vector<std::string> names = HeaderNames(line);
      int found[3] = {timeColumn, fluxColumn, errorColumn};
      bool all = true;
      for (int k = 0; k < 3; ++k) {
        const std::string& name = options.columnNames[static_cast<std::size_t>(k)];
        if (name.empty()) continue;
        found[k] = ColumnNamed(names, name);
        if (found[k] == -1)
          fail(Say("column.name_ambiguous", {{"name", QuotedForMessage(name)}, {"names", NamesText(names)}}));
        all = all && found[k] != 0;
      }
      if (!all) {
        const std::vector<std::string> any = AnyFields(line);
        if (nameLine == 0 && std::none_of(any.begin(), any.end(), IsNumber)) {
          nameLine = lineNumber;
          nameLineNames = names;
        }
        if (preambleFrom == 0) preambleFrom = lineNumber;
        preambleTo = lineNumber;
        return;
      }
      if ((found[0] == found[1]) || (found[2] != 0 && (found[2] == found[0] || found[2] == found[1])))
        fail(Say("column.names_same_column", {{"names", NamesText(names)}}));
      timeColumn = found[0];
      fluxColumn = found[1];
      errorColumn = found[2];
      namesFound = true;
      headerAllowed = false;
      headerLine = lineNumber;
      headerNames = names;
      if (preambleFrom != 0)
        read.notes.push_back(preambleFrom == preambleTo
                                 ? Say("note.preamble_line_skipped", {{"from", IntegerText(preambleFrom)}})
                                 : Say("note.preamble_skipped", {{"from", IntegerText(preambleFrom)},
                                                                 {"to", IntegerText(preambleTo)}}));
      read.notes.push_back(
          Say("note.header_skipped", {{"line", IntegerText(lineNumber)}, {"text", QuotedForMessage(Trimmed(line))}}));
      return;
    }
    if (headerAllowed) {
      headerAllowed = false;
      const std::vector<std::string> names = AnyFields(line);
      if (std::none_of(names.begin(), names.end(), IsNumber)) {
        read.notes.push_back(
            Say("note.header_skipped", {{"line", IntegerText(lineNumber)}, {"text", QuotedForMessage(Trimmed(line))}}));
        headerLine = lineNumber;
        headerNames = HeaderNames(line);
        return;
      }
    }
    const bool first = firstPoint;
    if (firstPoint) {
      firstPoint = false;
      firstPointLine = lineNumber;
      separator = SeparatorOf(line, ChosenColumns{timeColumn, fluxColumn, errorColumn});
      const std::vector<std::string> fields = Fields(line, separator);
      const int columns = static_cast<int>(fields.size());
      if (timeColumn == 0) {
        if (columns < 2) fail(Say("column.only_one"));
        timeColumn = 1;
        fluxColumn = 2;
        errorColumn = columns >= 3 ? 3 : 0;
        // A video-timing program's layout: a frame number, then the UT stamps, then the signal
        // and further numbers (background, aperture sums) that are no errors. The stamps are the
        // time, the first number after them the flux, and the errors come from the scatter.
        if (columns >= 3 && IsNumber(fields[0]) && !IsNumber(fields[1]) && IsStamp(fields[1])) {
          for (int k = 3; k <= columns; ++k)
            if (IsNumber(fields[static_cast<std::size_t>(k) - 1])) {
              timeColumn = 2;
              fluxColumn = k;
              errorColumn = 0;
              break;
            }
        }
      }
      read.hasErrors = errorColumn != 0;
      if (timeColumn <= columns) {
        const std::string& text = fields[static_cast<std::size_t>(timeColumn) - 1];
        stamps = !IsNumber(text) && IsStamp(text);
        if (stamps && options.timeSystemGiven && options.timeSystem != TimeSystem::kUt &&
            options.timeSystem != TimeSystem::kSeconds)
          fail(Say("column.stamps_in_other_system", {{"column", IntegerText(timeColumn)},
                                                     {"text", QuotedForMessage(text)},
                                                     {"system", TimeSystemKey(options.timeSystem)}}));
        read.utStamps = stamps;
      }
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
      if (time && stamps && !text.empty()) {
        TimeStamp stamp;
        const std::string problem = ParseTimeStamp(text, stamp);
        if (!problem.empty()) refuse(Say("column.time_not_a_stamp", {{"column", at}, {"problem", problem}}));
        if (first) {
          read.utDateKnown = stamp.hasDate;
          read.utDay = stamp.day;
        } else if (stamp.hasDate != read.utDateKnown) {
          fail(Say(read.utDateKnown ? "column.stamp_without_date" : "column.stamp_with_date",
                   {{"column", at}, {"text", QuotedForMessage(text)}, {"first", IntegerText(firstPointLine)}}));
        }
        if (stamp.hasDate) return SecondsFrom(stamp, read.utDay);
        // A clock time more than 12 h below the one before begins the next day. Counted so, the
        // clock times must follow in time: a smaller step back is a fault of the stamps (a video's
        // timer), which the day count cannot tell from a midnight, and is refused, naming both.
        if (!first && stamp.secondsOfDay < previousSecondsOfDay - 43200) {
          ++midnights;
        } else if (!first && stamp.secondsOfDay < previousSecondsOfDay) {
          fail(Say("column.stamp_backwards", {{"column", at},
                                              {"text", QuotedForMessage(text)},
                                              {"line", IntegerText(previousStampLine)},
                                              {"before", QuotedForMessage(previousStamp)}}));
        }
        previousSecondsOfDay = stamp.secondsOfDay;
        previousStampLine = lineNumber;
        previousStamp = text;
        return stamp.secondsOfDay + 86400.0L * static_cast<long double>(midnights);
      }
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
  if (!namesFound) {
    std::string missing;
    for (const std::string& name : options.columnNames)
      if (!name.empty() && (nameLine == 0 || ColumnNamed(nameLineNames, name) == 0) && missing.empty())
        missing = name;
    if (nameLine == 0) throw MeasurementFileError(fileName, 0, Say("column.no_header", {{"name", QuotedForMessage(missing)}}));
    throw MeasurementFileError(fileName, nameLine,
                               Say("column.name_missing", {{"name", QuotedForMessage(missing)}, {"names", NamesText(nameLineNames)}}));
  }
  read.columnsUsed = {timeColumn, fluxColumn, errorColumn};
  if (!firstPoint) {
    // The columns read, with the header's name of each where the header has one.
    auto shown = [&](int column) {
      const std::size_t k = static_cast<std::size_t>(column) - 1;
      const bool named = k < headerNames.size() && !headerNames[k].empty();
      return IntegerText(column) + (named ? " " + QuotedForMessage(headerNames[k]) : "");
    };
    if (errorColumn != 0) read.errorColumnShown = shown(errorColumn);
    read.notes.push_back(errorColumn != 0 ? Say("note.columns_with_error", {{"time", shown(timeColumn)},
                                                                            {"flux", shown(fluxColumn)},
                                                                            {"error", shown(errorColumn)}})
                                          : Say("note.columns", {{"time", shown(timeColumn)}, {"flux", shown(fluxColumn)}}));
  }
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
