// The catalogue of the program's messages: one whole German sentence per message id, with named
// placeholders ({name}) for the arguments the core gives; singular and plural are entries of their
// own. {items} stands for the message's items joined by "; ", {commas} for them joined by ", ",
// {list} for them as a list ("a, b und c"). Everything the core says as a CoreMessage is written through Text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core_message.h"
#include "measurement_points.h"

struct CatalogueEntry {
  const char* id;
  const char* text;
};

// Every entry, in the catalogue's order (the test compares them with the calls in src/).
const std::vector<CatalogueEntry>& CatalogueEntries();

// The message's entry with each placeholder replaced by its argument; {items} by the texts of the
// message's items, joined by "; ". An id without an entry, or arguments other than the entry's
// placeholders, are faults of the program: std::logic_error naming the id.
std::string Text(const CoreMessage& message);

// "a", "a und b", "a, b und c".
std::string ListText(const std::vector<std::string>& items);

// A measurement file's error as the program writes it: "Datei \"NAME\"[, Zeile N]: PROBLEM"; and
// the problem alone. A problem the text file layer or the FITS reader wrote comes as it is.
std::string ErrorText(const MeasurementFileError& error);
std::string ProblemText(const MeasurementFileError& error);

// The progress line for k of n fits, "Fit k von n", as the window and the command line show it.
std::string ProgressLine(std::int32_t fitsDone, std::int32_t fitCount);
