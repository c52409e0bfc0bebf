// summary.csv from a folder of batch evaluations: one line per manifest entry, in manifest order,
// numbers exactly as the JSON has them, failures and task errors marked, bad manifests refused.
#include "summarize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The statistics of one quantity as batch mode writes them.
std::string Stats(const std::string& mean, const std::string& spread, const std::string& median,
                  const std::string& p16, const std::string& p84) {
  return "{\"mean\": " + mean + ", \"spread\": " + spread + ", \"median\": " + median +
         ", \"p16\": " + p16 + ", \"p84\": " + p84 + "}";
}

// A JSON document in batch mode's shape. Quantity q (in the order t0 v p Rp Fs Fp m a tE tD FWHM)
// has mean q+1, spread (q+1)/10, median q+1.5, p16 q+1.25 and p84 q+1.75, so every field
// tells which value it came from.
std::string Json(const std::string& file, const std::string& failure = "null",
                 const std::string& completed = "200", const std::string& chi2 = "1.0625") {
  // Position in these two arrays defines q: parameters take 0 to 7, durations 8 to 10.
  // ExpectedStatistics() relies on the same numbering, so a reordering here has to be matched
  // there.
  const char* parameters[] = {"t0", "v", "p", "Rp", "Fs", "Fp", "m", "a"};
  const char* durations[] = {"tE", "tD", "FWHM"};
  // Default stream formatting drops trailing zeros: offset 1 with q = 0 gives "1" and offset 1.5
  // gives "1.5".
  auto value = [](int q, double offset) {
    std::ostringstream s;
    s << q + offset;
    return s.str();
  };
  auto stats = [&](int q) {
    // The spread is written with an exponent, so it cannot be copied through as text: q = 0 gives
    // "1e-1" here but "0.1" in the expected line, and q = 9 gives "10e-1" against "1".
    return Stats(value(q, 1), value(q + 1, 0) + "e-1", value(q, 1.5), value(q, 1.25), value(q, 1.75));
  };
  // The file name is put between quotes without escaping. The arguments failure, completed and
  // chi2 are pasted in raw, so a caller passes JSON text: null for none, or a string that brings
  // its own quotes.
  std::string json = "{\"file\": \"" + file + "\", \"seed\": 7, \"inputs\": {\"count\": 200},\n" +
                     " \"completedFits\": " + completed + ", \"failure\": " + failure +
                     ", \"reducedChi2\": " + chi2 + ",\n \"parameters\": {";
  for (int q = 0; q < 8; ++q) json += std::string(q ? ", " : "") + "\"" + parameters[q] + "\": " + stats(q);
  json += "},\n \"durations\": {";
  for (int q = 0; q < 3; ++q) json += std::string(q ? ", " : "") + "\"" + durations[q] + "\": " + stats(8 + q);
  return json + "},\n \"directFit\": {}}\n";
}

// The 55 statistics fields of Json(): t0, tE, tD, FWHM, then v ... a.
std::string ExpectedStatistics() {
  // The summary moves the three durations up behind t0, while the JSON has them after all
  // parameters. The second group is therefore q = 8 (tE): 9,0.9,9.5,9.25,9.75.
  const int order[] = {0, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7};
  std::string fields;
  for (int q : order) {
    std::ostringstream s;
    s << q + 1 << "," << (q + 1) / 10.0 << "," << q + 1.5 << "," << q + 1.25 << "," << q + 1.75;
    // Commas stand between groups, with none at either end; the callers add the ones that join
    // this text to the leading columns and to the message.
    fields += (fields.empty() ? "" : ",") + s.str();
  }
  return fields;
}

// Splits one CSV line and undoes the quoting. Commas outside quotes separate, so n of them give n
// + 1 fields, and an empty line gives one empty field. The text "a,""b""" in quotes comes back as
// the single field a,"b".
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Has to be tested before the closing quote: a doubled quote stands for one literal quote,
      // and the extra ++i skips its second half so that it does not end the field.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  // The last field has no comma after it, so it is stored here even when empty. A completed entry
  // ends in a comma and still yields its empty message field this way.
  fields.push_back(field);
  return fields;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own folder, and
