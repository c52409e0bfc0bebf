// Tests of the command-line front end, through the built program: refused options and files,
// reproducible outputs, seeds per file, the fits file against the JSON, exit statuses.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "batch_mode.h"
#include "fit_campaign.h"
#include "test_support.h"
#include "text_file.h"

#ifndef ECLIPSEFIT_EXECUTABLE
#error "ECLIPSEFIT_EXECUTABLE must name the built program"
#endif
#ifndef ECLIPSEFIT_DATA_DIR
#error "ECLIPSEFIT_DATA_DIR must name the shipped data folder"
#endif

namespace {

namespace fs = std::filesystem;

// The name works in two places: CopySample takes it from the shipped data folder, and afterwards
// the tests pass it to the program as a relative name. The default result file is derived from it,
// so the literal messdaten_2014-04-21res.txt in the tests has to change along with this constant.
const char* const kSample = "messdaten_2014-04-21.csv";

// What one run of the program left behind. An exitCode of -1 stands for a run that did not end
// normally, so it can't be mistaken for 0 (done), 1 (an evaluation failed) or 2 (something was
// refused).
struct ProgramRun {
  int exitCode = -1;
  std::string out, err;
};

// Runs the program in the current directory (a test's own temporary directory).
ProgramRun RunProgram(const std::vector<std::string>& arguments) {
  QProcess process;
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromStdString(a);
  // QProcess gets the arguments as a list and no shell is involved, so an empty value, braces and
  // blanks reach the program as one argument each, exactly as written in the test.
  process.start(QStringLiteral(ECLIPSEFIT_EXECUTABLE), list);
  // Closing the child's standard input makes a read from it end at once, so a program that asked a
  // question would not wait for an answer here.
  process.closeWriteChannel();
  // The limit is 120 seconds. EXPECT is used because gtest's ASSERT macros return without a value
  // and can't stand in a function that returns one; the test goes on to its own checks.
  EXPECT_TRUE(process.waitForFinished(120000));
  ProgramRun run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

// Names of files and folders below the folder, relative to it, in a set, so two snapshots compare
// equal whatever order the directory is walked in. It compares names and not contents: a file that
// was rewritten under its old name does not show up as a difference.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

// copy_file throws when the target exists, so a test can make one copy per name. Several names
// give several measurement files with identical data, which the seed tests rely on. The copy lands
// in the current directory, hence the TemporaryDirectory has to be created first.
void CopySample(const std::string& to = kSample) {
  fs::copy_file(fs::path(ECLIPSEFIT_DATA_DIR) / kSample, to);
}

// A syntax error is recorded with the offending line, and the function still returns, then with an
// empty object. Lookups in that object give defaults such as 0, false or an empty string, so
// follow-up failures in the same test usually come from this one.
QJsonObject ParseJson(const std::string& line) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << line;
  return document.object();
}

// A final newline does not produce an extra empty element: "a\n" gives one line and an empty text
// gives none. The checks on the number of JSON and CSV lines depend on that. A carriage return
// before the newline stays part of the line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// numpy's default percentile, written out here on its own: linear between order statistics.
double IndependentPercentile(std::vector<double> values, double q) {
  // The values come in by copy, so sorting leaves the caller's column in fit order. They must not
  // be empty.
  std::sort(values.begin(), values.end());
  // h is a fractional index. With 37 values and q = 0.16, h = 36 * 0.16 = 5.76, so i = 5 and the
  // result is 0.24 * values[5] + 0.76 * values[6]. With q = 0.5, h = 18 and the middle value comes
  // out unchanged. The last value is returned when there is no right neighbour.
  const double h = (values.size() - 1) * q;
  const std::size_t i = static_cast<std::size_t>(h);
  if (i + 1 >= values.size()) return values.back();
  return values[i] * (1 - (h - i)) + values[i + 1] * (h - i);
}

// ---- refused command lines write nothing -----------------------------------------------------

TEST(BatchMode, EveryBadOptionExitsWithTwoNamesItAndWritesNothing) {
  TemporaryDirectory dir;
  CopySample();
  WriteBytes("komma.csv", "2.0;0.38;0.01\r\n2.1;0,39;0.01\r\n");
  // An existing folder, used below both as the target of an output option and as a measurement
  // file.
  fs::create_directory("ordner");
  const struct {
    std::vector<std::string> arguments;
    std::string named;  // must appear in the message
  } cases[] = {
      {{"--count", "zehn"}, "--count"},
      {{"--count", "0"}, "--count"},
      {{"--count", "-5"}, "--count"},
      {{"--count"}, "--count"},
      {{"--factor", "x"}, "--factor"},
      {{"--factor", "0"}, "--factor"},
      {{"--factor", "-0"}, "--factor"},
      {{"--t0", "2.75h"}, "--t0"},
      {{"--v", ""}, "--v"},
      {{"--p", "abc"}, "--p"},
      {{"--rp", "1e"}, "--rp"},
      {{"--fs", "0..1"}, "--fs"},
      {{"--fp", "x"}, "--fp"},
      {{"--m", "--"}, "--m"},
      {{"--a", "1/2"}, "--a"},
      {{"--vary-slope", "ja"}, "--vary-slope"},
      {{"--vary-quadratic", "x"}, "--vary-quadratic"},
      {{"--seed", "-1"}, "--seed"},
      {{"--seed", "18446744073709551616"}, "--seed"},
      {{"--seed", "12ab"}, "--seed"},
      {{"--threads", "0"}, "--threads"},
      {{"--threads", "zwei"}, "--threads"},
      {{"--size", "1280"}, "--size"},
      {{"--size", "100x100"}, "--size"},
      {{"--size", "1280x1024x3"}, "--size"},
      {{"--picture", "bild.bmp"}, "--picture"},
      {{"--picture", "fehlt/bild.gif"}, "--picture"},
      {{"--picture", "ordner"}, "--picture"},
      {{"--fits", "fehlt/fits.csv"}, "--fits"},
      {{"--fits", "ordner"}, "--fits"},
      {{"--result", "fehlt/ergebnis.txt"}, "--result"},
      {{"--result", "ordner"}, "--result"},
      {{"--result", kSample}, "--result"},
      {{"--result", "test.txt"}, "--result"},
      {{"--fits", "gleich.txt", "--picture", "gleich.gif", "--result", "gleich.txt"}, "--fits"},
      {{"--gibtsnicht"}, "--gibtsnicht"},
      {{"--exposure", "x"}, "--exposure"},
      {{"--exposure", "0"}, "--exposure"},
      {{"--exposure", "-0.01"}, "--exposure"},
      {{"--exposure", "0.01", "--supersample", "4"}, "--supersample"},
      {{"--exposure", "0.01", "--supersample", "0"}, "--supersample"},
      {{"--supersample", "5"}, "--supersample"},  // an exposure is needed for it to act
      {{"--ld", "0.4"}, "--ld"},
      {{"--ld", "0.4,0.2,0.1"}, "--ld"},
      {{"--ld", "a,0.2"}, "--ld"},
      {{"--ld", "0,1.5"}, "--ld"},     // negative at the limb
      {{"--ld", "2.5,-1.5"}, "--ld"},  // 0 at the limb, but 1 - 2.5x + 1.5x^2 < 0 for 2/3 < x < 1
      {{"--method", "bootstrap"}, "--method"},
      {{"--method", "MC"}, "--method"},
      {{"--method"}, "--method"},
  };
  // Taken after the sample, komma.csv and the folder are in place. No later run may add a name, so
  // this one snapshot serves the whole test, and a stray file from one case would also fail the
  // cases after it.
  const std::set<std::string> before = FilesIn(".");
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--batch", kSample};
    // The case's arguments go last, so an option given without a value, such as "--count" or
    // "--method", really ends the command line and can't swallow the file name as its value.
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun run = RunProgram(arguments);
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    EXPECT_EQ(run.exitCode, 2) << shown;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << shown << ": " << run.err;
    // Standard output stays empty on a refusal, so a script that reads results from it gets no
    // partial report; the message goes to standard error.
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(FilesIn("."), before) << shown;
  }

