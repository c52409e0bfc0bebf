// summary.csv from a folder of batch evaluations: manifest, per-task JSON, exit status, messages.
#include "summarize.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "results_export.h"
#include "text_file.h"


namespace {

using json_key::kDurationNames;
using json_key::kParameterNames;
using json_key::kStatisticNames;

// The summary's quantities, in its column order: t0, the durations, the other parameters.
const char* const kQuantities[] = {
    kParameterNames[kT0], kDurationNames[0],   kDurationNames[1],   kDurationNames[2],
    kParameterNames[kV],  kParameterNames[kP], kParameterNames[kRp], kParameterNames[kFs],
    kParameterNames[kFp], kParameterNames[kM], kParameterNames[kA]};

std::optional<std::string> ReadWholeFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("Datei \"" + fileName + "\": Lesefehler");
  return bytes;
}

bool IsDuration(const std::string& name) {
  for (const char* d : kDurationNames)
    if (name == d) return true;
  return false;
}

// A JSON number in the shortest form that reads back to the same double; null, a missing key or
// a value of another type give an empty field.
std::string NumberField(const QJsonValue& value) {
  if (!value.isDouble()) return "";
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.toDouble());
  if (error != std::errc()) return "";
  return std::string(buffer, end);
}

// Several lines of messages as one field: line ends become " / ", blanks around them go.
std::string OneLine(const std::string& text) {
  std::string line;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    const std::size_t first = part.find_first_not_of(" \t");
    const std::size_t last = part.find_last_not_of(" \t");
    if (first != std::string::npos) {
      if (!line.empty()) line += " / ";
      line += part.substr(first, last - first + 1);
    }
    start = end + 1;
  }
  return line;
}

// A field quoted when it holds the separator or a quote (RFC 4180).
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string SummaryLine(const std::string& outDir, const ManifestEntry& entry, bool& completed) {
  const std::filesystem::path base = std::filesystem::path(outDir) / entry.name;
  const std::optional<std::string> exitText = ReadWholeFile(base.string() + ".exit");
  const std::optional<std::string> errText = ReadWholeFile(base.string() + ".err");
  const std::optional<std::string> jsonText = ReadWholeFile(base.string() + ".json");

  std::string exitStatus;
  if (exitText) exitStatus = Trimmed(*exitText);

  QJsonObject json;
  std::string jsonProblem;
  if (jsonText && !jsonText->empty()) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(*jsonText), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
      jsonProblem = entry.name + ".json: kein gültiges JSON an Zeichen " +
                    std::to_string(parseError.offset) + " (" + parseError.errorString().toStdString() + ")";
    } else if (!document.isObject()) {
      jsonProblem = entry.name + ".json: kein JSON-Objekt";
    } else {
      json = document.object();
      const QJsonValue file = json.value(json_key::kFile);
      if (file.isString() && file.toString().toStdString() != entry.file)
        jsonProblem = entry.name + ".json gehört zu \"" + file.toString().toStdString() + "\"";
    }
  }
  if (!jsonProblem.empty()) json = QJsonObject();
  const QJsonValue failure = json.value(json_key::kFailure);

  std::string message;
  if (!jsonProblem.empty()) {
    message = jsonProblem;
  } else if (failure.isString()) {
    message = failure.toString().toStdString();
  } else if (errText && !Trimmed(*errText).empty()) {
    message = *errText;
  } else if (!exitText) {
    message = "Die Aufgabe hat kein Ende gemeldet (nicht gelaufen, abgebrochen, Zeitlimit oder "
              "Ausfall des Knotens?)";
  } else if (exitStatus != "0") {
    message = "Die Aufgabe endete mit " + exitStatus;
  } else if (json.isEmpty()) {
    message = "Keine JSON-Ausgabe";
  }
  completed = exitStatus == "0" && jsonProblem.empty() && !json.isEmpty() && failure.isNull();
  if (completed && errText) message = *errText;  // warnings of a completed evaluation stay visible

  std::string line = CsvField(entry.file) + "," + entry.seed + "," + (completed ? "ok" : "failed") +
                     "," + CsvField(exitStatus) + "," + NumberField(json.value(json_key::kCompletedFits)) + "," +
                     NumberField(json.value(json_key::kReducedChi2));
  const QJsonObject parameters = json.value(json_key::kParameters).toObject();
  const QJsonObject durations = json.value(json_key::kDurations).toObject();
  for (const char* q : kQuantities) {
    const QJsonObject statistics = (IsDuration(q) ? durations : parameters).value(q).toObject();
    for (const char* s : kStatisticNames) line += "," + NumberField(statistics.value(s));
  }
  return line + "," + CsvField(OneLine(message));
}

}  // namespace