// files that a test does not write are missing on purpose.
class SummarizeTest : public ::testing::Test {
 protected:
  void Manifest(const std::string& text) { WriteBytes(dir_.File("manifest.tsv"), text); }
  // The extension selects the part of a task's result: .json for the numbers, .exit for the exit
  // status, .err for the error text.
  void Task(const std::string& name, const std::string& extension, const std::string& bytes) {
    WriteBytes(dir_.File(name + extension), bytes);
  }
  std::string Summary() { return ReadBytes(dir_.File("summary.csv")); }
  // Builds the summary in memory without going through RunSummarize(). Element 0 is the header, so
  // manifest entry k is at k + 1. The completion flag is dropped here; the RunSummarize() tests
  // see it as the return value.
  std::vector<std::string> Lines() {
    std::vector<ManifestEntry> entries = ReadManifest(dir_.File("manifest.tsv"));
    bool allCompleted = false;
    return SummaryLines(Dir(), entries, allCompleted);
  }
  // The name x is just a means to get at the folder through File(); no such file has to exist.
  std::string Dir() const { return std::filesystem::path(dir_.File("x")).parent_path().string(); }

  TemporaryDirectory dir_;
};

TEST_F(SummarizeTest, HeaderNamesEveryColumn) {
  Manifest("0\t1\ta\t/d/a.csv\n");
  const std::vector<std::string> header = Fields(Lines()[0]);
  // 6 leading columns, 11 quantities with 5 statistics each, and the message: 6 + 55 + 1 = 62.
  ASSERT_EQ(header.size(), 62u);
  EXPECT_EQ(header[0], "file");
  EXPECT_EQ(header[3], "exitStatus");
  // Quantity g of the summary order starts at column 6 + 5g: tE (g = 1) at 11, v (g = 4) at 26,
  // and a (g = 10) at 56, ending with its p84 at 60.
  EXPECT_EQ(header[6], "t0_mean");
  EXPECT_EQ(header[10], "t0_p84");
  EXPECT_EQ(header[11], "tE_mean");
  EXPECT_EQ(header[26], "v_mean");
  EXPECT_EQ(header[60], "a_p84");
  EXPECT_EQ(header[61], "message");
}

TEST_F(SummarizeTest, CompletedEvaluationGivesItsNumbersInManifestOrder) {
  // The comment and the blank line do not count as tasks. The names would sort the other way
  // round, which exposes sorting by name, and the second start value is 2^64 - 1, too large for a
  // signed 64-bit integer and not exact as a double.
  Manifest("# comment\n0\t41\tz-first\t/data/z.csv\n\n1\t18446744073709551615\ta-second\t/data/a b.csv\n");
  Task("z-first", ".json", Json("/data/z.csv"));
  Task("z-first", ".exit", "0\n");
  Task("a-second", ".json", Json("/data/a b.csv", "null", "1000", "0.1"));
  Task("a-second", ".exit", "0\n");
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "/data/z.csv,41,ok,0,200,1.0625," + ExpectedStatistics() + ",");
  EXPECT_EQ(lines[2], "/data/a b.csv,18446744073709551615,ok,0,1000,0.1," + ExpectedStatistics() + ",");
}

