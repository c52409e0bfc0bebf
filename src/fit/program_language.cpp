// The program's language, one process-wide setting.
#include "program_language.h"

#include <atomic>

namespace {

std::atomic<Language> gLanguage{Language::kGerman};

}  // namespace

void SetProgramLanguage(Language language) { gLanguage.store(language); }

Language ProgramLanguage() { return gLanguage.load(); }

std::string InLanguage(const char* german, const char* english,
                       std::initializer_list<std::pair<const char*, std::string>> values) {
  // One pass from left to right: a value ("{line}.csv") is written as it is, never read again.
  const std::string sentence = InLanguage(german, english);
  std::string text;
  std::size_t from = 0;
  for (std::size_t open = sentence.find('{'); open != std::string::npos; open = sentence.find('{', from)) {
    const std::size_t close = sentence.find('}', open);
    if (close == std::string::npos) break;
    const std::string name = sentence.substr(open + 1, close - open - 1);
    text.append(sentence, from, open - from);
    bool found = false;
    for (const auto& [key, value] : values) {
      if (name != key || found) continue;
      text += value;
      found = true;
    }
    if (!found) text.append(sentence, open, close + 1 - open);
    from = close + 1;
  }
  return text + sentence.substr(from);
}
