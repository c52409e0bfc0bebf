// The measurement file reader: turns a measurement file into the data set. Three kinds of file:
//   - "time;flux;error" lines, the program's own layout, with all its rules (below);
//   - columns separated by commas, tabs or blanks, with comment lines and one header line
//     (column_file_reader.h);
//   - TESS and Kepler light-curve FITS files (fits_light_curve.h).
// Every kind then goes the same way: points outside the time window are left out, the times become
// hours in the file's time system (time_system.h), and a file without an error column is marked so
// that the errors come from the scatter (ScatterErrors in the evaluation core).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "inputs_and_data.h"
#include "measurement_points.h"
#include "text_file.h"

// Reads the measurement file into the point count, slots 1..n of times, fluxes and flux errors
// (the errors multiplied by errorMagnificationFactor) and the data set's source. A ";" file (its
// first line that is not empty holds a ";", or holds a single field): the time before the first
// ";", the flux up to the next ";", the error is all that is left; an empty field is 0; blanks and
// tabs after a number are allowed. Empty lines are skipped. A negative error (or factor) is stored
// by its magnitude. Throws MeasurementFileError, leaving `data` untouched, for a missing or
// unreadable file, a flux field that begins with a blank, a field that is not a number, a flux
// error that is zero or not finite after magnification, and more points than kMaxPointCount.
void ReadMeasurements(const std::string& fileName, long double errorMagnificationFactor,
                      DataSet& data, const MeasurementReadOptions& options = {});

// A measurement file as read, before it becomes a data set: every kept point in the file's own
// time system (errors multiplied by the factor), and the source ReadMeasurements stores with it
// (time system, day start, notes, errors to come from the scatter). `hours` holds each point's
// time as the hours since the day start that the data set gets. Throws as ReadMeasurements.
struct MeasurementFile {
  std::vector<MeasurementPoints::Point> points;
  std::vector<long double> hours;
  MeasurementSource source;
};
MeasurementFile ReadMeasurementFile(const std::string& fileName, long double errorMagnificationFactor,
                                    const MeasurementReadOptions& options = {});

// A number for a message line: six significant digits, "." as decimal separator.
std::string ShortNumberText(long double x);
