// summary.csv from a folder of batch evaluations: manifest, per-task JSON, exit status, messages.
#include "summarize.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <sys/stat.h>

#include "message_catalogue.h"
#include "results_export.h"
#include "system_error_text.h"
#include "text_file.h"
#include "windows1252.h"

namespace {

using json_key::kDurationNames;
using json_key::kStatisticNames;

// The summary's quantities, in its column order: t0, the durations, the other parameters.
const char* const kQuantities[] = {
    kParameterNames[kT0], kDurationNames[0],   kDurationNames[1],   kDurationNames[2],
    kParameterNames[kV],  kParameterNames[kP], kParameterNames[kRp], kParameterNames[kFs],
    kParameterNames[kFp], kParameterNames[kM], kParameterNames[kA]};

// A task's JSON is a few kilobytes, its exit status a number, its messages a few lines: anything
// beyond this is no file of a task's.
constexpr std::size_t kMaxTaskFileBytes = 1 << 20;
// A manifest line: two numbers, an output name and a path (at most PATH_MAX bytes).
constexpr std::size_t kMaxManifestLineBytes = 8192;

[[noreturn]] void ThrowFileProblem(const std::string& fileName, const std::string& problem) {
  throw std::runtime_error(Text(Say("summary.file_problem", {{"file", ShownName(fileName)}, {"problem", problem}})));
}

// A task's file: its bytes, or nothing when it is missing. A file that is no regular file (never
// waited on), cannot be read or is larger than kMaxTaskFileBytes gives nothing too, and its
// problem goes to `problem` (the first one found) as the task's message.
std::optional<std::string> ReadTaskFile(const std::string& fileName, const std::string& shownName,
                                        std::string& problem) {
  try {
    return ReadSmallFile(fileName, kMaxTaskFileBytes);
  } catch (const TextFileError& error) {
    if (problem.empty()) problem = shownName + ": " + error.Problem();
    return std::nullopt;
  }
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

// A field quoted when it holds the separator, a quote or a line end (RFC 4180).
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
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

// One row of the summary: the task's whole JSON, or one epoch's line of an epoch series (its
// `epoch` names it after the file's name; the exit status 1 of a series whose other epoch failed
// leaves an epoch without failure ok).
std::string SummaryRow(const ManifestEntry& entry, const std::optional<std::string>& exitText,
                       const std::optional<std::string>& errText, const std::optional<std::string>& jsonText,
                       const std::string& fileProblem, const std::string& epoch, bool& completed) {

  std::string exitStatus;
  if (exitText) exitStatus = Trimmed(*exitText);

  QJsonObject json;
  std::string jsonProblem;
  if (jsonText && !jsonText->empty()) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(*jsonText), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
      jsonProblem = Text(Say("summary.json_invalid", {{"name", entry.name},
                                                      {"offset", std::to_string(parseError.offset)},
                                                      {"detail", parseError.errorString().toStdString()}}));
    } else if (!document.isObject()) {
      jsonProblem = Text(Say("summary.json_not_object", {{"name", entry.name}}));
    } else {
      json = document.object();
      // The JSON gives a name's bytes that are not UTF-8 as their Windows-1252 characters.
      const QJsonValue file = json.value(json_key::kFile);
      if (file.isString() && file.toString().toStdString() != BytesToUtf8(entry.file))
        jsonProblem = Text(Say("summary.json_other_file", {{"name", entry.name}, {"file", file.toString().toStdString()}}));
    }
  }
  if (!jsonProblem.empty()) json = QJsonObject();
  const QJsonValue failure = json.value(json_key::kFailure);

  std::string message;
  if (!fileProblem.empty()) {
    message = fileProblem;
  } else if (!jsonProblem.empty()) {
    message = jsonProblem;
  } else if (failure.isString()) {
    message = failure.toString().toStdString();
  } else if (errText && !Trimmed(*errText).empty()) {
    message = *errText;
  } else if (!exitText) {
    message = Text(Say("summary.no_end"));
  } else if (exitStatus != "0") {
    message = Text(Say("summary.ended_with", {{"status", exitStatus}}));
  } else if (json.isEmpty()) {
    message = Text(Say("summary.no_json"));
  }
  completed = (exitStatus == "0" || (!epoch.empty() && exitStatus == "1")) && fileProblem.empty() &&
              jsonProblem.empty() && !json.isEmpty() && failure.isNull();
  if (completed && errText) message = *errText;  // warnings of a completed evaluation stay visible
  if (completed && !epoch.empty() && exitStatus != "0") message.clear();

