// The program's language: one process-wide choice, read by the catalogue.
#include "language.h"

#include <cstdlib>

// Forwards the language choice to the setting behind SetProgramLanguage and ProgramLanguage,
// converts between languages and their codes, and judges yes/no answers by the language current at
// the time of the call.
void SetLanguage(Language language) { SetProgramLanguage(language); }

Language CurrentLanguage() { return ProgramLanguage(); }

std::optional<Language> LanguageOfCode(const std::string& code) {
  if (code == "de") return Language::kGerman;
  if (code == "en") return Language::kEnglish;
  return std::nullopt;
}

const char* LanguageCode(Language language) { return language == Language::kEnglish ? "en" : "de"; }

std::string KnownLanguageCodes() { return "de, en"; }

std::optional<Language> LanguageOfEnvironment() {
  const char* value = std::getenv("ECLIPSEFIT_LANG");
  // The null test comes first because getenv returns null for an unset variable.
  if (value == nullptr || *value == '\0') return Language::kGerman;
  return LanguageOfCode(value);
}

bool IsYes(const std::string& text) {
  // In English "j" is no yes, so IsAnswer refuses it too.
  return CurrentLanguage() == Language::kEnglish ? text == "y" || text == "Y" : text == "j" || text == "J";
}

bool IsAnswer(const std::string& text) { return IsYes(text) || text == "n" || text == "N"; }

std::string YesText() { return CurrentLanguage() == Language::kEnglish ? "y" : "j"; }
