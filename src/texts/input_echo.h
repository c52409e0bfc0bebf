// The result file's echo of an evaluation's inputs, and the lines that tell how its measurement file
// was read: the words the core's values are written in before the results.
#pragma once

#include <string>
#include <vector>

#include "inputs_and_data.h"

// The echo block of the inputs as typed, as the result file receives it before the results, with
// the lines of MeasurementSourceLines before its closing empty line. One block: it reaches the
// result file whole or not at all.
std::vector<std::string> EchoBlock(const EvaluationInputs& inputs, const MeasurementSource& source);
// The inputs' lines alone, ending in the empty line.
std::vector<std::string> EchoLines(const EvaluationInputs& inputs);

// The lines that tell how a file was read (time system, skipped header, dropped points, errors
// from the scatter), for the result file's echo; none for a file in the program's own layout with
// hours and an error column.
std::vector<std::string> MeasurementSourceLines(const MeasurementSource& source);

// The reader's notes (a skipped header, dropped points) as written.
std::vector<std::string> NoteTexts(const MeasurementSource& source);

// The title of the plot's time axis: "UT in h" for h, min and s; "h seit JD 2457926.5" and the
// like for a day-based system.
std::string TimeAxisTitle(const MeasurementSource& source);
// The report's line naming the system and the day, empty for h.
std::string TimeSystemLine(const MeasurementSource& source);