  std::string line = CsvField(BytesToUtf8(entry.file) + epoch) + "," + entry.seed + "," +
                     (completed ? "ok" : "failed") + "," + CsvField(exitStatus) + "," +
                     NumberField(json.value(json_key::kCompletedFits)) + "," +
                     NumberField(json.value(json_key::kReducedChi2));
  const QJsonObject parameters = json.value(json_key::kParameters).toObject();
  const QJsonObject durations = json.value(json_key::kDurations).toObject();
  for (const char* q : kQuantities) {
    const QJsonObject statistics = (IsDuration(q) ? durations : parameters).value(q).toObject();
    for (const char* s : kStatisticNames) line += "," + NumberField(statistics.value(s));
  }
  // A task's standard error may hold any byte: control characters are shown as in names.
  return line + "," + CsvField(ShownName(OneLine(BytesToUtf8(message))));
}

// The summary's rows of a task: one, or with an epoch series (a JSON line per epoch with its
// "epoch" member, besides the lines of the shared shape and the refitted ephemeris, which have
// none) one per epoch, named "file#E" ("file#Es" for a secondary).
std::vector<std::string> SummaryRows(const std::string& outDir, const ManifestEntry& entry, bool& completed) {
  const std::string base = (std::filesystem::path(outDir) / entry.name).string();
  std::string fileProblem;
  auto read = [&](const std::string& extension) {
    return ReadTaskFile(base + extension, entry.name + extension, fileProblem);
  };
  const std::optional<std::string> exitText = read(".exit");
  const std::optional<std::string> errText = read(".err");
  const std::optional<std::string> jsonText = read(".json");
  std::vector<std::string> epochLines;
  if (jsonText && fileProblem.empty()) {
    std::size_t from = 0;
    while (from < jsonText->size()) {
      std::size_t end = jsonText->find('\n', from);
      if (end == std::string::npos) end = jsonText->size();
      const std::string line = jsonText->substr(from, end - from);
      if (line.find("\"ephemerisRefit\":") == std::string::npos && line.find("\"sharedShape\":") == std::string::npos &&
          !Trimmed(line).empty())
        epochLines.push_back(line);
      from = end + 1;
    }
  }
  bool series = false;
  for (const std::string& line : epochLines) series = series || line.find("\"epoch\":{\"number\":") != std::string::npos;
  if (!series) return {SummaryRow(entry, exitText, errText, jsonText, fileProblem, "", completed)};
  std::vector<std::string> rows;
  completed = true;
  for (const std::string& line : epochLines) {
    const QJsonObject epoch =
        QJsonDocument::fromJson(QByteArray::fromStdString(line)).object().value("epoch").toObject();
    std::string name = "#" + NumberField(epoch.value("number"));
    if (epoch.value("kind").toString() == QStringLiteral("secondary")) name += "s";
    bool rowCompleted = false;
    rows.push_back(SummaryRow(entry, exitText, errText, line, fileProblem, name, rowCompleted));
    completed = completed && rowCompleted;
  }
  return rows;
}

std::string SummaryHeader() {
  std::string header = "file,seed,status,exitStatus,completedFits,reducedChi2";
  for (const char* q : kQuantities)
    for (const char* s : kStatisticNames) header += std::string(",") + q + "_" + s;
  return header + ",message";
}