// The shortest text that reads back to the same double: nothing lost, nothing invented.
TEST_F(SummarizeTest, NumbersKeepEveryDigitOfTheDouble) {
  const struct {
    std::string json;
    std::string field;
  } cases[] = {
      {"2.7512345678901236", "2.7512345678901236"},  // 17 digits, none of them superfluous
      {"2.75123456789012345678", "2.7512345678901236"},  // the double nearest to it
      {"0.1", "0.1"},
      {"0.10000000000000000555", "0.1"},
      {"1e-7", "1e-07"},
      {"-0.000125", "-0.000125"},
      {"12345678", "12345678"},
      {"null", ""},
  };
  // The case text goes into reducedChi2, which is column 5. The same three files are written again
  // on each pass.
  for (const auto& c : cases) {
    Manifest("0\t1\ta\t/d/a.csv\n");
    Task("a", ".json", Json("/d/a.csv", "null", "200", c.json));
    Task("a", ".exit", "0");
    EXPECT_EQ(Fields(Lines()[1])[5], c.field) << c.json;
  }
}

TEST_F(SummarizeTest, FailuresAreMarkedWithTheirReason) {
  Manifest("0\t1\tcampaign\t/d/c.csv\n1\t2\trefused\t/d/r.csv\n2\t3\tsilent\t/d/s.csv\n"
           "3\t4\tnoJson\t/d/n.csv\n4\t5\tbrokenJson\t/d/b.csv\n5\t6\tother\t/d/o.csv\n");
  // A campaign that stopped early: it has valid JSON with a failure text and partial numbers, as
  // well as exit status 1.
  Task("campaign", ".json", Json("/d/c.csv", "\"Fit 3 fehlgeschlagen\"", "2", "null"));
  Task("campaign", ".exit", "1\n");
  Task("refused", ".exit", "2\n");
  // The line break and the blanks around it are expected to become " / ", which keeps the message
  // on one CSV line.
  Task("refused", ".err", "Datei \"/d/r.csv\", Zeile 3: keine Zahl\r\n  zweite Zeile \n");
  // Exit status 0 alone is not success: this task has no JSON, and the next two have JSON that
  // cannot be used.
  Task("noJson", ".exit", "0\n");
  Task("brokenJson", ".exit", "0\n");
  // 40 characters end right after the key "inputs", so the file name is complete but the document
  // is not.
  Task("brokenJson", ".json", Json("/d/b.csv").substr(0, 40));
  Task("other", ".exit", "0\n");
  Task("other", ".json", Json("/d/elsewhere.csv"));
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 7u);
  const struct {
    std::string exitStatus;
    std::string messageStart;
  } expected[] = {
      {"1", "Fit 3 fehlgeschlagen"},
      {"2", "Datei \"/d/r.csv\", Zeile 3: keine Zahl / zweite Zeile"},
      {"", "Die Aufgabe hat kein Ende gemeldet"},
      {"0", "Keine JSON-Ausgabe"},
      {"0", "brokenJson.json: kein gültiges JSON"},
      {"0", "other.json gehört zu \"/d/elsewhere.csv\""},
  };
  for (std::size_t k = 0; k < 6; ++k) {
    const std::vector<std::string> fields = Fields(lines[k + 1]);
    ASSERT_EQ(fields.size(), 62u) << lines[k + 1];
    EXPECT_EQ(fields[2], "failed") << k;
    EXPECT_EQ(fields[3], expected[k].exitStatus) << k;
    // rfind with start 0 can match only at the beginning, so this is a prefix test; the wording
    // after the expected start is left open.
    EXPECT_EQ(fields[61].rfind(expected[k].messageStart, 0), 0u) << fields[61];
  }
  // The failed campaign still reports what it has; the others have no numbers.
  EXPECT_EQ(Fields(lines[1])[4], "2");
  EXPECT_EQ(Fields(lines[1])[6], "1");
  for (int k = 2; k <= 6; ++k) {
    const std::vector<std::string> fields = Fields(lines[k]);
    if (k == 6) continue;  // "other" is refused for its file, with or without numbers
    for (int f = 4; f <= 60; ++f) EXPECT_EQ(fields[f], "") << "line " << k << " field " << f;
  }
}

