// The outputs of --batch: names, checks, the picture.
#include "batch_outputs.h"

#include <QBuffer>
#include <QImage>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <map>
#include <set>

#include "evaluation_core.h"
#include "figure_files.h"
#include "kern_graf.h"
#include "message_catalogue.h"
#include "process_guard.h"
#include "system_error_text.h"
#include "text_file.h"

namespace {

namespace fs = std::filesystem;

// An output name for one file: {name} and {i} in the part after the last '/' are replaced in one
// pass from left to right, so an inserted name is never expanded again; folders stay as written.
std::string ExpandOutputName(const std::string& pattern, const std::string& name, std::size_t i) {
  const std::size_t slash = pattern.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string out = pattern.substr(0, start);
  for (std::size_t at = start; at < pattern.size();) {
    if (pattern.compare(at, 6, "{name}") == 0) {
      out += name;
      at += 6;
    } else if (pattern.compare(at, 3, "{i}") == 0) {
      out += std::to_string(i);
      at += 3;
    } else {
      out += pattern[at++];
    }
  }
  return out;
}

// A path for comparing outputs with each other and with the measurement files. Where links cannot
// be resolved (a folder on the way that may not be searched) the path is compared as written,
// made absolute and normalised; a name that cannot be made absolute (the empty name) stays as it is.
std::string Normal(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return fs::path(path).lexically_normal().string();
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal().string() : resolved.string();
}

}  // namespace

std::string OutputBaseName(const std::string& file) {
  const std::string bare = file.substr(file.rfind('/') + 1);
  return EndsWith(Lower(bare), ".csv") ? bare.substr(0, bare.size() - 4) : bare;
}

BatchOutputs OutputsOf(const BatchOptions& options, std::size_t i) {
  const std::string& file = options.files[i];
  const std::string name = OutputBaseName(file);
  auto expand = [&](const std::string& pattern) { return ExpandOutputName(pattern, name, i); };
  BatchOutputs out;
  out.result = options.result ? expand(*options.result)
                              : file.substr(0, file.rfind('/') + 1) + ProposedResultFileName(file);
  if (options.fits) out.fits = expand(*options.fits);
  if (options.picture) out.picture = expand(*options.picture);
  if (options.figure) out.figure = expand(*options.figure);
  if (options.corner) out.corner = expand(*options.corner);
  if (options.samples) out.samples = expand(*options.samples);
  return out;
}

std::string WriteProblem(const std::string& path, bool appended) {
  return appended ? AppendingProblem(path) : ReplacingProblem(path);
}

void CheckOutputs(const BatchOptions& o, const std::vector<std::size_t>& accepted) {
  std::set<std::string> inputs;
  for (const std::string& file : o.files) inputs.insert(Normal(file));
  // Normal path -> the option that writes it; "" for the chi² log in the working directory.
  std::map<std::string, std::string> owner;
  if (StandardOutputWasClosed()) throw BatchOptionError(Text(Say("cli.stdout_closed")));
  // A working directory that has been removed holds no chi² log and resolves no relative name.
  if (std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free); cwd == nullptr) {
    const int error = errno;
    throw BatchOptionError(error == ENOENT ? Text(Say("cli.working_directory_removed"))
                                           : Text(Say("cli.working_directory_unreachable", {{"error", SystemErrorText(error)}})));
  }
  const std::string logProblem = WriteProblem(kChi2LogFileName, false);
  if (!logProblem.empty())
    throw BatchOptionError(Text(Say("cli.chi2_log_problem", {{"file", Quoted(kChi2LogFileName)}, {"problem", logProblem}})));
  owner[Normal(kChi2LogFileName)] = "";
  auto claim = [&](const std::string& option, const std::string& path, bool shared) {
    if (path.empty()) return;
    const std::string problem = WriteProblem(path, shared);
    if (!problem.empty()) Refuse(option, Quoted(path) + ": " + problem);
    const std::string normal = Normal(path);
    if (inputs.count(normal) != 0) Refuse(option, Text(Say("cli.output_is_input", {{"file", Quoted(path)}})));
    const auto [it, fresh] = owner.emplace(normal, option);
    if (fresh) return;
    if (it->second.empty()) Refuse(option, Text(Say("cli.output_is_chi2_log", {{"file", Quoted(path)}})));
    if (it->second != option)
      Refuse(option, Text(Say("cli.output_taken", {{"file", Quoted(path)}, {"other", "--" + it->second}})));
    // "{name}" and "{i}" are the output names' own placeholders, written as they are.
    if (!shared)
      Refuse(option, Text(Say("cli.output_shared", {{"file", Quoted(path)}, {"name", "{name}"}, {"i", "{i}"}})));
  };
  for (const std::size_t i : accepted) {
    const BatchOutputs out = OutputsOf(o, i);
    claim("result", out.result, true);  // evaluations append to a shared result file
    claim("fits", out.fits, false);
    claim("picture", out.picture, false);
    claim("figure", out.figure, false);
    claim("corner", out.corner, false);
    claim("samples", out.samples, false);
  }
}

void SavePicture(const std::string& fileName) {
  if (EndsWith(Lower(fileName), ".gif")) {
    SaveGifPicture(fileName, 0, 0, MaxX(), MaxY());
    return;
  }
  EnsureMemoryForDrawing(MaxX() + 1, MaxY() + 1);
  // Encoded in memory and written under the name's own bytes, which need not be UTF-8.
  const QImage screen = SurfaceImage().copy(0, 0, MaxX() + 1, MaxY() + 1);
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !screen.save(&buffer, "PNG"))
    throw std::runtime_error(Text(Say("cli.picture_not_written", {{"file", Quoted(fileName)}})));
  ReplaceFileContents(fileName, png.toStdString());
}
