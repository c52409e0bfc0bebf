// The whole batch path in English, run as the built program: --help, a refused option, a refused
// measurement file and a whole evaluation (report, result file, JSON, both figures as SVG), each
// chosen with --lang en and with ECLIPSEFIT_LANG=en, and none with a German word left; an
// unknown language refused with the known ones; the same runs without a language, or with de,
// as German as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "german_words.h"
#include "program_runner.h"
#include "temporary_directory.h"
#include "windows1252.h"

namespace {

// Binary mode keeps the bytes as written, so the "\r\n" line ends the test looks for in the result
// file survive on every platform. A file that cannot be opened gives an empty string, which
// ExpectNoGermanWord then reports as a failure.
std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The texts of an SVG file: what stands between its tags.
std::string SvgTexts(const std::string& svg) {
  // Each angle bracket becomes a space, so that words of neighbouring elements do not run
  // together: "<text>a</text><text>b</text>" leaves "a" and "b" with four spaces between them. Tag
  // names and attributes are dropped, and entities stay undecoded.
  std::string texts;
  bool inTag = false;
  for (const char c : svg) {
    if (c == '<' || c == '>') {
      inTag = c == '<';
      texts += ' ';
    } else if (!inTag) {
      texts += c;
    }
  }
  return texts;
}

// The emptiness check comes first because an empty text holds no German word and would pass
// unnoticed. ASSERT_FALSE returns from this helper only, so the calling test goes on with its next
// check. words.front() is evaluated only when the expectation fails, which is when words has at
// least one entry.
void ExpectNoGermanWord(const std::string& what, const std::string& text) {
  ASSERT_FALSE(text.empty()) << what << " is empty";
  const std::vector<std::string> words = GermanWordsIn(text);
  EXPECT_TRUE(words.empty()) << what << " holds German: " << words.front() << "\n" << text;
}

struct Way {
  const char* name;
  std::vector<std::string> lang;         // arguments in front
  std::vector<std::string> environment;  // ECLIPSEFIT_LANG
};

// Every check of the first test runs once for each entry. The last one passes no argument, so
// there English can come from the environment alone.
const Way kEnglish[] = {
    {"--lang en", {"--lang", "en"}, {"ECLIPSEFIT_LANG="}},
    {"--lang=en", {"--lang=en"}, {"ECLIPSEFIT_LANG=de"}},  // the option before the environment
    {"ECLIPSEFIT_LANG=en", {}, {"ECLIPSEFIT_LANG=en"}},
};

// The list is taken by value, so the language can be put in front without touching the caller's:
// {"--help"} run with the first way becomes --lang en --help.
ProgramResult RunIn(const Way& way, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), way.lang.begin(), way.lang.end());
  ProgramConditions conditions;
  conditions.environment = way.environment;
  return RunProgramUnder(ECLIPSEFIT_EXECUTABLE, arguments, conditions);
}

