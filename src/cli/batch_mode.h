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
#include "file_evaluation.h"
#include "inputs_and_data.h"
#include "evaluation_core.h"
#include "results_export.h"


// The drawing surface as the console window would have it at this size: the window's canvas, the
// graphics start-up, then the image surface and palette of the first evaluation. Needs a
// QGuiApplication.
void PrepareOffscreenScreen(int width, int height);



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
