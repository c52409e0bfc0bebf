// What batch mode's evaluation of one file gives, and what an epoch series adds to it; the exit
// statuses. Shared by the run over the files (batch_mode.h) and the run over the epochs
// (epoch_runs.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fit_campaign.h"
#include "inputs_and_data.h"

struct BatchOptions;

// Exit statuses: every evaluation completed; a campaign failed; trouble (bad options, a refused
// measurement file, an unwritable output).
constexpr int kExitCompleted = 0;
constexpr int kExitCampaignFailed = 1;
constexpr int kExitTrouble = 2;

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

// Evaluates file i of the options with the seed, reported as batch mode reports a file
// (EvaluateAndReport), with the epoch's context; the exit status lowered to what happened.
using FileEvaluator = std::function<void(const BatchOptions& options, std::size_t i, std::uint64_t seed,
                                         const EpochContext* epoch, int& status)>;