TEST(EnglishBatch, HelpRefusalsAndAWholeEvaluationSayNothingInGerman) {
  for (const Way& way : kEnglish) {
    SCOPED_TRACE(way.name);
    TemporaryDirectory folder;
    // copy_file without an overwrite option throws when the target exists, so each pass of the
    // loop needs a folder without a sample.csv.
    std::filesystem::copy_file(std::string(ECLIPSEFIT_DATA_DIR) + "/messdaten_2014-04-21.csv", "sample.csv");
    std::ofstream("broken.csv") << "1.0;0.5;0.01\n2.0;abc;0.01\n";

    const ProgramResult help = RunIn(way, {"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this asks whether the help begins with
    // the usage line.
    EXPECT_EQ(help.out.rfind("Usage: eclipsefit", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--lang de|en"), std::string::npos);
    EXPECT_NE(help.out.find("--vary-slope y|n"), std::string::npos);
    ExpectNoGermanWord("--help", help.out);

    // "j" is the German yes; an English run must refuse it and name y and n instead.
    const ProgramResult option = RunIn(way, {"--batch", "sample.csv", "--vary-slope", "j"});
    EXPECT_EQ(option.status, 2);
    EXPECT_EQ(option.err,
              "eclipsefit: --vary-slope: \"j\" is neither y nor n\n(eclipsefit --help shows all options)\n");
    const ProgramResult unknown = RunIn(way, {"--batch", "sample.csv", "--colour", "red"});
    EXPECT_EQ(unknown.status, 2);
    ExpectNoGermanWord("an unknown option", unknown.err);

    const ProgramResult file = RunIn(way, {"--batch", "broken.csv"});
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(file.err, "eclipsefit: File \"broken.csv\", line 2: flux is not a number: \"abc\"\n");
    // The text file layer's refusals, below the catalogue, in English too.
    const ProgramResult missing = RunIn(way, {"--batch", "nothere.csv", "."});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
              "eclipsefit: File \"nothere.csv\": does not exist\neclipsefit: File \".\": is a directory, not a file\n");
    const ProgramResult noFolder = RunIn(way, {"--batch", "sample.csv", "--result", "no/such/r.txt"});
    EXPECT_EQ(noFolder.status, 2);
    EXPECT_EQ(noFolder.err, "eclipsefit: --result: \"no/such/r.txt\": folder \"no/such\" does not exist\n");

    // Without --result the program names the result file after the input, here sampleres.txt,
    // which is read back below.
    const ProgramResult report = RunIn(way, {"--batch", "sample.csv", "--count", "20", "--seed", "7",
                                           "--figure", "figure.svg", "--corner", "corner.svg"});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find(" Results for sample.csv:"), std::string::npos) << report.out;
    ExpectNoGermanWord("the report", report.out);
    // The result file is in Windows-1252; it is converted to UTF-8 before it is searched for
    // words.
    const std::string resultFile = Windows1252ToUtf8(ReadAll("sampleres.txt"));
    EXPECT_NE(resultFile.find("Should this slope be varied too (y/n)? y\r\n"), std::string::npos) << resultFile;
    EXPECT_NE(resultFile.find("Model parameters:\r\n"), std::string::npos);
    ExpectNoGermanWord("the result file", resultFile);
    const std::string figure = SvgTexts(ReadAll("figure.svg"));
    EXPECT_NE(figure.find("Light curve sample.csv"), std::string::npos);
    ExpectNoGermanWord("the figure", figure);
    ExpectNoGermanWord("the corner plot", SvgTexts(ReadAll("corner.svg")));

    // --result sends this run's result file to json.txt, so the check below cannot read the
    // sampleres.txt of the run before.
    const ProgramResult json = RunIn(way, {"--batch", "sample.csv", "--count", "5", "--seed", "7", "--json",
                                         "--exposure", "0.02", "--result", "json.txt"});
    EXPECT_EQ(json.status, 0) << json.err;
    // The closing brace in the pattern pins "language" as the last entry of its object, right
    // after "scaleErrors".
    EXPECT_NE(json.out.find("\"scaleErrors\":false,\"language\":\"en\"}"), std::string::npos) << json.out;
    ExpectNoGermanWord("the JSON", json.out + json.err);
    ExpectNoGermanWord("the result file with an exposure", Windows1252ToUtf8(ReadAll("json.txt")));
  }
}

// --summarize takes --lang before it or after its folder, as every other use does.
TEST(EnglishBatch, TheSummaryTakesTheLanguageBeforeOrAfterIt) {
  TemporaryDirectory folder;
  const std::string english =
      "eclipsefit --summarize: File \"nothere/manifest.tsv\": cannot be read (No such file or directory)\n";
  // The first list spells out its type because the loop cannot deduce one from nested braces
  // alone. Every list has at least three entries, so arguments[0] and arguments[1] in the message
  // exist.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--lang", "en", "--summarize", "nothere"}, {"--summarize", "nothere", "--lang", "en"},
        {"--summarize", "nothere", "--lang=en"}}) {
    ProgramConditions conditions;
    conditions.environment = {"ECLIPSEFIT_LANG="};
    const ProgramResult result = RunProgramUnder(ECLIPSEFIT_EXECUTABLE, arguments, conditions);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, english) << arguments[0] << " " << arguments[1];
  }
  // --lang directly after --summarize must not be taken for the folder: the folder counts as
  // absent and the usage line is printed.
  const ProgramResult usage = RunProgramUnder(ECLIPSEFIT_EXECUTABLE, {"--summarize", "--lang", "en"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "Usage: eclipsefit --summarize OUTPUTFOLDER\n");
}

