// Batch mode's options of an epoch series: --ephemeris T0,P, --epoch-window, --secondary,
// --secondary-phase, --shared-shape, and their checks against the rest of the command line.
#pragma once

#include <string>

#include "epoch_series.h"

struct BatchOptions;

// Takes the value of one of the options above (value "" for the flags); returns the problem with
// it, "" when it is taken.
std::string TakeEpochValue(const std::string& option, const std::string& value, EpochSeriesOptions& epochs);

// After every option is taken: the epoch options and the timing outputs need --ephemeris; with it,
// no --t0 and no --starts builtin (each epoch's start values come from its points), and names of
// pictures and figures hold {epoch}. Throws BatchOptionError naming the option.
void CheckEpochOptions(const BatchOptions& options);

// An output name with "{epoch}" replaced by the epoch's name (the number, "s" after it for a
// secondary: "12", "12s").
std::string EpochOutputName(const std::string& pattern, const std::string& epochName);
