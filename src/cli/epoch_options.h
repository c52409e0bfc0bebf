// Batch mode's options of an epoch series: --ephemeris T0,P, --epoch-window, --secondary,
// --secondary-phase, --shared-shape, and their checks against the rest of the command line.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "epoch_series.h"

// The epoch series as the command line gives it.
struct EpochCommandLine {
  EpochSeriesOptions series;
  bool windowGiven = false, phaseGiven = false;
};

// Takes the value of one of the options above (value "" for the flags); returns the problem with
// it, "" when it is taken.
std::string TakeEpochValue(const std::string& option, const std::string& value, EpochCommandLine& epochs);

// What the check below needs of the rest of the command line.
struct EpochOptionContext {
  bool t0Given = false, builtinStarts = false, timings = false, ocFigure = false;
  std::optional<std::string> picture, figure, corner, samples;
};

// After every option is taken: the epoch options and the timing outputs need --ephemeris; with it,
// no --t0 and no --starts builtin (each epoch's start values come from its points), and names of
// pictures, figures and the posterior's samples hold {epoch}. The refused option (without "--") and
// the problem; none when the options can be used.
std::optional<std::pair<std::string, std::string>> EpochOptionsProblem(const EpochCommandLine& epochs,
                                                                       const EpochOptionContext& context);

// An output name with "{epoch}" replaced by the epoch's name (the number, "s" after it for a
// secondary: "12", "12s").
std::string EpochOutputName(const std::string& pattern, const std::string& epochName);
