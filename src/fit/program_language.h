// The language of the program's texts, German (the default) or English: one process-wide choice,
// set once at start before any thread runs (the catalogue's SetLanguage sets it). Below the
// catalogue, the text file layer and the system's error texts give their sentences in it, each
// sentence whole in both languages.
#pragma once

enum class Language { kGerman, kEnglish };

void SetProgramLanguage(Language language);
Language ProgramLanguage();

// The German or the English sentence, as the program's language asks.
inline const char* InLanguage(const char* german, const char* english) {
  return ProgramLanguage() == Language::kEnglish ? english : german;
}
