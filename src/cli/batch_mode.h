// The command-line front end: `eclipsefit --batch FILE.csv ... [options]` runs one evaluation per
// file without a window, through the same evaluation core as the window; `--help` and `--version`.
// Report lines (or JSON) go to standard output, messages and progress to standard error.
// Its options are in batch_options.h, the checks of its outputs in batch_outputs.h, the JSON and
// the fits CSV in the core's results_export.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "batch_options.h"
#include "batch_outputs.h"
#include "inputs_and_data.h"
#include "evaluation_core.h"
#include "results_export.h"

// Exit statuses: every evaluation completed; a campaign failed; trouble (bad options, a refused
// measurement file, an unwritable output).
constexpr int kExitCompleted = 0;
constexpr int kExitCampaignFailed = 1;
constexpr int kExitTrouble = 2;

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
  // Outputs written after the result file (picture, fits file, figures) that failed, each a
  // message naming the file; the report or JSON is printed all the same.
  std::vector<std::string> outputProblems;
};

// One epoch of an epoch series (--ephemeris), evaluated as a file whose points are its window's:
// the line above its echo in the result file and above its report on the screen, the name that
// replaces {epoch} in the names of the picture and the figures, the file's fits CSV so far (every
// epoch's rows, the epoch and kind in front, written whole after each epoch; nullptr: none), and
// what is done with the evaluation before it is reported (its JSON member, its timing row).
struct EpochContext {
  std::string heading;
  std::string epochName;
  std::string* fits = nullptr;
  std::string fitsPrefix;
  std::function<void(FileEvaluation& done, const DataSet& data, const CampaignResults& results)> finish;
};

// Evaluates file i of the options with the given seed as --batch does (the outputs are checked
// already): result file and chi² log, the campaign with the direct fit beside it, picture and fits
// file and figures. Throws MeasurementFileError or std::runtime_error (I/O) on trouble before the
// results are kept; a failing output after them is in outputProblems.
FileEvaluation EvaluateFile(const BatchOptions& options, std::size_t i, std::uint64_t seed,
                            DataSet& data, CampaignResults& results,
                            const std::function<void(std::int32_t, std::int32_t)>& progress = nullptr,
                            const EpochContext* epoch = nullptr);

// EvaluateFile with its progress on the terminal, its report on standard output (apart from the
// one before by an empty line unless `first` or JSON), its messages and problems on standard
// error, and the exit status lowered to what happened (trouble is said, not thrown).
void EvaluateAndReport(const BatchOptions& options, std::size_t i, std::uint64_t seed, DataSet& data,
                       CampaignResults& results, bool& first, int& status, const EpochContext* epoch = nullptr);

// Runs the command-line front end; returns the exit status.
int RunCommandLine(int argc, char* argv[]);
