// The command-line front end: `eclipsefit --batch FILE.csv ... [options]` runs one evaluation per
// file without a window, through the same evaluation core as the window; `--help` and `--version`.
// Report lines (or JSON) go to standard output, messages and progress to standard error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "evaluation.h"
#include "evaluation_core.h"

// Exit statuses: every evaluation completed; a campaign failed; trouble (bad options, a refused
// measurement file, an unwritable output).
constexpr int kExitCompleted = 0;
constexpr int kExitCampaignFailed = 1;
constexpr int kExitTrouble = 2;

// A command line that cannot be used; the message names the option or file and the problem.
class BatchOptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BatchOptions {
  bool batch = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
  // Output names; in the part after the last '/', "{name}" stands for the measurement file's name
  // without folder and ".csv", "{i}" for its position among the files, counted from 0. Folders are
  // taken as written.
  std::optional<std::string> result;
  std::optional<std::string> fits;
  std::optional<std::string> picture;
  EvaluationInputs inputs;  // texts and converted values, with the prompts' defaults
  std::optional<std::uint64_t> seed;
  int threads = 0;
  int width = 1280, height = 1024;
  bool json = false;
};

// Parses and checks the arguments (without the program name). They are bytes, not necessarily
// UTF-8: file names and option values keep them exactly. Throws BatchOptionError.
BatchOptions ParseBatchOptions(const std::vector<std::string>& arguments);

// The outputs of file i: result file, fits file and picture ("" when not asked for).
struct BatchOutputs {
  std::string result, fits, picture;
};
BatchOutputs OutputsOf(const BatchOptions& options, std::size_t i);

// Why a file cannot be written at `path` (a folder that does not exist, a directory, no write
// permission), or "" when it can. Writes nothing.
std::string WriteProblem(const std::string& path);

// Per-fit results as CSV: the header, then one line per completed fit.
std::string FitsCsv(const CampaignResults& results);

// The JSON object of one evaluation, on one line without its line end.
std::string EvaluationJson(const EvaluationInputs& inputs, std::uint64_t seed, const DataSet& data,
                           const CampaignResults& results, const std::vector<std::string>& failure,
                           const DirectFitResult& direct);

// The drawing surface as the console window would have it at this size: the window's canvas, the
// graphics start-up, then the image surface and palette of the first evaluation. Needs a
// QGuiApplication.
void PrepareOffscreenScreen(int width, int height);

// What one file's evaluation gives: the text for standard output (the report's screen lines, after
// any campaign messages, or the JSON line), the campaign's message lines, and whether every fit ran.
struct FileEvaluation {
  std::string standardOutput;
  std::vector<std::string> messages;
  bool completed = false;
};

// Evaluates file i of the options with the given seed as --batch does (the outputs are checked
// already): result file and chi² log, the campaign with the direct fit beside it, picture and fits
// file. Throws MeasurementFileError or std::runtime_error (I/O) on trouble.
FileEvaluation EvaluateFile(const BatchOptions& options, std::size_t i, std::uint64_t seed,
                            DataSet& data, CampaignResults& results,
                            const std::function<void(std::int32_t, std::int32_t)>& progress = nullptr);

// The help text of --help.
std::string BatchHelpText();

// Runs the command-line front end; returns the exit status.
int RunCommandLine(int argc, char* argv[]);
