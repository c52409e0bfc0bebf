// The --columns option: numbers and names of the columns read.
#include "column_options.h"

#include <array>
#include <regex>
#include <vector>

#include "message_catalogue.h"
#include "number_text.h"

namespace {

// Only A to Z are folded, so the bytes of a name outside ASCII pass through unchanged and must
// match exactly.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::string ColumnsProblem(const std::string& text, const std::string& quoted, MeasurementReadOptions& read) {
  const std::string form = Text(Say("cli.columns_form", {{"value", quoted}}));
  std::vector<std::string> parts;
  // The part after the last comma is pushed before the loop ends, so "1,2," gives three parts, and
  // the empty third is refused further down.
  for (std::size_t from = 0;;) {
    const std::size_t comma = text.find(',', from);
    std::string part = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    while (!part.empty() && part.front() == ' ') part.erase(0, 1);
    while (!part.empty() && part.back() == ' ') part.pop_back();
    parts.push_back(part);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return form;
  // At most four digits reach std::stoi, so it cannot overflow; "12345" goes on to ParseReal and
  // is refused as a number that is no column's.
  static const std::regex digits("[0-9]{1,4}");
  int numbers[3] = {0, 0, 0};
  std::array<std::string, 3> names;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    long double ignored = 0;
    if (std::regex_match(parts[k], digits)) {
      numbers[k] = std::stoi(parts[k]);
      if (numbers[k] < 1) return Text(Say("cli.columns_from_one", {{"value", quoted}}));
    } else if (parts[k].empty() || ParseReal(parts[k], ignored) == 0) {
      return form;  // a number that is not a column's, or nothing between the commas
    } else {
      names[k] = parts[k];
    }
  }
  // Each slot holds a number or a name, the other half staying 0 or empty, and the tests skip that
  // unset half. "Time,TIME" counts as the same name twice.
  for (std::size_t i = 0; i < parts.size(); ++i)
    for (std::size_t j = i + 1; j < parts.size(); ++j)
      if ((numbers[i] != 0 && numbers[i] == numbers[j]) || (!names[i].empty() && LowerAscii(names[i]) == LowerAscii(names[j])))
        return Text(Say("cli.columns_twice", {{"value", quoted}}));
  // With two parts errorColumn becomes 0 and the third name empty, replacing what `read` held.
  read.timeColumn = numbers[0];
  read.fluxColumn = numbers[1];
  read.errorColumn = numbers[2];
  read.columnNames = names;
  return "";
}