TEST_F(SummarizeTest, RunWritesUtf8LinesAndTellsWhetherAllCompleted) {
  Manifest("0\t1\ta\t/d/a.csv\n");
  Task("a", ".json", Json("/d/a.csv"));
  Task("a", ".exit", "0\n");
  std::ostringstream err;
  EXPECT_EQ(RunSummarize(Dir(), err), 0);
  EXPECT_EQ(err.str(), "");
  const std::string summary = Summary();
  const std::vector<std::string> lines = Lines();
  // Lines() computes the same lines again from the same folder; the file adds a newline after
  // each, the last one included.
  EXPECT_EQ(summary, lines[0] + "\n" + lines[1] + "\n");

  // The results of task a are still in the folder, so b alone turns the return value from 0 into
  // 1.
  Manifest("0\t1\ta\t/d/a.csv\n1\t2\tb\t/d/b.csv\n");
  Task("b", ".exit", "2\n");
  Task("b", ".err", "Größe, \"falsch\"\n");
  EXPECT_EQ(RunSummarize(Dir(), err), 1);
  // UTF-8 as it came; a field holding "," or quotes is quoted.
  const std::string expectedEnd = ",\"Gr\xC3\xB6\xC3\x9F" "e, \"\"falsch\"\"\"\n";
  // The literal above is split after \x9F because a hex escape takes in all hex digits that
  // follow, and the letter e is one.
  const std::string written = Summary();
  // Without this check a shorter file would make the unsigned subtraction below wrap around.
  ASSERT_GE(written.size(), expectedEnd.size());
  EXPECT_EQ(written.substr(written.size() - expectedEnd.size()), expectedEnd);
}

TEST_F(SummarizeTest, BadManifestWritesNothingAndNamesTheLine) {
  const struct {
    std::string manifest;
    std::string message;
  } cases[] = {
      {"0\t1\ta\n", "Zeile 1: vier durch Tabulatoren getrennte Felder erwartet"},
      {"# c\n1\t1\ta\t/d/a.csv\n", "Zeile 2: Aufgabe 0 erwartet, nicht \"1\""},
      {"0\t-1\ta\t/d/a.csv\n", "Zeile 1: Startwert \"-1\" ist keine ganze Zahl"},
      {"0\t1\t../a\t/d/a.csv\n", "Zeile 1: Ausgabename \"../a\" ist kein Dateiname"},
      {"0\t1\ta\t\n", "Zeile 1: Messdatei fehlt"},
      {"# only a comment\n", "keine Messdatei aufgeführt"},
  };
  for (const auto& c : cases) {
    Manifest(c.manifest);
    std::ostringstream err;
    EXPECT_EQ(RunSummarize(Dir(), err), 2) << c.manifest;
    EXPECT_NE(err.str().find("manifest.tsv"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir_.File("summary.csv")));
  }
}

TEST_F(SummarizeTest, MissingManifestOrUnwritableSummaryGivesTwo) {
  std::ostringstream err;
  EXPECT_EQ(RunSummarize(Dir(), err), 2);
  EXPECT_NE(err.str().find("manifest.tsv\": kann nicht gelesen werden"), std::string::npos) << err.str();

  Manifest("0\t1\ta\t/d/a.csv\n");
  // A directory in the place of the output file blocks writing whatever rights the test runs with.
  std::filesystem::create_directory(dir_.File("summary.csv"));
  std::ostringstream err2;
  EXPECT_EQ(RunSummarize(Dir(), err2), 2);
  EXPECT_NE(err2.str().find("summary.csv\": ist ein Verzeichnis"), std::string::npos) << err2.str();
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File("summary.csv")));
  // The two entries are manifest.tsv and the directory summary.csv; a leftover temporary file
  // would make three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir()), {}), 2);  // nothing left beside

  std::ostringstream err3;
  EXPECT_EQ(RunSummarize("", err3), 2);
  EXPECT_EQ(err3.str(), "Aufruf: eclipsefit --summarize AUSGABEORDNER\n");
}

}  // namespace
