// The measurement file reader: turns a file of "time;flux;error" lines into the data set.
#pragma once

#include <stdexcept>
#include <string>

#include "inputs_and_data.h"
#include "text_file.h"

// A measurement file that cannot be used: a file error of its own kind, with the same parts and
// message form. `Line()` is the 1-based line of the file the problem is about (empty lines
// counted), 0 when it is about the file as a whole.
class MeasurementFileError : public TextFileError {
 public:
  using TextFileError::TextFileError;
};

// Reads the measurement file into the point count and slots 1..n of times, fluxes and flux errors
// (the errors multiplied by errorMagnificationFactor). Fields: the time before the first ";", the
// flux up to the next ";", the error is all that is left; an empty field is 0; blanks and tabs
// after a number are allowed. Empty lines are skipped. A negative error (or factor) is stored by
// its magnitude. Throws MeasurementFileError, leaving `data` untouched, for a missing or
// unreadable file, a flux field that begins with a blank, a field that is not a number, a flux
// error that is zero or not finite after magnification, and more points than the data set holds.
void ReadMeasurements(const std::string& fileName, long double errorMagnificationFactor,
                      DataSet& data);