  // Refused measurement files: missing, a directory, a field that is no number (named with its line).
  const struct {
    std::string file, named;
  } files[] = {{"fehlt.csv", "fehlt.csv"}, {"ordner", "ordner"}, {"komma.csv", "Zeile 2"}};
  for (const auto& f : files) {
    // The outputs asked for here are themselves acceptable. The snapshot check therefore shows
    // that the measurement file is examined before any output file is created.
    const ProgramRun run = RunProgram({"--batch", f.file, "--fits", "f.csv", "--picture", "b.gif"});
    EXPECT_EQ(run.exitCode, 2) << f.file;
    EXPECT_NE(run.err.find(f.named), std::string::npos) << run.err;
    EXPECT_EQ(FilesIn("."), before) << f.file;
  }
  // "--batch" without a file is refused like a bad option. No fixed text is required of the
  // message here, just that there is one.
  const ProgramRun none = RunProgram({"--batch"});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_FALSE(none.err.empty());
}

// Both options answer on standard output with status 0 and leave the empty directory empty. The
// list of options guards the help text: a new option should be added there and here.
TEST(BatchMode, HelpAndVersionAnswerWithoutEvaluating) {
  TemporaryDirectory dir;
  const ProgramRun help = RunProgram({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--batch", "--result", "--count", "--factor", "--t0", "--rp", "--vary-slope",
                             "--vary-quadratic", "--fix", "--seed", "--threads", "--picture", "--size",
                             "--fits", "--json", "--exposure", "--supersample", "--ld", "--method",
                             "--scale-errors", "--figure", "--figure-start", "--corner"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const ProgramRun version = RunProgram({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "eclipsefit 19.5.2014\n");
  EXPECT_TRUE(FilesIn(".").empty());
}

// ---- the evaluation and its outputs ----------------------------------------------------------

TEST(BatchMode, WritesEchoAndResultsBlockAndPrintsTheScreenLines) {
  TemporaryDirectory dir;
  CopySample();
  // The fixed seed makes the run repeatable, and the built-in start values are requested by name
  // because the echo block is compared with them below. Answering "n" to the quadratic term takes
  // a out of the report, while m stays in it.
  const ProgramRun run = RunProgram({"--batch", kSample, "--starts", "builtin", "--count", "20", "--seed", "3", "--vary-quadratic", "n"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Not a terminal: no progress line, no other message.
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> out = Lines(run.out);
  // An ASSERT, because the lines after it index into the vector, also from its end; with fewer
  // lines those accesses would be out of bounds.
  ASSERT_GE(out.size(), 20u);
  // The screen text is compared as UTF-8, while the result file further down is compared byte by
  // byte with one byte per umlaut (\xe4 for ä). The two outputs differ in encoding on purpose of
  // these checks, so a string can't be copied from one to the other.
  EXPECT_EQ(out[0], std::string(" Ergebnisse für ") + kSample + ":");
  EXPECT_EQ(out[2], " Anzahl der Zufallsvariationen =   20");
  EXPECT_NE(run.out.find("  m  ="), std::string::npos);
  EXPECT_EQ(run.out.find("  a  ="), std::string::npos);
  // The sample is a small body: its v, p and Rp are weakly determined, and the report ends with
  // the line that says so, after the chi² line.
  EXPECT_EQ(out.end()[-2].rfind("chi²(reduziert) =", 0), 0u) << out.end()[-2];
  // rfind with start position 0 can match at the very beginning or not at all, so a result of 0
  // means "begins with". The rest of the line may vary freely.
  EXPECT_EQ(out.back().rfind("Hinweis: die Streuungen von v, p und Rp unterschätzen die Unsicherheit", 0), 0u)
      << out.back();

  // The proposed result file beside the measurements: echo block first, then the results block.
  const std::vector<std::string> result = ReadTextFileLines("messdaten_2014-04-21res.txt");
  ASSERT_GE(result.size(), 30u);
  EXPECT_EQ(result[0], std::string("Datei mit den csv-Daten: ") + kSample);
  EXPECT_EQ(result[1], "Anzahl der zuf\xe4lligen Variationen: 20");
  EXPECT_EQ(result[13], "m  = 0.025");
  // The literal is split after \xfc because a hex escape takes as many hex digits as follow:
  // "\xfcc" would be read as one oversized character. The line itself shows that the echo block
  // repeats the prompt's question with the answer, even though the answer came from an option.
  EXPECT_EQ(result[14], "Soll zus\xe4tzlich eine quadr. \xc4nderung ber\xfc" "cksichtigt werden (j/n)? n");
  EXPECT_EQ(result[15], "");
  EXPECT_EQ(result[16], "Fit-Ergebnisse:");
  // The seven bytes are "chi^2" and a CR LF pair. ReadBytes is used since the line ending itself
  // is under test.
  EXPECT_EQ(ReadBytes("test.txt").substr(0, 7), "chi^2\r\n");

  // A second run appends its blocks.
  ASSERT_EQ(RunProgram({"--batch", kSample, "--starts", "builtin", "--count", "20", "--seed", "3", "--vary-quadratic", "n"})
                .exitCode,
            0);
  const std::vector<std::string> twice = ReadTextFileLines("messdaten_2014-04-21res.txt");
  // Same options and same seed give blocks of the same length, so exactly twice the lines means
  // that the second run appended and did not overwrite. Tests that compare whole result files
  // therefore use a fresh name for each run.
  EXPECT_EQ(twice.size(), 2 * result.size());
}

// Follows the exposure and limb darkening through the screen, the result file and the JSON, once
// with the number of averaged time points left to the program and once with it given. A file in
// minutes and a run without the options complete the picture.
TEST(BatchMode, ModelOptionsAreEchoedReportedAndInTheJson) {
  TemporaryDirectory dir;
  CopySample();
  // The start values' ingress: contacts at 1.0707 and 0.9293 from the centre, p = 0.72, v = 11.24.
  const double ingress = (std::sqrt(1.0707 * 1.0707 - 0.72 * 0.72) - std::sqrt(0.9293 * 0.9293 - 0.72 * 0.72)) / 11.24;
  // With these numbers the ingress lasts about 0.018232 h. K = 11 gives 0.002 / (8 * 121 *
  // 0.018232) = 1.13e-4, still above the limit; K = 13 gives 8.1e-5, so 13 is expected. The
  // expectation is derived here and not taken from the program.
  int chosen = 3;  // the smallest odd count >= 3 with E / (8 K^2 ingress) <= 1e-4
  while (0.002 / (8 * chosen * chosen * ingress) > 1e-4) chosen += 2;
  // The file name has to stay at index 1, since the run in minutes replaces that element.
  const std::vector<std::string> common = {"--batch", kSample, "--starts", "builtin", "--count", "4", "--seed", "3", "--vary-quadratic", "n"};
  std::vector<std::string> chosenCount = common, givenCount = common;
  for (const char* a : {"--exposure", "0.002", "--ld", "0.4,0.25"}) chosenCount.push_back(a);
  // The decimal comma is deliberate: the value is accepted and the report repeats it as typed,
  // "0,002 h". A result file of its own keeps this run's block at the start of the file, where the
  // fixed line indices below expect it.
  for (const char* a : {"--exposure", "0,002", "--supersample", "7", "--result", "zwei.txt"}) givenCount.push_back(a);

  const ProgramRun run = RunProgram(chosenCount);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> out = Lines(run.out);
  ASSERT_GE(out.size(), 10u);
  char ingressText[32];
  std::snprintf(ingressText, sizeof ingressText, "%.6f", ingress);
  EXPECT_EQ(out[4], " Belichtungszeit = 0.002 h");
  EXPECT_EQ(out[5], " Modell gemittelt über " + std::to_string(chosen) + " Zeitpunkte");
  EXPECT_EQ(out[6], std::string(" (aus der Eintrittsdauer ") + ingressText + " h)");
  EXPECT_EQ(out[7], " Randverdunkelung (bedeckter Körper):");
  EXPECT_EQ(out[8], " u1 = 0.400000, u2 = 0.250000");
  EXPECT_EQ(out[9], "");
  const std::vector<std::string> result = ReadTextFileLines("messdaten_2014-04-21res.txt");
  ASSERT_GE(result.size(), 27u);
  EXPECT_EQ(result[15], "Belichtungszeit = 0.002");
  EXPECT_EQ(result[16], "Zeitpunkte je Belichtung = " + std::to_string(chosen) + " (Vorgabe)");
  EXPECT_EQ(result[17], "Randverdunkelung u1,u2 = 0.4,0.25");
  EXPECT_EQ(result[18], "");
  EXPECT_EQ(result[22], "Belichtungszeit = 0.002 h");
  EXPECT_EQ(result[23], "Modell gemittelt \xfc" "ber " + std::to_string(chosen) + " Zeitpunkte");
  EXPECT_EQ(result[25], "Randverdunkelung (bedeckter K\xf6rper):");

  const ProgramRun given = RunProgram(givenCount);
  ASSERT_EQ(given.exitCode, 0) << given.err;
  EXPECT_EQ(Lines(given.out)[4], " Belichtungszeit = 0,002 h");
  EXPECT_EQ(Lines(given.out)[5], " Modell gemittelt über 7 Zeitpunkte");
  EXPECT_EQ(Lines(given.out)[6], "");
  const std::vector<std::string> second = ReadTextFileLines("zwei.txt");
  EXPECT_EQ(second[16], "Zeitpunkte je Belichtung = 7");
  EXPECT_EQ(second[17], "");

  // This run appends to the same result file as the first, which does no harm because that file
  // was already read above.
  chosenCount.push_back("--json");
  const QJsonObject inputs = ParseJson(RunProgram(chosenCount).out)["inputs"].toObject();
  const QJsonObject exposure = inputs["exposure"].toObject();
  EXPECT_EQ(exposure["length"].toDouble(), 0.002);
  EXPECT_EQ(exposure["supersample"].toInt(), chosen);
  EXPECT_FALSE(exposure["supersampleGiven"].toBool());
  // The length and the coefficients are compared exactly, as they are plain input values. The
  // ingress duration is computed on both sides, here in double, so it gets a small tolerance.
  EXPECT_NEAR(exposure["ingressDuration"].toDouble(), ingress, 1e-12);
  EXPECT_EQ(inputs["limbDarkening"].toObject()["u1"].toDouble(), 0.4);
  EXPECT_EQ(inputs["limbDarkening"].toObject()["u2"].toDouble(), 0.25);
  // The exposure is read in the file's time unit: 0.12 min is the 0.002 h above, with the same
  // count chosen from the same ingress duration.
  std::string minuteFile;
  {
    std::istringstream sample(ReadBytes(kSample));
    for (std::string line; std::getline(sample, line);) {
      const std::size_t semicolon = line.find(';');
      // Lines without a semicolon carry no measurement and are left out. In the others the time
      // column alone is converted; everything from the first semicolon on is copied unchanged.
      if (semicolon == std::string::npos) continue;
      char time[32];
      std::snprintf(time, sizeof time, "%.4f", std::stod(line.substr(0, semicolon)) * 60);
      minuteFile += time + line.substr(semicolon) + "\n";
    }
  }
  WriteBytes("minuten.csv", minuteFile);
  std::vector<std::string> minutes = common;
  minutes[1] = "minuten.csv";
  // 165 min is 2.75 h, so the start time is restated in the file's unit. The other start values
  // are left alone, which keeps the ingress duration, and with it the chosen count, the same as in
  // the run in hours.
  for (const char* a : {"--time", "min", "--t0", "165", "--exposure", "0.12", "--result", "drei.txt", "--json"})
    minutes.push_back(a);
  const ProgramRun inMinutes = RunProgram(minutes);
  ASSERT_EQ(inMinutes.exitCode, 0) << inMinutes.err;
  const QJsonObject minuteExposure = ParseJson(inMinutes.out)["inputs"].toObject()["exposure"].toObject();
  // The JSON gives the length in hours, 0.12 / 60, whereas the result file repeats the typed
  // number with the file's unit. The tolerance covers the rounding of that division.
  EXPECT_NEAR(minuteExposure["length"].toDouble(), 0.002, 1e-15);
  EXPECT_EQ(minuteExposure["supersample"].toInt(), chosen);
  const std::vector<std::string> third = ReadTextFileLines("drei.txt");
  EXPECT_NE(std::find(third.begin(), third.end(), "Belichtungszeit = 0.12 min"), third.end());

  // Without the options neither key is there.
  std::vector<std::string> plain = common;
  plain.push_back("--json");
  // The keys are absent, not null, when the options aren't used, so a reader of the JSON can test
  // for their presence.
  const QJsonObject plainInputs = ParseJson(RunProgram(plain).out)["inputs"].toObject();
  EXPECT_FALSE(plainInputs.contains("exposure"));
  EXPECT_FALSE(plainInputs.contains("limbDarkening"));
  EXPECT_FALSE(plainInputs.contains("held"));
}

// Runs the program twice, once with standard error on a pseudo-terminal and once on a pipe.
// Progress is meant for a person watching; in a pipe or log it would mix with real messages, which
// is why other tests can demand an empty standard error.
TEST(BatchMode, ProgressLineOnlyWhenStandardErrorIsATerminal) {
  TemporaryDirectory dir;
  CopySample();
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "script (util-linux) is needed for a terminal";
  // script gives the program a pseudo-terminal and copies what it shows to its own output.
  QProcess terminal;
  // The program's standard output goes to /dev/null, so what script records is standard error
  // alone. Option -e makes script return the program's own exit status, which the check after it
  // needs, and the last argument discards script's own log file.
  terminal.start(QStringLiteral("/usr/bin/script"),
                 {"-qfec",
                  QStringLiteral("%1 --batch %2 --count 7 --seed 1 --json >/dev/null")
                      .arg(QStringLiteral(ECLIPSEFIT_EXECUTABLE), QString::fromLatin1(kSample)),
                  "/dev/null"});
  ASSERT_TRUE(terminal.waitForFinished(120000));
  EXPECT_EQ(terminal.exitCode(), 0);
  const std::string shown = terminal.readAllStandardOutput().toStdString();
  // Each progress text starts with a carriage return, so on a terminal it overwrites the one
  // before. The captured stream still holds all seven.
  for (int k = 1; k <= 7; ++k)
    EXPECT_NE(shown.find("\rFit " + std::to_string(k) + " von 7"), std::string::npos) << k << ": " << shown;

  const ProgramRun piped = RunProgram({"--batch", kSample, "--count", "7", "--seed", "1", "--json"});
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.err, "");
}

// The draws must depend on the seed and not on which thread handles which fit. Runs with one and
// two threads are compared byte for byte in every output format, and a third run with another seed
// shows that the comparison would notice different draws.
TEST(BatchMode, SameSeedGivesTheSameBytesForAnyThreadCountAndAnotherSeedOtherDraws) {
  TemporaryDirectory dir;
  CopySample();
  struct Outputs {
    std::string result, gif, png, fits, json;
  };
  // Runs the program twice, because "--picture" takes one file per run and the format follows from
  // its ending. The second run has its own result file ("p.txt"): with the same name it would
  // append a second block to the one that is compared.
  auto runWith = [](const std::string& seed, const std::string& threads, const std::string& tag) {
    const std::string base = "lauf" + tag;
    const ProgramRun json = RunProgram({"--batch", kSample, "--count", "60", "--seed", seed, "--threads", threads,
                                 "--result", base + ".txt", "--picture", base + ".gif", "--fits",
                                 base + ".csv", "--json", "--size", "1024x768"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const ProgramRun png = RunProgram({"--batch", kSample, "--count", "60", "--seed", seed, "--threads", threads,
                                "--result", base + "p.txt", "--picture", base + ".png", "--size",
                                "1024x768"});
    EXPECT_EQ(png.exitCode, 0) << png.err;
    Outputs o;
    o.result = ReadBytes(base + ".txt");
    o.gif = ReadBytes(base + ".gif");
    o.png = ReadBytes(base + ".png");
    o.fits = ReadBytes(base + ".csv");
    // The result file name is part of the JSON: compare everything else.
    o.json = json.out;
    // The quotes belong to the search text, so the complete JSON value is replaced. If the name
    // did not occur, find would give npos and replace would throw, ending the test instead of
    // comparing wrong texts.
    const std::string name = "\"" + base + ".txt\"";
    o.json.replace(o.json.find(name), name.size(), "\"R\"");
    return o;
  };
  const Outputs one = runWith("42", "1", "a");
  const Outputs two = runWith("42", "2", "b");
  const Outputs other = runWith("43", "1", "c");
  EXPECT_FALSE(one.gif.empty());
  EXPECT_EQ(one.png.substr(1, 3), "PNG");
  EXPECT_EQ(one.result, two.result);
  EXPECT_EQ(one.gif, two.gif);
  EXPECT_EQ(one.png, two.png);
  EXPECT_EQ(one.fits, two.fits);
  EXPECT_EQ(one.json, two.json);
  EXPECT_NE(one.fits, other.fits);
  EXPECT_NE(one.json, other.json);
  EXPECT_NE(one.result, other.result);
}

// Weights use e² and the variations are symmetric, so a negative factor gives what its magnitude
// gives, as at the prompt.
TEST(BatchMode, ANegativeFactorCountsByItsMagnitude) {
  TemporaryDirectory dir;
  CopySample();
  const ProgramRun plus = RunProgram({"--batch", kSample, "--count", "20", "--seed", "7", "--factor",
                                      "2", "--result", "plus.txt", "--fits", "plus.csv"});
  const ProgramRun minus = RunProgram({"--batch", kSample, "--count", "20", "--seed", "7", "--factor",
                                       "-2", "--result", "minus.txt", "--fits", "minus.csv"});
  ASSERT_EQ(plus.exitCode, 0) << plus.err;
  ASSERT_EQ(minus.exitCode, 0) << minus.err;
  // Only the echoed factor differs.
  auto asTyped = [](std::string text) {
    // "Faktor " has seven characters, so the minus sign stands at offset 7 from the match; erasing
    // that one character turns "Faktor -2" into "Faktor 2". The check for npos comes first because
    // npos + 7 would wrap to a small, wrong position.
    const std::size_t at = text.find("Faktor -2");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.erase(at + 7, 1);
    return text;
  };
  EXPECT_EQ(ReadBytes("plus.txt"), asTyped(ReadBytes("minus.txt")));
  EXPECT_EQ(plus.out, asTyped(minus.out));
  // The fits file does not repeat the factor, so it needs no adjustment and must match as it is.
  EXPECT_EQ(ReadBytes("plus.csv"), ReadBytes("minus.csv"));
}

// The three files hold the same data, so differing fits can come from nothing but the seed. The
// index counts from 0: with "--seed 100" the files get 100, 101 and 102, and the third can be
// repeated alone with 102.
TEST(BatchMode, FileIGetsSeedSPlusIAndAloneWithThatSeedRepeatsIt) {
  TemporaryDirectory dir;
  CopySample("eins.csv");
  CopySample("zwei.csv");
  CopySample("drei.csv");
  const ProgramRun all = RunProgram({"--batch", "eins.csv", "zwei.csv", "drei.csv", "--count", "15", "--seed", "100",
                              "--json", "--fits", "{name}-fits.csv", "--result", "{i}.txt"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  const std::vector<std::string> lines = Lines(all.out);
  ASSERT_EQ(lines.size(), 3u) << "one JSON line per file";
  const char* names[] = {"eins", "zwei", "drei"};
  for (int i = 0; i < 3; ++i) {
    const QJsonObject object = ParseJson(lines[i]);
    EXPECT_EQ(object["file"].toString().toStdString(), std::string(names[i]) + ".csv");
    EXPECT_EQ(object["seed"].toInteger(), 100 + i);
  }
  EXPECT_NE(ReadBytes("eins-fits.csv"), ReadBytes("zwei-fits.csv")) << "same data, different draws";

  // The folder has to exist beforehand, as an output path in a folder that does not exist is
  // refused.
  fs::create_directory("allein");
  // The result name differs from "2.txt" because the first run already wrote that file and a
  // second run would append to it.
  const ProgramRun alone = RunProgram({"--batch", "drei.csv", "--count", "15", "--seed", "102", "--json", "--fits",
                                "allein/drei-fits.csv", "--result", "2.txt.allein"});
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  std::string expected = lines[2];
  // Seven is the length of "2.txt" including its two quotes. The result file's name is the single
  // difference allowed between the JSON lines; the differing path of the fits file does not show
  // in them.
  expected.replace(expected.find("\"2.txt\""), 7, "\"2.txt.allein\"");
  EXPECT_EQ(alone.out, expected + "\n");
  EXPECT_EQ(ReadBytes("allein/drei-fits.csv"), ReadBytes("drei-fits.csv"));
  EXPECT_EQ(ReadBytes("2.txt.allein"), ReadBytes("2.txt"));
}

// {name} and {i} are replaced once, left to right, in the file name only; folders stay as written.
TEST(BatchMode, OutputNamesExpandOnceAndOnlyAfterTheLastSlash) {
  const struct {
    std::vector<std::string> files;
    std::string fits;
    // Index of the measurement file whose output names are wanted; it also supplies the value of
    // {i}.
    std::size_t i;
    std::string expected;
  } cases[] = {
      {{"a.csv", "b.csv"}, "{name}-{i}.fits", 1, "b-1.fits"},
      {{"daten/a.CSV"}, "{i}{name}{i}", 0, "0a0"},
      {{"a.csv", "b.csv"}, "lauf{i}/{name}/{i}.fits", 1, "lauf{i}/{name}/1.fits"},
      {{"a.csv"}, "{name}.d/x", 0, "{name}.d/x"},
      {{"x{i}.csv"}, "{name}.fits", 0, "x{i}.fits"},
      {{"{name}.csv", "b.csv"}, "{name}{i}.fits", 0, "{name}0.fits"},
      {{"a.csv"}, "{{i}}", 0, "{0}"},
      {{"a.csv"}, "{nam{i}e}", 0, "{nam0e}"},
      {{"a.csv"}, "{i", 0, "{i"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--batch", "--fits", c.fits};
    arguments.insert(arguments.end(), c.files.begin(), c.files.end());
    // Parser and name expansion are called directly, so the files named in the cases need not
    // exist. For "daten/a.CSV" the name is "a", without folder and ending, and "{i}{name}{i}" with
    // index 0 gives "0a0". A measurement file called "{name}.csv" gives "{name}0.fits": inserted
    // text is not searched again.
    const BatchOptions options = ParseBatchOptions(arguments);
    EXPECT_EQ(OutputsOf(options, c.i).fits, c.expected) << c.fits << " for " << c.files[c.i];
  }

  // Through the program: a file whose own name holds {i} keeps it in its outputs.
  TemporaryDirectory dir;
  CopySample("x{i}.csv");
  const ProgramRun run = RunProgram({"--batch", "x{i}.csv", "--count", "3", "--seed", "1",
                                     "--fits", "{name}.fits", "--result", "{name}.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The complete set is compared, so an output under a wrongly expanded name such as "x0.fits"
  // would fail the test. test.txt belongs to it because an evaluation writes that file as well.
  EXPECT_EQ(FilesIn("."), (std::set<std::string>{"x{i}.csv", "x{i}.fits", "x{i}.txt", "test.txt"}));
}

// Runs the program with arguments taken byte for byte (QProcess would pass them as UTF-8):
// through the shell, each argument in single quotes; standard error goes to a file.
ProgramRun RunProgramWithBytes(const std::vector<std::string>& arguments) {
  std::string command = std::string("'") + ECLIPSEFIT_EXECUTABLE + "'";
  for (const std::string& a : arguments) {
    // Inside single quotes the shell takes every character literally except the single quote
    // itself, which would end the quoting. The test's arguments must therefore not contain one.
    EXPECT_EQ(a.find('\''), std::string::npos) << a;
    command += " '" + a + "'";
  }
  // popen offers one pipe, which carries standard output. Standard error takes the way through a
  // file that is read and removed afterwards, so it does not remain among the test's files.
  command += " 2>stderr.out";
  ProgramRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "popen failed";
    return run;
  }
  char buffer[4096];
  // Appending by the count read keeps any zero bytes. The output is read to its end before pclose,
  // so the program can't be blocked by a full pipe while the test waits for it.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  // pclose returns a wait status, not the exit code; WEXITSTATUS is meaningful after a normal exit
  // and a signal becomes -1, as in RunProgram.
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadBytes("stderr.out");
  fs::remove("stderr.out");
  return run;
}

// File names are bytes: one in Latin-1 (not UTF-8) is read and written under its own bytes, and
// the JSON stays UTF-8, giving each byte that is not UTF-8 as its Windows-1252 character.
TEST(BatchMode, FileNamesThatAreNotUtf8KeepTheirBytesAndTheJsonStaysUtf8) {
  TemporaryDirectory dir;
  // Three kinds of name: \xe4 is ä in Latin-1 and in Windows-1252, \x80 is the euro sign in
  // Windows-1252 but a control character in Latin-1, and the last name is valid UTF-8. The second
  // tells the two single-byte encodings apart.
  const std::string latin1 = "M\xe4rz", euro = "\x80uro", utf8 = "Mai\xc3\xa4";
  for (const std::string& name : {latin1, euro, utf8}) CopySample(name + ".csv");
  const ProgramRun run = RunProgramWithBytes(
      {"--batch", latin1 + ".csv", euro + ".csv", utf8 + ".csv", "--count", "3", "--seed", "5",
       "--json", "--fits", "{name}-f\xfcts.csv", "--picture", "{name}-B\xe4ld.png", "--result",
       "Erg\xe4" "bnis.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const std::string& name : {latin1, euro, utf8}) {
    EXPECT_TRUE(fs::exists(name + "-f\xfcts.csv")) << name;
    EXPECT_EQ(ReadBytes(name + "-B\xe4ld.png").substr(1, 3), "PNG") << name;
  }
  // All three evaluations write to this one file, since its name has no placeholder; the first
  // block must start at byte 0.
  EXPECT_EQ(ReadBytes("Erg\xe4" "bnis.txt").find("Datei mit den csv-Daten: "), 0u);

  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u);
  // The bytes \xe4 and \x80 come back as ä and €; the UTF-8 name as it was.
  const QString expected[] = {QString::fromUtf8("M\u00e4rz.csv"), QString::fromUtf8("\u20acuro.csv"),
                              QString::fromUtf8("Mai\u00e4.csv")};
  for (int k = 0; k < 3; ++k) {
    // A decoder keeps its state and error flag, so each line gets a fresh one.
    QStringDecoder strict(QStringDecoder::Utf8);
    // Qt decodes when the result is converted to a QString, so this assignment has to come before
    // the question for errors.
    const QString decoded = strict(QByteArray::fromStdString(lines[k]));
    EXPECT_FALSE(strict.hasError()) << "not UTF-8: " << lines[k];
    const QJsonObject json = ParseJson(lines[k]);
    EXPECT_EQ(json["file"].toString(), expected[k]);
    EXPECT_EQ(json["inputs"].toObject()["resultFile"].toString(), QString::fromUtf8("Erg\u00e4bnis.txt"));
  }
  // Documented round trip: the file field in Windows-1252 gives the name's bytes back.
  EXPECT_EQ(ParseJson(lines[0])["file"].toString().toLatin1().toStdString(), latin1 + ".csv");
}

// Compares the program's figures with each other: the JSON statistics are recomputed from the rows
// of the fits file, and t0 is looked up in the printed report. With 37 fits the 16 and 84 percent
// quantiles fall between two values, so the interpolation is tested too.
TEST(BatchMode, JsonHoldsTheReportsStatisticsAndTheFitsFilesQuantiles) {
  TemporaryDirectory dir;
  CopySample();
  const ProgramRun run = RunProgram({"--batch", kSample, "--starts", "builtin", "--count", "37", "--seed", "9", "--json", "--fits", "fits.csv"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> jsonLines = Lines(run.out);
  ASSERT_EQ(jsonLines.size(), 1u);
  const std::string& text = jsonLines[0];

  // Top-level keys in the documented order.
  std::size_t at = 0;
  // The order is checked in the raw text because QJsonObject sorts its keys and loses the order
  // written. Each search starts where the previous key was found, so a key that comes too early is
  // not accepted.
  for (const char* key : {"\"file\"", "\"seed\"", "\"inputs\"", "\"completedFits\"", "\"failure\"",
                          "\"reducedChi2\"", "\"parameters\"", "\"durations\"", "\"directFit\""}) {
    const std::size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found;
  }
  // Nested keys in their documented order too.
  const std::vector<std::vector<const char*>> nested = {
      {"\"inputs\"", "\"count\"", "\"countText\"", "\"factor\"", "\"start\"", "\"t0\"", "\"v\"", "\"p\"",
       "\"Rp\"", "\"Fs\"", "\"Fp\"", "\"m\"", "\"a\"", "\"varySlope\"", "\"varyQuadratic\"", "\"points\"",
       "\"resultFile\""},
      {"\"parameters\"", "\"t0\"", "\"mean\"", "\"spread\"", "\"median\"", "\"p16\"", "\"p84\"", "\"v\""},
      {"\"durations\"", "\"tE\"", "\"mean\"", "\"tD\"", "\"FWHM\""},
      {"\"directFit\"", "\"ok\"", "\"chi2\"", "\"parameters\"", "\"errors\"", "\"correlation\"",
       "\"spreadUnderstated\""}};
  for (const auto& keys : nested) {
    // Each list starts from the beginning with its enclosing object. That first key moves the
    // search to the right place, which matters for names such as "parameters" that occur more than
    // once.
    std::size_t from = 0;
    for (const char* key : keys) {
      const std::size_t found = text.find(key, from);
      ASSERT_NE(found, std::string::npos) << key << " after " << keys.front();
      from = found;
    }
  }
  const QJsonObject json = ParseJson(text);
  EXPECT_EQ(json["completedFits"].toInt(), 37);
  EXPECT_TRUE(json["failure"].isNull());
  const QJsonObject inputs = json["inputs"].toObject();
  EXPECT_EQ(inputs["count"].toInt(), 37);
  EXPECT_EQ(inputs["countText"].toString(), "37");
  EXPECT_EQ(inputs["points"].toInt(), 400);
  EXPECT_EQ(inputs["start"].toObject()["Rp"].toDouble(), 0.0707);
  EXPECT_TRUE(inputs["varySlope"].toBool());

  // The fits file: header and one line per fit, 13 columns.
  const std::vector<std::string> csv = Lines(ReadBytes("fits.csv"));
  ASSERT_EQ(csv.size(), 38u);
  EXPECT_EQ(csv[0], "k,t0,v,p,Rp,Fs,Fp,m,a,tE,tD,FWHM,chi2");
  const char* columns[] = {"t0", "v", "p", "Rp", "Fs", "Fp", "m", "a", "tE", "tD", "FWHM", "chi2"};
  std::vector<std::vector<double>> values(12);
  for (std::size_t k = 1; k < csv.size(); ++k) {
    std::vector<std::string> fields;
    std::istringstream in(csv[k]);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 13u) << csv[k];
    EXPECT_EQ(fields[0], std::to_string(k));
    // Field 0 is the fit's number, so column c of the table stands in field c + 1.
    for (int c = 0; c < 12; ++c) values[c].push_back(std::stod(fields[c + 1]));
  }
  // Stops before the twelfth column: chi2 has no entry under parameters or durations. The first
  // eight columns are looked up in parameters, the next three in durations.
  for (int c = 0; c < 11; ++c) {
    const std::string name = columns[c];
    const QJsonObject s = c < 8 ? json["parameters"].toObject()[columns[c]].toObject()
                                : json["durations"].toObject()[columns[c]].toObject();
    ASSERT_FALSE(s.isEmpty()) << name;
    const std::vector<double>& v = values[c];
    // The tolerance is relative to the median but never smaller than for a value of 1e-3, since a
    // parameter near 0 would otherwise demand an impossible agreement. At 1e-13 the test also
    // requires the fits file to carry nearly the full digits of a double.
    const double scale = std::max(1e-3, std::fabs(IndependentPercentile(v, 0.5)));
    EXPECT_NEAR(s["median"].toDouble(), IndependentPercentile(v, 0.5), 1e-13 * scale) << name;
    EXPECT_NEAR(s["p16"].toDouble(), IndependentPercentile(v, 0.16), 1e-13 * scale) << name;
    EXPECT_NEAR(s["p84"].toDouble(), IndependentPercentile(v, 0.84), 1e-13 * scale) << name;
    double mean = 0;
    for (double x : v) mean += x;
    mean /= v.size();
    double squares = 0;
    for (double x : v) squares += (x - mean) * (x - mean);
    EXPECT_NEAR(s["mean"].toDouble(), mean, 1e-12 * std::max(1e-3, std::fabs(mean))) << name;
    // The spread divides by n - 1, here 36. Its tolerance is wider than the mean's because
    // differences from the mean lose leading digits.
    EXPECT_NEAR(s["spread"].toDouble(), std::sqrt(squares / (v.size() - 1)),
                1e-9 * std::max(1e-6, std::sqrt(squares / (v.size() - 1))))
        << name;
  }
  // The report's own figures: t0 mean and spread as the result file prints them.
  const std::string result = ReadBytes("messdaten_2014-04-21res.txt");
  char line[64];
  const QJsonObject t0 = json["parameters"].toObject()["t0"].toObject();
  // The report prints t0 in hours and its spread in seconds, hence the factor 3600: a spread of
  // 0.001 h appears as 3.60s. \xb1 is the plus-minus sign in the result file's single-byte
  // encoding.
  std::snprintf(line, sizeof line, "t0 =%10.6fh\xb1%10.2fs", t0["mean"].toDouble(), t0["spread"].toDouble() * 3600);
  EXPECT_NE(result.find(line), std::string::npos) << line;

  // The direct fit: a correlation matrix of 8 rows of 8, unit diagonal for the free parameters.
  const QJsonObject direct = json["directFit"].toObject();
  EXPECT_TRUE(direct["ok"].toBool());
  const QJsonArray rows = direct["correlation"].toArray();
  ASSERT_EQ(rows.size(), 8);
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(rows[i].toArray().size(), 8);
    EXPECT_NEAR(rows[i].toArray()[i].toDouble(), 1.0, 1e-12);
  }
  for (const char* name : {"t0", "v", "p", "Rp", "Fs", "Fp", "m", "a"}) {
    EXPECT_TRUE(direct["errors"].toObject()[name].isDouble()) << name;
    EXPECT_TRUE(direct["spreadUnderstated"].toObject()[name].isBool()) << name;
  }
}

TEST(BatchMode, ArAndPermutationAreNamedAndGiveTheSameBytesForAnyThreadCount) {
  TemporaryDirectory dir;
  CopySample();
  for (const std::string method : {"ar", "permutation"}) {
    // Index 0 is the run with one thread, index 1 the run with two.
    std::string json[2], fits[2], result[2];
    for (int t = 0; t < 2; ++t) {
      const std::string base = method + std::to_string(t + 1);
      const ProgramRun run = RunProgram({"--batch", kSample, "--count", "20", "--seed", "5", "--method", method,
                                         "--threads", std::to_string(t + 1), "--json", "--fits", base + ".csv",
                                         "--result", base + ".txt"});
      ASSERT_EQ(run.exitCode, 0) << run.err;
      json[t] = run.out;
      const std::string name = "\"" + base + ".txt\"";
      json[t].replace(json[t].find(name), name.size(), "\"R\"");
      fits[t] = ReadBytes(base + ".csv");
      result[t] = ReadBytes(base + ".txt");
    }
    EXPECT_EQ(json[0], json[1]) << method;
    EXPECT_EQ(fits[0], fits[1]) << method;
    EXPECT_EQ(result[0], result[1]) << method;
    const QJsonObject parsed = ParseJson(json[0]);
    EXPECT_EQ(parsed["inputs"].toObject()["method"].toString().toStdString(), method);
    const QJsonObject noise = parsed["noise"].toObject();
    // Every copy fitted: completed, or failed and counted (at most a tenth of them).
    EXPECT_EQ(noise["copies"].toInt(), 20) << method;
    // Copies whose fit fails are counted and not fatal to the run, so completed and failed ones
    // together must make up the 20 asked for.
    EXPECT_EQ(parsed["completedFits"].toInt() + noise["failedCopies"].toInt(), 20) << method;
    EXPECT_LE(noise["failedCopies"].toInt(), 2) << method;
    EXPECT_TRUE(noise["fromUnconvergedFit"].isBool()) << method;
    EXPECT_TRUE(noise["beta"].isDouble());
    EXPECT_TRUE(noise["reducedChi2"].isDouble());
    EXPECT_TRUE(noise["scaleFactor"].isNull());
    EXPECT_EQ(noise["arModel"].isObject(), method == "ar");
    // For permutation each of the 20 copies is a shift of the residuals; for ar the number is 0.
    EXPECT_EQ(noise["shifts"].toInt(), method == "permutation" ? 20 : 0);
    EXPECT_NE(result[0].find("Fehlerverfahren " + method), std::string::npos) << method;
    // Fitted from the best fit: every fit's t0 near the direct fit's, and not all the same.
    const double t0 = parsed["directFit"].toObject()["parameters"].toObject()["t0"].toDouble();
    const QJsonObject t0Statistics = parsed["parameters"].toObject()["t0"].toObject();
    // The tolerance is 0.001 h, that is 3.6 s.
    EXPECT_NEAR(t0Statistics["mean"].toDouble(), t0, 0.001) << method;
    EXPECT_GT(t0Statistics["spread"].toDouble(), 0) << method;
  }
}

// --scale-errors: the factor from the JSON's own beta and reduced chi², echoed in the report and
// result file, and the direct fit's errors grown by it; without the option the outputs say nothing.
// The errors are halved first (--factor 0.5), so that the reduced chi² is near 4 and the factor 2.
TEST(BatchMode, ScaleErrorsMultipliesTheErrorsByTheFactorAndSaysSo) {
  TemporaryDirectory dir;
  CopySample();
  const ProgramRun plain = RunProgram({"--batch", kSample, "--count", "5", "--seed", "2", "--json",
                                       "--factor", "0.5", "--result", "plain.txt"});
  const ProgramRun scaled = RunProgram({"--batch", kSample, "--count", "5", "--seed", "2", "--json",
                                        "--factor", "0.5", "--scale-errors", "--result", "scaled.txt"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(scaled.exitCode, 0) << scaled.err;
  const QJsonObject a = ParseJson(plain.out), b = ParseJson(scaled.out);
  EXPECT_FALSE(a["inputs"].toObject()["scaleErrors"].toBool());
  EXPECT_TRUE(b["inputs"].toObject()["scaleErrors"].toBool());
  const QJsonObject noise = b["noise"].toObject();
  // Both parts are held at 1 or more, so scaling can enlarge the errors but not shrink them. For
  // example a reduced chi² of 4 with beta 1.2 gives 2 * 1.2 = 2.4, while 0.9 with beta 0.8 gives
  // 1. The inputs come from the scaled run's own JSON.
  const double factor = std::max(1.0, std::sqrt(noise["reducedChi2"].toDouble())) *
                        std::max(1.0, noise["beta"].toDouble());
  EXPECT_NEAR(noise["scaleFactor"].toDouble(), factor, 1e-15 * factor);
  // Makes sure that the comparison of the errors below is made with a real factor; at 1 it would
  // hold even if nothing were scaled.
  EXPECT_GT(factor, 1.8);
  EXPECT_EQ(noise["beta"].toDouble(), a["noise"].toObject()["beta"].toDouble());
  const double t0Error = a["directFit"].toObject()["errors"].toObject()["t0"].toDouble();
  EXPECT_NEAR(b["directFit"].toObject()["errors"].toObject()["t0"].toDouble(), t0Error * factor,
              1e-12 * t0Error * factor);
  EXPECT_EQ(ReadBytes("plain.txt").find("skaliert"), std::string::npos);
  EXPECT_NE(ReadBytes("scaled.txt").find("Fehler skaliert um den Faktor"), std::string::npos);
  // A separate run without "--json", because the report text and the JSON are alternatives on
  // standard output.
  const ProgramRun screen = RunProgram({"--batch", kSample, "--count", "5", "--seed", "2", "--scale-errors",
                                        "--factor", "0.5", "--result", "screen.txt"});
  EXPECT_NE(screen.out.find(" Fehler skaliert um den Faktor"), std::string::npos) << screen.out;
}

// A central passage (p = 0 in truth), whose direct fit ends at p near 0: ar and permutation give t0
// a spread like the direct fit's covariance error, not a frozen "± 0.00s", and exit with 0.
TEST(BatchMode, ArAndPermutationOfABestFitAtPZeroGiveTheSpreadOfT0) {
  TemporaryDirectory dir;
  // The order is t0, v, p, Rp, Fs, Fp, m, a, the same as that of the options passed below.
  const ParameterVector truth = MakeParameterVector(2.75L, 11.24L, 0, 0.2L, 0, 0.39L, 0, 0);
  std::mt19937_64 engine(5);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::string curve;
  for (int i = 0; i < 300; ++i) {
    // Times run from 2.45 h to 3.05 h. With Rp = 0.2 and v = 11.24 the outer contacts lie 1.2 /
    // 11.24 = 0.107 h either side of 2.75 h, so there is plenty of undisturbed light before and
    // after.
    const long double t = 2.45L + 0.6L * i / 299;
    char line[80];
    std::snprintf(line, sizeof line, "%.6f;%.6f;0.004\r\n", static_cast<double>(t),
                  static_cast<double>(ModelFlux(truth, t) + 0.004L * normal(engine)));
    curve += line;
  }
  WriteBytes("zentral.csv", curve);
  for (const std::string method : {"ar", "permutation"}) {
    // The start values lie somewhat off the truth so that the fit has to move. p starts at 0.3
    // because a free p that starts at exactly 0 is refused.
    const ProgramRun run = RunProgram({"--batch", "zentral.csv", "--count", "60", "--seed", "3", "--method", method,
                                       "--t0", "2.752", "--v", "12", "--p", "0.3", "--rp", "0.22", "--fs", "0.01",
                                       "--fp", "0.38", "--m", "0", "--a", "0", "--vary-slope", "n",
                                       "--vary-quadratic", "n", "--json", "--result", method + ".txt"});
    ASSERT_EQ(run.exitCode, 0) << method << run.err;
    const QJsonObject parsed = ParseJson(run.out);
    const QJsonObject direct = parsed["directFit"].toObject();
    ASSERT_TRUE(direct["ok"].toBool()) << method;
    // If the fit ended elsewhere, the comparison of spreads would not test the case it is meant
    // for, so the test stops here.
    ASSERT_LT(std::fabs(direct["parameters"].toObject()["p"].toDouble()), 1e-4) << "the premise: p near 0";
    const double error = direct["errors"].toObject()["t0"].toDouble();
    const double spread = parsed["parameters"].toObject()["t0"].toObject()["spread"].toDouble();
    EXPECT_GT(spread, 0.5 * error) << method << ": " << spread * 3600 << " s against " << error * 3600 << " s";
    EXPECT_LT(spread, 2 * error) << method;
    EXPECT_TRUE(parsed["failure"].isNull()) << method;
  }
}

// Provokes a failure in the middle of a campaign and checks that the completed fits are kept, the
// failure is reported in each output, and the next file is still evaluated.
TEST(BatchMode, AFailedCampaignExitsWithOneAndReportsTheFailure) {
  TemporaryDirectory dir;
  // The sample and one point more, whose error is so large (sqrt(LDBL_MAX) / 2.75) that the square
  // of its residual overflows exactly when its variation falls in the outermost band (2.99 .. 3
  // errors; the band below ends at 2.49): that fit's chi² is infinite and the campaign fails
  // there. The seed is the first for which that happens in fit 2 .. 20.
  CopySample();
  const std::string curve = ReadBytes(kSample) + "3.40000;0.39260;3.96e2465\r\n";
  WriteBytes("riesig.csv", curve);
  const int points = static_cast<int>(Lines(curve).size());
  int failing = 0;
  std::uint64_t seed = 0;
  // Fit 1 is not accepted as the failing one, so that at least one completed fit is there to be
  // reported. Starting at 0 lets the loop begin.
  while (failing < 2 || failing > 20) {
    ++seed;
    // Replays the campaign's draws without fitting: fits in order, points in order, two numbers
    // per point. If the campaign drew its numbers in another order or number, this search would
    // find the wrong seed.
    MersenneTwisterRandom random;
    random.Seed(seed);
    failing = 0;
    for (int k = 1; k <= 20 && failing == 0; ++k)
      for (int i = 1; i <= points; ++i) {
        const long double u1 = random.Uniform();
        // The second number of the pair is not needed here, but it must be drawn to keep the
        // sequence in step.
        random.Uniform();
        // The last line of the file is the point with the huge error. A first number from 0.9876
        // up stands for the outermost band.
        if (i == points && u1 >= 0.9876L) failing = k;
      }
    // No failure within 20 fits: 99 lies outside the accepted range, so the search goes on with
    // the next seed.
    if (failing == 0) failing = 99;
  }
  // The file that must fail comes first, because the first file gets exactly the seed found above;
  // the sample gets the next one.
  const ProgramRun run = RunProgram({"--batch", "riesig.csv", kSample, "--count", "20", "--seed",
                                     std::to_string(seed), "--json", "--fits", "{name}.fits"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  const QJsonObject failed = ParseJson(lines[0]);
  EXPECT_EQ(failed["completedFits"].toInt(), failing - 1);
  EXPECT_EQ(failed["failure"].toString().toStdString(),
            "Fit " + std::to_string(failing) + ": chi² ist keine endliche Zahl\nfehlgeschlagen!");
  // One header line and failing - 1 fits make failing lines: if fit 7 fails, the file has the
  // header and 6 rows.
  EXPECT_EQ(Lines(ReadBytes("riesig.fits")).size(), static_cast<std::size_t>(failing));
  EXPECT_NE(ReadBytes("riesigres.txt").find("fehlgeschlagen!"), std::string::npos);
  // The other file's evaluation still ran to its end.
  EXPECT_TRUE(ParseJson(lines[1])["failure"].isNull());
  EXPECT_EQ(ParseJson(lines[1])["completedFits"].toInt(), 20);
}

// The model depends on p squared, so at p = 0 a small change of p has no effect and a fit can't
// move away from it. The program refuses such a start while p is free and accepts it once p is
// held.
TEST(BatchMode, AStartWithoutInfluenceIsRefusedBeforeAnythingIsWrittenAndRunsWhenHeld) {
  TemporaryDirectory dir;
  CopySample();
  const std::vector<std::string> options = {"--batch", kSample, "--p", "0", "--count", "5", "--seed", "1",
                                            "--json", "--fits", "f.csv", "--picture", "b.gif"};
  const ProgramRun refused = RunProgram(options);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("p = 0 (das Modell hängt nur von p² ab"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("einen anderen Startwert wählen oder festhalten (--fix p"), std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.out, "");
  for (const char* file : {"messdaten_2014-04-21res.txt", "test.txt", "f.csv", "b.gif"})
    EXPECT_FALSE(fs::exists(file)) << file;

  // Held (the name in any case), the central chord is fitted.
  std::vector<std::string> held = options;
  held.insert(held.end(), {"--fix", "P"});
  const ProgramRun run = RunProgram(held);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const QJsonObject json = ParseJson(Lines(run.out).at(0));
  EXPECT_EQ(json["completedFits"].toInt(), 5);
  const QJsonObject heldFlags = json["inputs"].toObject()["held"].toObject();
  for (const char* name : {"t0", "v", "p", "Rp", "Fs", "Fp", "m", "a"})
    EXPECT_EQ(heldFlags[name].toBool(), std::string(name) == "p") << name;
  const QJsonObject p = json["parameters"].toObject()["p"].toObject();
  // Compared exactly: a held parameter keeps its start value in every fit, so not even rounding
  // may show in mean, spread or error. The error of v, which is free, must be positive.
  EXPECT_EQ(p["mean"].toDouble(), 0.0);
  EXPECT_EQ(p["spread"].toDouble(), 0.0);
  const QJsonObject direct = json["directFit"].toObject();
  EXPECT_TRUE(direct["ok"].toBool());
  EXPECT_FALSE(direct.contains("reason"));  // only a failed direct fit has one
  EXPECT_EQ(direct["errors"].toObject()["p"].toDouble(), 0.0);
  EXPECT_GT(direct["errors"].toObject()["v"].toDouble(), 0.0);
  const std::string result = ReadBytes("messdaten_2014-04-21res.txt");
  // With the line breaks on both sides the search matches a complete line of the report.
  EXPECT_NE(result.find("\r\n p = 0.000000 (fest)\r\n"), std::string::npos) << result;
}

// The message quotes the first name that is no parameter: in "v,rp,q" that is q. An empty entry
// counts as a name, so ",," and an empty value are refused with empty quotes, and a blank inside a
// name is not removed.
TEST(BatchMode, FixRefusesANameThatIsNoParameter) {
  TemporaryDirectory dir;
  CopySample();
  const struct {
    const char* value;
    const char* named;
  } cases[] = {{"x", "\"x\""}, {"v,rp,q", "\"q\""}, {"v,,rp", "\"\""}, {"", "\"\""}, {"v,r p", "\"r p\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const ProgramRun run = RunProgram({"--batch", kSample, "--fix", c.value, "--count", "2"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(std::string("--fix: ") + c.named + " ist kein Parameter"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists("test.txt"));
  }
}

TEST(BatchMode, ARefusedFileAmongSeveralStartsNoEvaluationButTheOthersRun) {
  TemporaryDirectory dir;
  CopySample("gut.csv");
  WriteBytes("schlecht.csv", "2.0; 0.38;0.01\r\n");
  const ProgramRun run = RunProgram({"--batch", "schlecht.csv", "gut.csv", "--count", "5", "--seed", "7", "--json"});
  // The status is 2 although one file was evaluated, so a caller learns that not all of its files
  // were processed and should still read the output.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("schlecht.csv"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Zeile 1"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists("schlechtres.txt"));
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1u);
  // The good file is second and keeps its seed S + 1.
  EXPECT_EQ(ParseJson(lines[0])["seed"].toInteger(), 8);
  EXPECT_TRUE(fs::exists("gutres.txt"));
}

// Five points with an error column and eight free parameters: no degree of freedom, whichever
// error method is chosen; the sample beside them is evaluated.
TEST(BatchMode, NoMorePointsThanFreeParametersAreRefusedForEveryMethod) {
  TemporaryDirectory dir;
  CopySample("gut.csv");
  WriteBytes("fuenf.csv", "2.60;0.38;0.01\r\n2.69;0.36;0.01\r\n2.75;0.30;0.01\r\n2.81;0.36;0.01\r\n2.90;0.38;0.01\r\n");
  for (const char* method : {"mc", "ar", "permutation"}) {
    SCOPED_TRACE(method);
    // Taken anew for each method, because the previous round's evaluation of gut.csv leaves files
    // such as test.txt behind.
    const std::set<std::string> before = FilesIn(".");
    const ProgramRun alone = RunProgram({"--batch", "fuenf.csv", "--starts", "builtin", "--method", method, "--count", "5", "--json"});
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_NE(alone.err.find("Datei \"fuenf.csv\": 5 Punkte sind nicht mehr als die 8 freien Parameter"),
              std::string::npos)
        << alone.err;
    EXPECT_EQ(alone.out, "");
    EXPECT_EQ(FilesIn("."), before);
    const ProgramRun both =
        RunProgram({"--batch", "fuenf.csv", "gut.csv", "--starts", "builtin", "--method", method, "--count", "5", "--seed", "3", "--json"});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_EQ(Lines(both.out).size(), 1u);
    EXPECT_FALSE(fs::exists("fuenfres.txt"));
    EXPECT_TRUE(fs::exists("gutres.txt"));
    // Removed so that the check in the next round can't be satisfied by this round's file.
    fs::remove("gutres.txt");
  }
}

// A measurement file whose name begins with "-" is given after "--", which ends the options.
TEST(BatchMode, AFileNameBeginningWithADashFollowsTheDoubleDash) {
  TemporaryDirectory dir;
  CopySample("-x.csv");
  const ProgramRun refused = RunProgram({"--batch", "-x.csv"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("unbekannte Option \"-x.csv\"; "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("(eclipsefit --batch -- -x.csv)"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists("-xres.txt"));
  const ProgramRun run = RunProgram({"--batch", "--count", "3", "--seed", "1", "--json", "--", "-x.csv"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(ParseJson(lines[0])["file"].toString().toStdString(), "-x.csv");
  EXPECT_TRUE(fs::exists("-xres.txt"));
}

}  // namespace
