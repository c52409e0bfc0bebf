// Measurement files with columns separated by commas, tabs or blanks, as observers and archives
// write them: comment lines beginning with "#" or "%" anywhere, one header line of names before
// the first point, "." as the only decimal separator, a UTF-8 byte order mark before the first
// line skipped. Which separator a file uses is taken from its first point: a tab, else the commas
// (whatever the fields between them hold), else blanks; blanks also for a line whose columns read
// as numbers only at blanks, with decimal commas (refused naming the comma).
//
// The time column may hold UT time stamps instead of numbers (ParseTimeStamp: "03:25:10.04",
// "[03:25:10.0400]", ISO 8601 date-times), decided by the first point: the times are then seconds
// since 0 h UT of the first stamp's day (clock times without a date count on over midnight), and
// the points say so (utStamps, and the date of dated stamps). Columns chosen by name wait for the
// first line that holds every name (the header; the lines above it, a program's preamble, are
// skipped and counted in a note). A note always names the columns read.
#pragma once

#include <functional>
#include <string>

#include "measurement_points.h"

// Whether a line splits into two or more fields at commas, tabs or blanks (what tells a file of
// columns from one in the ";" layout, whose lines may hold a single field).
bool HasColumns(const std::string& line);

// Reads the file's points from the columns the options name (1-based numbers or the header's
// names; without them, 3 or more columns are time, flux and error, 2 are time and flux without
// errors). A name no header line holds, or one held twice, is refused naming the header's names.
// Errors are multiplied by the factor and taken by their magnitude. Throws MeasurementFileError
// naming the line and column.
MeasurementPoints ReadColumnFile(const std::string& fileName, long double errorMagnificationFactor,
                                 const MeasurementReadOptions& options);

// Calls `line` for every line of a measurement text file (ForEachTextFileLine). A file that cannot
// be read as text throws MeasurementFileError; what `line` throws passes through.
void ForEachMeasurementFileLine(const std::string& fileName,
                                const std::function<void(std::string& line, int number)>& line);