TEST(EnglishBatch, AnUnknownLanguageIsRefusedWithTheKnownOnes) {
  TemporaryDirectory folder;
  // The refusal is itself written in a language: "fr" is refused in German unless the environment
  // already chose English. "EN" shows that the names are case sensitive, and the last case ends
  // before the value of --lang.
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string err;
  } cases[] = {
      {{"--lang", "fr", "--help"}, {}, "eclipsefit: --lang: \"fr\" ist keine der Sprachen de, en\n"},
      {{"--lang", "fr", "--help"}, {"ECLIPSEFIT_LANG=en"}, "eclipsefit: --lang: \"fr\" is none of the languages de, en\n"},
      {{"--help"}, {"ECLIPSEFIT_LANG=EN"}, "eclipsefit: ECLIPSEFIT_LANG=\"EN\" ist keine der Sprachen de, en\n"},
      {{"--lang"}, {}, "eclipsefit: Option \"--lang\" verlangt einen Wert\n(eclipsefit --help zeigt alle Optionen)\n"},
  };
  for (const auto& c : cases) {
    ProgramConditions conditions;
    conditions.environment = c.environment;
    const ProgramResult result = RunProgramUnder(ECLIPSEFIT_EXECUTABLE, c.arguments, conditions);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err);
    // Nothing on standard output, even with --help: the language is refused before any help is
    // printed.
    EXPECT_EQ(result.out, "");
  }
}

TEST(EnglishBatch, WithoutALanguageOrWithDeTheRunIsTheGermanOneAndItsJsonNamesNoLanguage) {
  TemporaryDirectory folder;
  std::filesystem::copy_file(std::string(ECLIPSEFIT_DATA_DIR) + "/messdaten_2014-04-21.csv", "sample.csv");
  std::vector<ProgramResult> runs;
  // Two environments times two argument lists give four runs. They share the seed and the count,
  // so their output can be compared byte for byte.
  for (const std::vector<std::string>& environment :
       {std::vector<std::string>{"ECLIPSEFIT_LANG="}, {"ECLIPSEFIT_LANG=de"}}) {
    for (const std::vector<std::string>& lang : {std::vector<std::string>{}, {"--lang", "de"}}) {
      ProgramConditions conditions;
      conditions.environment = environment;
      std::vector<std::string> arguments = lang;
      for (const char* a : {"--batch", "sample.csv", "--count", "5", "--seed", "3", "--json", "--result", "r.txt"})
        arguments.push_back(a);
      runs.push_back(RunProgramUnder(ECLIPSEFIT_EXECUTABLE, arguments, conditions));
    }
  }
  for (const ProgramResult& run : runs) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, runs.front().out);
  }
  EXPECT_EQ(runs.front().out.find("\"language\""), std::string::npos);
  // Here the brace follows "scaleErrors" directly, where an English run has its "language" entry.
  EXPECT_NE(runs.front().out.find("\"scaleErrors\":false}"), std::string::npos);
  const ProgramResult help = RunProgramUnder(ECLIPSEFIT_EXECUTABLE, {"--help"});
  EXPECT_EQ(help.out.rfind("Aufruf: eclipsefit", 0), 0u);
  // The German help names --lang too, so that a German user finds the English one.
  EXPECT_NE(help.out.find("\n  --lang de|en          Sprache der Texte und Ausgaben: de (Vorgabe) oder en; ohne: ECLIPSEFIT_LANG\n"),
            std::string::npos) << help.out;
}

}  // namespace
