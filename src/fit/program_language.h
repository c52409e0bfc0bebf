// The language of the program's texts, German (the default) or English: one process-wide choice,
// set once at start before any thread runs (the catalogue's SetLanguage sets it). Below the
// catalogue, the text file layer and the system's error texts give their sentences in it, each
// sentence whole in both languages.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

enum class Language { kGerman, kEnglish };

void SetProgramLanguage(Language language);
Language ProgramLanguage();

// The German or the English sentence, as the program's language asks.
inline const char* InLanguage(const char* german, const char* english) {
  return ProgramLanguage() == Language::kEnglish ? english : german;
}

// The sentence in the program's language with each {name} replaced by its value, so that each
// language orders the values as it needs: InLanguage("Stunden {hours} über 23", "hour {hours}
// above 23", {{"hours", "25"}}).
std::string InLanguage(const char* german, const char* english,
                       std::initializer_list<std::pair<const char*, std::string>> values);
