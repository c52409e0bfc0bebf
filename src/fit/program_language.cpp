// The program's language, one process-wide setting.
#include "program_language.h"

#include <atomic>

namespace {

std::atomic<Language> gLanguage{Language::kGerman};

}  // namespace

void SetProgramLanguage(Language language) { gLanguage.store(language); }

Language ProgramLanguage() { return gLanguage.load(); }