// The manifest's entry on one line (without its LF); throws naming the line.
ManifestEntry ParseManifestLine(const std::string& fileName, const std::string& line, long lineNumber,
                                int task) {
  auto fail = [&](const std::string& problem) {
    return std::runtime_error(Text(Say("summary.line_problem", {{"file", ShownName(fileName)},
                                                                {"line", std::to_string(lineNumber)},
                                                                {"problem", problem}})));
  };
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (int k = 0; k < 3; ++k) {
    const std::size_t tab = line.find('\t', from);
    if (tab == std::string::npos) throw fail(Text(Say("summary.four_fields")));
    fields.push_back(line.substr(from, tab - from));
    from = tab + 1;
  }
  fields.push_back(line.substr(from));

  ManifestEntry entry;
  const std::string expectedTask = std::to_string(task);
  if (fields[0] != expectedTask)
    throw fail(Text(Say("summary.task_expected", {{"task", expectedTask}, {"given", QuotedForMessage(fields[0])}})));
  entry.task = task;
  if (!IsDigits(fields[1]))
    throw fail(Text(Say("summary.seed_not_integer", {{"seed", QuotedForMessage(fields[1])}})));
  entry.seed = fields[1];
  const std::string& name = fields[2];
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    throw fail(Text(Say("summary.name_not_file_name", {{"name", QuotedForMessage(fields[2])}})));
  entry.name = fields[2];
  if (fields[3].empty()) throw fail(Text(Say("summary.file_missing")));
  entry.file = fields[3];
  return entry;
}

}  // namespace

void ForEachManifestEntry(const std::string& fileName,
                          const std::function<void(const ManifestEntry& entry)>& entry) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0)
    ThrowFileProblem(fileName, Text(Say("summary.unreadable", {{"error", SystemErrorText(errno)}})));
  const int fd = OpenRegularFileForReading(fileName);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  std::string line;
  long lineNumber = 0;
  int task = 0;
  auto take = [&] {
    ++lineNumber;
    if (line.empty() || line[0] == '#') return;
    entry(ParseManifestLine(fileName, line, lineNumber, task));
    ++task;
  };
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowFileProblem(fileName, Text(Say("summary.read_error", {{"error", SystemErrorText(errno)}})));
    if (n == 0) break;
    for (const char* at = buffer; at < buffer + n;) {
      const char* end = static_cast<const char*>(std::memchr(at, '\n', buffer + n - at));
      line.append(at, end == nullptr ? buffer + n : end);
      if (line.size() > kMaxManifestLineBytes)
        ThrowFileProblem(fileName, Text(Say("summary.line_too_long", {{"line", std::to_string(lineNumber + 1)},
                                                                      {"most", std::to_string(kMaxManifestLineBytes)}})));
      if (end == nullptr) break;
      take();
      line.clear();
      at = end + 1;
    }
  }
  if (!line.empty()) take();
  if (task == 0) ThrowFileProblem(fileName, Text(Say("summary.no_files")));
}

std::vector<ManifestEntry> ReadManifest(const std::string& fileName) {
  std::vector<ManifestEntry> entries;
  ForEachManifestEntry(fileName, [&](const ManifestEntry& entry) { entries.push_back(entry); });
  return entries;
}

std::vector<std::string> SummaryLines(const std::string& outDir,
                                      const std::vector<ManifestEntry>& entries, bool& allCompleted) {
  std::vector<std::string> lines{SummaryHeader()};
  allCompleted = true;
  for (const ManifestEntry& entry : entries) {
    bool completed = false;
    for (const std::string& row : SummaryRows(outDir, entry, completed)) lines.push_back(row);
    allCompleted = allCompleted && completed;
  }
  return lines;
}

int RunSummarize(const std::string& outDir, std::ostream& err) {
  if (outDir.empty()) {
    err << Text(Say("summary.usage")) << "\n";
    return 2;
  }
  const std::filesystem::path dir(outDir);
  const std::string summary = (dir / "summary.csv").string();
  try {
    // Line by line from the manifest into a file beside summary.csv that replaces it once whole,
    // so a summary.csv is always complete, and a manifest of any length needs little memory.
    std::optional<ReplacementFile> file;
    std::string bytes;
    bool allCompleted = true;
    ForEachManifestEntry((dir / "manifest.tsv").string(), [&](const ManifestEntry& entry) {
      if (!file) {
        file.emplace(summary);
        bytes = SummaryHeader() + "\n";
      }
      bool completed = false;
      for (const std::string& row : SummaryRows(outDir, entry, completed)) bytes += row + "\n";
      allCompleted = allCompleted && completed;
      if (bytes.size() >= 65536) {
        file->Write(bytes.data(), bytes.size());
        bytes.clear();
      }
    });
    file->Write(bytes.data(), bytes.size());
    file->Commit();
    return allCompleted ? 0 : 1;
  } catch (const std::exception& e) {
    err << "eclipsefit --summarize: " << e.what() << "\n";
    return 2;
  }
}
