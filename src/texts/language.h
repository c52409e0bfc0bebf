// The language of every text the program shows: German (the default, "de") or English ("en").
// Chosen once at start, before any thread runs: from --lang, else from ECLIPSEFIT_LANG, else German.
// The process's locale plays no part, so that a run's texts depend only on what the user asked for.
#pragma once

#include <optional>
#include <string>

#include "program_language.h"

// The language every Text() call uses from now on.
void SetLanguage(Language language);
Language CurrentLanguage();

// "de" and "en"; nothing for any other code (codes are exact, lower case).
std::optional<Language> LanguageOfCode(const std::string& code);
const char* LanguageCode(Language language);
// The known codes as the refusal of an unknown one lists them: "de, en".
std::string KnownLanguageCodes();

// The language ECLIPSEFIT_LANG names; German when it is unset or empty; nothing when it names an
// unknown language (the caller refuses it).
std::optional<Language> LanguageOfEnvironment();

// The answers to a yes/no question in the program's language: j, J, n, N in German; y, Y, n, N
// in English. YesText is the default answer, "j" or "y".
bool IsAnswer(const std::string& text);
bool IsYes(const std::string& text);
std::string YesText();
