// The --columns option: which columns of a file of columns hold time, flux and error, by number
// or by the names of the file's header line.
#pragma once

#include <string>

#include "inputs_and_data.h"

// T,F or T,F,E: distinct columns of time, flux and error, each a number (from 1) or a name of the
// file's header line (any text that is not a number; a name may hold blanks, not commas). Returns
// the problem (after `quoted`, the text as the message shows it) of a text of another form, a
// column 0 or a column named twice, and leaves `read` alone then; "" when the columns are taken.
std::string ColumnsProblem(const std::string& text, const std::string& quoted, MeasurementReadOptions& read);
