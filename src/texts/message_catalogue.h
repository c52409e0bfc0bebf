// The catalogue of the program's messages: one whole sentence per message id and language (German
// the default, English beside it, each a table compiled into the program), with named
// placeholders ({name}) for the arguments the core gives; singular and plural are entries of their
// own. {items} stands for the message's items joined by "; ", {commas} for them joined by ", ",
// {list} for them as a list ("a, b und c"). Everything the core says as a CoreMessage is written
// through Text, in the language chosen at start (language.h).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core_message.h"
#include "language.h"
#include "measurement_points.h"

struct CatalogueEntry {
  const char* id;
  const char* text;
};

// Every German entry, in the catalogue's order (the test compares them with the calls in src/):
// the core's messages, then the front ends' texts (front_end_catalogue.cpp).
const std::vector<CatalogueEntry>& CatalogueEntries();
const std::vector<CatalogueEntry>& FrontEndEntries();
// The English entries (message_catalogue_en.cpp), with the same ids and placeholders.
const std::vector<CatalogueEntry>& EnglishCatalogueEntries();
const std::vector<CatalogueEntry>& EnglishFrontEndEntries();
// The epoch series' texts (epoch_catalogue.cpp, epoch_catalogue_en.cpp), part of the two above.
const std::vector<CatalogueEntry>& EpochEntries();
const std::vector<CatalogueEntry>& EnglishEpochEntries();

// Every placeholder name of a text, {items} and {list} included.
std::set<std::string> Placeholders(const std::string& text);
// What keeps the English catalogue from matching the German one: an id without English text (or
// without German), or other placeholders; empty when the two match.
std::vector<std::string> CatalogueProblems(const std::vector<CatalogueEntry>& german,
                                           const std::vector<CatalogueEntry>& english);

// The message's entry in the program's language (CurrentLanguage()) with each placeholder replaced
// by its argument; {items} by the texts of the message's items, joined by "; ". An id without an entry, or arguments other than the entry's
// placeholders, are faults of the program: std::logic_error naming the id.
std::string Text(const CoreMessage& message);

// "a", "a und b", "a, b und c" (in English "a, b and c").
std::string ListText(const std::vector<std::string>& items);

// A measurement file's error as the program writes it: "Datei \"NAME\"[, Zeile N]: PROBLEM"; and
// the problem alone. A problem the text file layer or the FITS reader wrote comes as it is.
std::string ErrorText(const MeasurementFileError& error);
std::string ProblemText(const MeasurementFileError& error);

// The progress line for k of n fits, "Fit k von n", as the window and the command line show it.
std::string ProgressLine(std::int32_t fitsDone, std::int32_t fitCount);
