// Evaluation setup: the program body hook that takes an evaluation's whole input (title screen,
// measurement file and result file dialogs, the prompts), then starts the evaluation: chi² log,
// result file with the echo of the inputs, measurements, start parameter vector.
#pragma once

#include <QFileDialog>

#include <cstdint>
#include <string>

#include "inputs_and_data.h"
#include "evaluation_core.h"
#include "fit_campaign.h"

struct EvaluationSetupState {
  bool prepared = false;
  std::string programDirectory;  // with its trailing "/"
  std::string dataDirectory;     // with its trailing "/"
  std::string pictureBaseName;
  std::int32_t pictureCounter = 0;  // pictures saved so far
  std::int32_t evaluationsStarted = 0;  // by StartEvaluation; run control learns of each from it
  EvaluationInputs inputs;
  DataSet data;
  TextFileWriter resultFile;
  std::string chi2LogFileName = kChi2LogFileName;
  // The campaign draws from `random`, seeded with `seed`, taken from the clock when an evaluation
  // starts.
  std::uint64_t seed = 0;
  MersenneTwisterRandom random;
  // When set, the campaign draws from this source instead (tests give it a fixed seed).
  RandomSource* randomOverride = nullptr;
  QFileDialog* measurementFileDialog = nullptr;
  QFileDialog* resultFileDialog = nullptr;
};

// The module's one state instance.
EvaluationSetupState& Setup();

// Program body hook: returns at once unless the console window is the active window.
void ReadEvaluationInput();
void PrepareFirstEvaluation();
// Begins the evaluation of the inputs taken (chi² log, result file with the echo, measurements, start
// vector), seeds the random numbers from the clock and counts it in evaluationsStarted.
void StartEvaluation();

// base + the counter in two digits (three and more from 100 on) + ".gif".
std::string PictureFileName(const std::string& baseName, std::int32_t counter);
// The picture counter advanced by one, and the file name of that picture.
std::string NextPictureFileName();

// Checks that a measurement file can be read as measurements. A name that names nothing returns
// false without a word; a file that cannot be opened (no read permission, for example) or that the
// reader refuses shows the message (file, line, problem) in a message box and returns false.
bool MeasurementFileAcceptable(const std::string& fileName);
