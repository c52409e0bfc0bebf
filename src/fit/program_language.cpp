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
  std::string text = InLanguage(german, english);
  for (const auto& [name, value] : values) {
    const std::string marker = std::string("{") + name + "}";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
      text.replace(at, marker.size(), value);
  }
  return text;
}
