// Tests of the English catalogue against the German one: every German id has its English text
// with the same placeholders (the check itself must catch one entry removed and one placeholder
// changed), no English text holds a German word, and Text() follows the chosen language.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "german_words.h"
#include "language.h"
#include "message_catalogue.h"
#include "system_error_text.h"
#include "text_file.h"
#include "time_stamps.h"

namespace {

// Sets a language for one test and puts German back after it.
class LanguageForTest {
 public:
  explicit LanguageForTest(Language language) { SetLanguage(language); }
  ~LanguageForTest() { SetLanguage(Language::kGerman); }
};

TEST(EnglishCatalogue, EveryGermanTextHasItsEnglishOneWithTheSamePlaceholders) {
  const std::vector<std::string> problems = CatalogueProblems(CatalogueEntries(), EnglishCatalogueEntries());
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
  EXPECT_EQ(CatalogueEntries().size(), EnglishCatalogueEntries().size());
}

TEST(EnglishCatalogue, TheCheckCatchesAnyOneEnglishEntryRemoved) {
  const std::vector<CatalogueEntry>& english = EnglishCatalogueEntries();
  ASSERT_GT(english.size(), 2u);
  for (const std::size_t k : {std::size_t{0}, english.size() / 2, english.size() - 1}) {
    std::vector<CatalogueEntry> lacking = english;
    const std::string id = lacking[k].id;
    lacking.erase(lacking.begin() + static_cast<std::ptrdiff_t>(k));
    const std::vector<std::string> problems = CatalogueProblems(CatalogueEntries(), lacking);
    EXPECT_EQ(problems, std::vector<std::string>{id + ": no English text"});
  }
}

TEST(EnglishCatalogue, TheCheckCatchesOtherPlaceholdersAndStrayOrDoubleEntries) {
  const std::vector<CatalogueEntry> german = {{"a.one", "Datei {file}, Zeile {line}"}, {"a.two", "{items}"}};
  const struct {
    std::vector<CatalogueEntry> english;
    std::vector<std::string> expected;
  } cases[] = {
      {{{"a.one", "File {file}, line {line}"}, {"a.two", "{items}"}}, {}},
      {{{"a.one", "line {line} of {file}"}, {"a.two", "{items}"}}, {}},  // reordered: fine
      {{{"a.one", "File {file}, line {row}"}, {"a.two", "{items}"}}, {"a.one: other placeholders in English"}},
      {{{"a.one", "File {file}"}, {"a.two", "{items}"}}, {"a.one: other placeholders in English"}},
      {{{"a.one", "File {file}, line {line}"}, {"a.two", "{list}"}}, {"a.two: other placeholders in English"}},
      {{{"a.one", "File {file}, line {line}"}, {"a.two", "{items}"}, {"a.three", "x"}}, {"a.three: no German text"}},
      {{{"a.one", "File {file}, line {line}"}, {"a.one", "File {file}, line {line}"}, {"a.two", "{items}"}},
       {"a.one: twice in English"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CatalogueProblems(german, c.english), c.expected) << c.english[0].text;
}

TEST(EnglishCatalogue, NoEnglishTextHoldsAGermanWord) {
  for (const CatalogueEntry& entry : EnglishCatalogueEntries()) {
    const std::vector<std::string> words = GermanWordsIn(entry.text);
    EXPECT_TRUE(words.empty()) << entry.id << ": " << entry.text << " (" << words.front() << ")";
  }
  // The word check itself: it finds an umlaut, a common word in any case, and passes English.
  EXPECT_EQ(GermanWordsIn("Datei \"a.csv\": enthält keine Messpunkte"),
            (std::vector<std::string>{"Datei", "enthält", "keine", "Messpunkte"}));
  EXPECT_EQ(GermanWordsIn("File \"a.csv\": contains no measurement points (3 fits)"), std::vector<std::string>{});
}

TEST(Language, CodesAndTheEnvironmentChooseIt) {
  EXPECT_EQ(LanguageOfCode("de"), Language::kGerman);
  EXPECT_EQ(LanguageOfCode("en"), Language::kEnglish);
  for (const char* unknown : {"", "EN", "en_US", "fr", "deutsch"}) EXPECT_FALSE(LanguageOfCode(unknown)) << unknown;
  EXPECT_EQ(KnownLanguageCodes(), "de, en");
  EXPECT_STREQ(LanguageCode(Language::kEnglish), "en");
}

TEST(Language, TextAndListsFollowTheLanguageAndSoDoTheAnswers) {
  EXPECT_EQ(Text(Say("option.supersample_even", {{"value", "\"4\""}})), "\"4\" ist gerade");
  EXPECT_EQ(ListText({"v", "p", "Rp"}), "v, p und Rp");
  EXPECT_TRUE(IsYes("j"));
  EXPECT_FALSE(IsAnswer("y"));
  {
    LanguageForTest english(Language::kEnglish);
    EXPECT_EQ(Text(Say("option.supersample_even", {{"value", "\"4\""}})), "\"4\" is even");
    EXPECT_EQ(ListText({"v", "p", "Rp"}), "v, p and Rp");
    CoreMessage repeated = Say("fits.column_repeated", {{"name", "TIME"}});
    for (const char* k : {"1", "4"}) repeated.items.push_back(Say("term.number", {{"value", k}}));
    EXPECT_EQ(Text(repeated), "LIGHTCURVE: column TIME occurs more than once (columns 1 and 4)");
    EXPECT_TRUE(IsYes("y"));
    EXPECT_TRUE(IsYes("Y"));
    EXPECT_FALSE(IsAnswer("j"));
    EXPECT_TRUE(IsAnswer("n"));
    EXPECT_EQ(YesText(), "y");
  }
  EXPECT_EQ(YesText(), "j");
}

}  // namespace

namespace {

// Below the catalogue, the text file layer and the time stamps say their sentences in the
// program's language too, the values where each language puts them.
TEST(Language, TheLayersBelowTheCatalogueFollowIt) {
  TimeStamp stamp;
  EXPECT_EQ(ParseTimeStamp("25:00:00", stamp), "Zeitstempel \"25:00:00\": Stunden 25 über 23");
  EXPECT_EQ(SystemErrorText(ENOENT), "Datei oder Verzeichnis nicht gefunden");
  LanguageForTest english(Language::kEnglish);
  EXPECT_EQ(ParseTimeStamp("25:00:00", stamp), "time stamp \"25:00:00\": hours 25 above 23");
  EXPECT_EQ(ParseTimeStamp("2024-02-30T01:00:00", stamp), "time stamp \"2024-02-30T01:00:00\": day 30 does not exist in month 2");
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(std::string(TextFileError("a.csv", 3, "x").what()), "File \"a.csv\", line 3: x");
  try {
    ReadTextFileLines("no-such-file.csv");
    ADD_FAILURE() << "no refusal";
  } catch (const TextFileError& error) {
    EXPECT_EQ(std::string(error.what()), "File \"no-such-file.csv\": does not exist");
  }
}

}  // namespace

namespace {

// A value that looks like a placeholder is written as it is: a file named "{line}.csv" keeps its
// name in either language, in the catalogue's messages and below it.
TEST(Text, AValueIsNeverReadForPlaceholders) {
  EXPECT_EQ(Text(Say("cli.file_note", {{"file", "\"{note}.csv\""}, {"note", "n"}})), "Datei \"{note}.csv\": n");
  CoreMessage problem = Say("file.line_problem", {{"file", "{line}{items}.csv"}, {"line", "2"}});
  problem.items = {Say("reader.flux_not_a_number", {{"text", "\"{text}\""}})};
  EXPECT_EQ(Text(problem), "Datei \"{line}{items}.csv\", Zeile 2: Fluss ist keine Zahl: \"{text}\"");
  EXPECT_EQ(ListText({"{rest}", "{next}", "{last}"}), "{rest}, {next} und {last}");
  EXPECT_EQ(std::string(TextFileError("{line}.csv", 2, "x").what()), "Datei \"{line}.csv\", Zeile 2: x");
  LanguageForTest english(Language::kEnglish);
  EXPECT_EQ(Text(problem), "File \"{line}{items}.csv\", line 2: flux is not a number: \"{text}\"");
  EXPECT_EQ(std::string(TextFileError("{line}.csv", 2, "{problem}").what()), "File \"{line}.csv\", line 2: {problem}");
}

}  // namespace
