// The outputs of `eclipsefit --batch`: their names per measurement file, the checks that run before
// anything is written, and the picture of the screen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "batch_options.h"

// The outputs of file i: result file, fits file, picture, figures and the posterior's samples (""
// when not asked for).
struct BatchOutputs {
  std::string result, fits, picture, figure, corner, samples;
};
BatchOutputs OutputsOf(const BatchOptions& options, std::size_t i);

// What {name} stands for: a measurement file's name without its folder and without an ending
// ".csv" in any case.
std::string OutputBaseName(const std::string& file);

// Why a file cannot be written at `path` (a folder that does not exist, a directory or device, no
// write permission, no room for the temporary file beside it), or "" when it can: appended to in
// place (the result file) or replaced whole (the others). Writes nothing.
std::string WriteProblem(const std::string& path, bool appended);

// Refuses outputs that cannot be written, that two evaluations would overwrite, that would
// replace a measurement file, or that two kinds of output share (BatchOptionError). `accepted`
// are the indices of the measurement files that will be evaluated. Writes nothing.
void CheckOutputs(const BatchOptions& options, const std::vector<std::size_t>& accepted);

// Saves the screen: a name ending in ".gif" through the program's GIF writer, any other as PNG.
void SavePicture(const std::string& fileName);