std::vector<ManifestEntry> ReadManifest(const std::string& fileName) {
  const std::optional<std::string> text = ReadWholeFile(fileName);
  if (!text) throw std::runtime_error("Datei \"" + fileName + "\": kann nicht gelesen werden");
  std::vector<ManifestEntry> entries;
  std::size_t start = 0;
  int lineNumber = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;

    auto fail = [&](const std::string& problem) {
      return std::runtime_error("Datei \"" + fileName + "\", Zeile " + std::to_string(lineNumber) +
                                ": " + problem);
    };
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (int k = 0; k < 3; ++k) {
      const std::size_t tab = line.find('\t', from);
      if (tab == std::string::npos) throw fail("vier durch Tabulatoren getrennte Felder erwartet");
      fields.push_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    fields.push_back(line.substr(from));

    ManifestEntry entry;
    const std::string expectedTask = std::to_string(entries.size());
    if (fields[0] != expectedTask) throw fail("Aufgabe " + expectedTask + " erwartet, nicht \"" + fields[0] + "\"");
    entry.task = static_cast<int>(entries.size());
    if (!IsDigits(fields[1])) throw fail("Startwert \"" + fields[1] + "\" ist keine ganze Zahl");
    entry.seed = fields[1];
    if (fields[2].empty() || fields[2].find('/') != std::string::npos || fields[2] == "." || fields[2] == "..")
      throw fail("Ausgabename \"" + fields[2] + "\" ist kein Dateiname");
    entry.name = fields[2];
    if (fields[3].empty()) throw fail("Messdatei fehlt");
    entry.file = fields[3];
    entries.push_back(entry);
  }
  if (entries.empty()) throw std::runtime_error("Datei \"" + fileName + "\": keine Messdatei aufgeführt");
  return entries;
}

std::vector<std::string> SummaryLines(const std::string& outDir,
                                      const std::vector<ManifestEntry>& entries, bool& allCompleted) {
  std::string header = "file,seed,status,exitStatus,completedFits,reducedChi2";
  for (const char* q : kQuantities)
    for (const char* s : kStatisticNames) header += std::string(",") + q + "_" + s;
  std::vector<std::string> lines{header + ",message"};
  allCompleted = true;
  for (const ManifestEntry& entry : entries) {
    bool completed = false;
    lines.push_back(SummaryLine(outDir, entry, completed));
    allCompleted = allCompleted && completed;
  }
  return lines;
}

int RunSummarize(const std::string& outDir, std::ostream& err) {
  if (outDir.empty()) {
    err << "Aufruf: eclipsefit --summarize AUSGABEORDNER\n";
    return 2;
  }
  const std::filesystem::path dir(outDir);
  const std::string summary = (dir / "summary.csv").string();
  try {
    const std::vector<ManifestEntry> entries = ReadManifest((dir / "manifest.tsv").string());
    bool allCompleted = false;
    const std::vector<std::string> lines = SummaryLines(outDir, entries, allCompleted);
    // Replaced whole through a file beside it, so a summary.csv is always complete.
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\n";
    ReplaceFileContents(summary, bytes);
    return allCompleted ? 0 : 1;
  } catch (const std::exception& e) {
    err << "eclipsefit --summarize: " << e.what() << "\n";
    return 2;
  }
}
