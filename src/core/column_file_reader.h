// Measurement files with columns separated by commas, tabs or blanks, as observers and archives
// write them: comment lines beginning with "#" or "%" anywhere, one header line of names before
// the first point, "." as the only decimal separator, a UTF-8 byte order mark before the first
// line skipped. Which separator a file uses is taken from its first point: a tab, else the commas
// (whatever the fields between them hold), else blanks; blanks also for a line whose columns read
// as numbers only at blanks, with decimal commas (refused naming the comma).
#pragma once

#include <functional>
#include <string>

#include "measurement_points.h"

// Whether a line splits into two or more fields at commas, tabs or blanks (what tells a file of
// columns from one in the ";" layout, whose lines may hold a single field).
bool HasColumns(const std::string& line);

// Reads the file's points from the columns the options name (1-based; without them, 3 or more
// columns are time, flux and error, 2 are time and flux without errors). Errors are multiplied by
// the factor and taken by their magnitude. Throws MeasurementFileError naming the line and column.
MeasurementPoints ReadColumnFile(const std::string& fileName, long double errorMagnificationFactor,
                                 const MeasurementReadOptions& options);

// Calls `line` for every line of a measurement text file (ForEachTextFileLine). A file that cannot
// be read as text throws MeasurementFileError; what `line` throws passes through.
void ForEachMeasurementFileLine(const std::string& fileName,
                                const std::function<void(std::string& line, int number)>& line);
