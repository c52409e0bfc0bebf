// The built program at the edges of what it is given: an empty name among the files, a working
// directory that was removed or lies below a folder another user may not search, runs appending
// their JSON to one file, limits on address space, threads and open files, a full device under a
// figure, a campaign without a completed fit drawn as figures, and a task's standard error with
// control characters in a summary. Never a signal, never a misleading reason: a message naming
// the file and the problem, exit 2, and nothing kept that disagrees with what is printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "fit_campaign.h"
#include "light_curve_fixtures.h"
#include "built_program.h"
#include "program_runner.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A JSON object parsed strictly, or an empty one with the parser's complaint in `problem`.
QJsonObject StrictJson(const std::string& line, std::string& problem) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  problem = error.error != QJsonParseError::NoError ? error.errorString().toStdString()
            : !document.isObject()                   ? "no object"
                                                     : "";
  return problem.empty() ? document.object() : QJsonObject();
}

bool HasProgram(const char* path) { return ::access(path, X_OK) == 0; }

// ---- names and working directories ------------------------------------------------------------

// An empty name among the files is refused with its reason; the other files are evaluated all the
// same, and the run ends with exit 2, not by abort.
TEST(FileNames, AnEmptyNameIsRefusedAndTheOtherFilesAreEvaluated) {
  TemporaryDirectory dir;
  CopySample();
  for (const std::vector<std::string>& files :
       {std::vector<std::string>{kSample, ""}, std::vector<std::string>{"", kSample}}) {
    std::vector<std::string> arguments = {"--batch"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    arguments.insert(arguments.end(), {"--count", "3", "--seed", "1", "--json", "--result", "ergebnis.txt"});
    const ProgramResult result = RunEclipsefit(arguments);
    EXPECT_FALSE(result.signalled) << result.err;
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(Lines(result.err).at(0), "eclipsefit: Datei \"\": kein Dateiname") << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 1u) << result.out;
    std::string problem;
    const QJsonObject json = StrictJson(lines[0], problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(json["file"].toString().toStdString(), kSample);
    EXPECT_EQ(json["completedFits"].toInt(), 3);
  }
}

// A working directory that was removed: its name cannot be made absolute and the chi² log has no
// place. That is said, exit 2, and no file is written anywhere.
TEST(WorkingDirectory, ARemovedOneIsNamedWithExitTwo) {
  TemporaryDirectory dir;
  CopySample();
  const std::string sample = dir.File(kSample), result = dir.File("ergebnis.txt");
  fs::create_directory("weg");
  fs::current_path("weg");
  fs::remove(dir.path() / "weg");
  const ProgramResult run = RunEclipsefit({"--batch", sample, "--count", "3", "--seed", "1", "--result", result});
  fs::current_path(dir.path());
  EXPECT_FALSE(run.signalled) << run.err;
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err, "eclipsefit: das Arbeitsverzeichnis gibt es nicht mehr: es wurde gelöscht\n");
  EXPECT_FALSE(fs::exists(result));
  EXPECT_EQ(run.out, "");
}

// Below a folder that another user may not search, the working directory itself may be used by
// relative names: the run works. Links cannot be resolved there, which once made every output
// look like a measurement file.
TEST(WorkingDirectory, BelowAFolderAnotherUserMayNotSearchTheRunWorks) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user (nobody)";
  TemporaryDirectory dir;
  fs::create_directories("verschlossen/arbeit");
  ::chmod("verschlossen/arbeit", 0777);
  fs::current_path("verschlossen/arbeit");
  CopySample();
  ::chmod(kSample, 0644);
  ::chmod(dir.File("verschlossen").c_str(), 0700);  // root's: nobody may not search it
  ProgramConditions nobody;
  nobody.user = 65534;
  nobody.environment = {"HOME=" + fs::current_path().string()};
  const ProgramResult run =
      RunEclipsefit({"--batch", kSample, "--count", "3", "--seed", "1", "--json", "--result", "r.txt"}, nobody);
  const std::string resultFile = ReadBytes("r.txt");
  fs::current_path(dir.path());
  ::chmod("verschlossen", 0755);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string problem;
  EXPECT_EQ(StrictJson(Lines(run.out).at(0), problem)["completedFits"].toInt(), 3) << problem;
  EXPECT_TRUE(Contains(resultFile, "Fit-Ergebnisse:"));
}

// ---- standard output shared by runs ---------------------------------------------------------------

// A measurement file whose name makes every JSON line longer than stdio's buffer of 4096 bytes.
std::string LongNamedSample() {
  const std::string folder = std::string(200, 'o');
  fs::create_directory(folder);
  const std::string name = folder + "/" + std::string(236, 'k') + ".csv";
  CopySample(name);
  return name;
}

// The sanitizer build's leak check stops the world with ptrace and a thread of its own: neither is
// to be had under strace or with a process limit of one, so those runs go without it (in the
// normal build the setting does nothing).
const char* const kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// Each evaluation's JSON line leaves the program in one write(), however long it is.
TEST(StandardOutput, EachJsonLineIsOneWrite) {
  if (!HasProgram("/usr/bin/strace")) GTEST_SKIP() << "strace is needed to count the program's writes";
  TemporaryDirectory dir;
  const std::string name = LongNamedSample();
  ProgramConditions traced;
  const std::string trace = dir.File("trace.txt");
  traced.prefix = {"strace", "-f", "-qq", "-o", trace, "-e", "trace=write"};
  traced.environment = {kNoLeakCheck};
  const ProgramResult run =
      RunEclipsefit({"--batch", name, name, "--count", "3", "--seed", "1", "--json", "--result", "r.txt"}, traced);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) ASSERT_GT(line.size(), 4096u);
  int writes = 0;
  for (const std::string& call : Lines(ReadBytes(trace)))
    if (Contains(call, "write(1,")) ++writes;
  EXPECT_EQ(writes, 2) << ReadBytes(trace);
}

// Eight runs of eight evaluations each append their JSON lines to one file at once (as `>>` in a
// shell): every line of the file is one whole JSON object. Where strace is at hand, every write
// returns only after 20 ms, so that the others write meanwhile: a line written in two pieces would
// have another's line between them.
TEST(StandardOutput, RunsAppendingToOneFileNeverInterleaveTheirLines) {
  TemporaryDirectory dir;
  const std::string name = LongNamedSample();
  WriteBytes("alle.jsonl", "");
  ProgramConditions appended;
  appended.output = ProgramConditions::Output::kFile;
  appended.outputFile = dir.File("alle.jsonl");
  if (HasProgram("/usr/bin/strace")) {
    appended.prefix = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                       "inject=write:delay_exit=20000"};
    appended.environment = {kNoLeakCheck};
  }
  constexpr int kRuns = 8, kFiles = 8;
  std::vector<std::unique_ptr<RunningProgram>> runs;
  for (int r = 0; r < kRuns; ++r) {
    const std::string results = "r" + std::to_string(r) + "_{i}.txt";
    std::vector<std::string> arguments = {"--batch"};
    arguments.insert(arguments.end(), kFiles, name);
    arguments.insert(arguments.end(), {"--count", "3", "--seed", std::to_string(r), "--json", "--result", results});
    runs.push_back(std::make_unique<RunningProgram>(ECLIPSEFIT_EXECUTABLE, arguments, appended));
  }
  for (auto& run : runs) {
    const ProgramResult result = run->Finish();
    EXPECT_EQ(result.status, 0) << result.err;
  }
  const std::vector<std::string> lines = Lines(ReadBytes("alle.jsonl"));
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kRuns * kFiles));
  int broken = 0;
  for (const std::string& line : lines) {
    std::string problem;
    const QJsonObject json = StrictJson(line, problem);
    if (!problem.empty() || json["completedFits"].toInt() != 3 || line.size() <= 4096) ++broken;
  }
  EXPECT_EQ(broken, 0);
}

// ---- limits on memory, threads and files ---------------------------------------------------------------

// With no thread to be had (a process limit of one for a user of its own), the campaign and the
// direct fit run on the main thread and give the same JSON as with eight threads.
TEST(Limits, WithoutThreadsTheEvaluationRunsOnTheMainThreadWithTheSameResults) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as a user without processes";
  if (!HasProgram("/usr/bin/prlimit")) GTEST_SKIP() << "prlimit is needed to set the process limit";
  TemporaryDirectory dir;
  ::chmod(".", 0777);
  CopySample();
  const std::vector<std::string> arguments = {"--batch",   kSample, "--count", "12", "--seed", "4",
                                              "--threads", "8",     "--json",  "--result", "r.txt"};
  const ProgramResult free = RunEclipsefit(arguments);
  ASSERT_EQ(free.status, 0) << free.err;
  fs::remove("r.txt");
  fs::remove("test.txt");
  ProgramConditions single;
  single.user = 47113;  // a user of its own: no other process counts against its limit
  single.environment = {"HOME=" + fs::current_path().string(), kNoLeakCheck};
  single.prefix = {"/usr/bin/prlimit", "--nproc=1", "--"};
  const ProgramResult limited = RunEclipsefit(arguments, single);
  EXPECT_EQ(limited.status, 0) << limited.err;
  EXPECT_EQ(limited.err, "");
  EXPECT_TRUE(limited.out == free.out) << "the JSON differs from that of eight threads";
}

// The least address space in MiB, in steps of 4 from 64 to 512, in which the program loads at all
// (its libraries mapped); 0 when it loads in none of them.
rlim_t LoadingFloorMiB() {
  for (rlim_t mib = 64; mib <= 512; mib += 4) {
    ProgramConditions loading;
    loading.addressSpaceLimit = mib << 20;
    if (RunEclipsefit({"--version"}, loading).status == 0) return mib;
  }
  return 0;
}

// Address-space limits from 8 to 40 MiB above what loading needs (104 to 136 MiB today): whatever
// does not fit is named as memory, the run ends with 0 or 2 and never by a signal or with a
// thread's bare "Resource temporarily unavailable".
TEST(Limits, AnAddressSpaceJustAboveWhatLoadingNeedsIsNamedAsMemoryNeverASignal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limits allow";
#endif
  TemporaryDirectory dir;
  CopySample();
  // The least address space in which the program loads at all (its libraries mapped: 96 MiB on
  // Debian 12 when this was written, growing with the program), found in steps of 4 MiB. In the
  // first 8 MiB above it the program can still end by SIGSEGV while its libraries start up (not
  // traced: a debugger does not start there); the limits start above that.
  const rlim_t floor = LoadingFloorMiB();
  ASSERT_NE(floor, 0u) << "the program does not even load in 512 MiB";
  for (const rlim_t mib : {floor + 8, floor + 16, floor + 24, floor + 32, floor + 40}) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    ProgramConditions limited;
    limited.addressSpaceLimit = mib << 20;
    const ProgramResult run =
        RunEclipsefit({"--batch", kSample, "--count", "5", "--seed", "1", "--json", "--result", "r.txt",
                       "--figure", "f.png", "--corner", "c.svg", "--picture", "p.gif"},
                      limited);
    EXPECT_FALSE(run.signalled) << run.status << ": " << run.err;
    EXPECT_TRUE(run.status == 0 || run.status == 2) << run.status << ": " << run.err;
    if (run.status == 2) {
      ASSERT_FALSE(run.err.empty());
      for (const std::string& line : Lines(run.err)) EXPECT_TRUE(Contains(line, "Speicher")) << line;
    }
  }
}

// 100,000 points under the least address-space limit (in steps of 4 MiB above what loading
// needs) at which the file can be read: the evaluation needs more than reading (its series, the
// fits' work space, the figure), so the message names the file and the lack of memory for the
// evaluation, and the result file is as it was, without an echo block whose results never came.
TEST(Limits, AnEvaluationWithoutMemoryNamesTheFileAndTakesItsEchoBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  TemporaryDirectory dir;
  const rlim_t floor = LoadingFloorMiB();
  ASSERT_NE(floor, 0u) << "the program does not even load in 512 MiB";
  {
    std::ofstream out("viele.csv", std::ios::binary);
    for (int i = 0; i < 100000; ++i) {
      const long double t = i * 5.5L / 100000;
      out << Formatted("%.6Lf", t) << ';' << (t > 2.25L && t < 3.25L ? "0.370000" : "0.390000")
          << ";0.01\r\n";
    }
  }
  const std::string reading = "eclipsefit: Datei \"viele.csv\": nicht genug Speicher, um sie zu lesen\n";
  ProgramResult run;
  rlim_t limit = floor + 8;
  for (; limit <= floor + 400; limit += 4) {
    WriteBytes("ergebnis.txt", "vorher\r\n");
    ProgramConditions limited;
    limited.addressSpaceLimit = limit << 20;
    run = RunEclipsefit({"--batch", "viele.csv", "--count", "3", "--seed", "1", "--result", "ergebnis.txt"},
                        limited);
    if (run.err != reading) break;
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(ReadBytes("ergebnis.txt"), "vorher\r\n");
  }
  SCOPED_TRACE(std::to_string(limit) + " MiB, loading " + std::to_string(floor) + " MiB");
  EXPECT_FALSE(run.signalled) << run.err;
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err, "eclipsefit: Datei \"viele.csv\": nicht genug Speicher für die Auswertung\n");
  EXPECT_EQ(ReadBytes("ergebnis.txt"), "vorher\r\n");
}

// Four open files (the three standard ones and one): Qt cannot start. The message says why, in
// place of Qt's advice to reinstall; exit 2, nothing written.
TEST(Limits, FourOpenFilesAreTooManyOpenFilesWithExitTwo) {
  if (!HasProgram("/usr/bin/prlimit")) GTEST_SKIP() << "prlimit is needed to set the open-file limit";
  TemporaryDirectory dir;
  CopySample();
  ProgramConditions limited;
  limited.prefix = {"/usr/bin/prlimit", "--nofile=4", "--"};
  const ProgramResult run =
      RunEclipsefit({"--batch", kSample, "--count", "3", "--seed", "1", "--result", "r.txt"}, limited);
  EXPECT_FALSE(run.signalled) << run.err;
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err,
            "eclipsefit: Zu viele offene Dateien: die Grafik kann nicht starten, höchstens 4 Dateien dürfen "
            "zugleich offen sein (ulimit -n)\n");
  EXPECT_FALSE(fs::exists("r.txt"));
  EXPECT_FALSE(fs::exists("test.txt"));
}

// ---- outputs after the results ------------------------------------------------------------------

// The figure goes to a full device after the result file got its results: the figure is reported,
// exit 2, and the JSON line of the kept results is printed all the same; the fits file after it.
TEST(FullDisk, AFigureThatDoesNotFitStillPrintsTheJsonOfTheKeptResults) {
  FullDevice device;
  SKIP_UNLESS_MOUNTED(device);
  TemporaryDirectory dir;
  CopySample();
  device.Fill();
  const std::string figure = device.File("abbildung.png");
  const ProgramResult run =
      RunEclipsefit({"--batch", kSample, "--count", "4", "--seed", "1", "--json", "--result", "ergebnis.txt",
                     "--figure", figure, "--fits", "fits.csv"});
  EXPECT_FALSE(run.signalled) << run.err;
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_TRUE(Contains(run.err, figure)) << run.err;
  EXPECT_TRUE(Contains(run.err, "Kein Speicherplatz mehr auf dem Gerät")) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1u) << run.out;
  std::string problem;
  const QJsonObject json = StrictJson(lines[0], problem);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(json["completedFits"].toInt(), 4);
  EXPECT_TRUE(Contains(ReadBytes("ergebnis.txt"), "Fit-Ergebnisse:"));
  EXPECT_EQ(Lines(ReadBytes("fits.csv")).size(), 5u);
  EXPECT_EQ(device.Names(), std::vector<std::string>{});
}

// A campaign whose first fit fails (the sample and one point whose error is so large that the
// square of its residual overflows when its variation falls in the outermost band) leaves no
// value to draw: the figures hold no undefined number and say what is not determined.
TEST(FailedCampaign, FiguresLeaveOutWhatIsUndefinedAndSaySo) {
  TemporaryDirectory dir;
  CopySample();
  const std::string curve = ReadBytes(kSample) + "3.40000;0.39260;3.96e2465\r\n";
  WriteBytes("riesig.csv", curve);
  const int points = static_cast<int>(Lines(curve).size());
  // The first seed whose first variation puts the last point in the outermost band.
  std::uint64_t seed = 0;
  for (bool failsFirst = false; !failsFirst;) {
    MersenneTwisterRandom random;
    random.Seed(++seed);
    for (int i = 1; i <= points; ++i) {
      const long double u1 = random.Uniform();
      random.Uniform();
      failsFirst = i == points && u1 >= 0.9876L;
    }
  }
  const ProgramResult run = RunEclipsefit({"--batch", "riesig.csv", "--count", "3", "--seed", std::to_string(seed),
                                           "--json", "--figure", "f.svg", "--corner", "c.svg"});
  ASSERT_EQ(run.status, 1) << run.err;
  std::string problem;
  ASSERT_EQ(StrictJson(Lines(run.out).at(0), problem)["completedFits"].toInt(), 0) << problem;
  const std::regex undefined("\\b(nan|inf)\\b", std::regex::icase);
  for (const char* name : {"f.svg", "c.svg"}) {
    const std::string svg = ReadBytes(name);
    std::smatch found;
    EXPECT_FALSE(std::regex_search(svg, found, undefined))
        << name << ": " << svg.substr(std::max<long>(0, found.position(0) - 80), 160);
  }
  const std::string figure = ReadBytes("f.svg");
  EXPECT_TRUE(Contains(figure, "t0 nicht bestimmt: kein Fit ist gelungen"));
  EXPECT_TRUE(Contains(figure, "rms nicht bestimmt"));
  EXPECT_TRUE(Contains(figure, "kein Modell: kein Fit ist gelungen"));
  const std::string corner = ReadBytes("c.svg");
  EXPECT_TRUE(Contains(corner, "(kein Fit ist gelungen: keine Werte)"));
  for (const char* name : {"t0", "p", "Rp", "tE", "tD", "FWHM"})
    EXPECT_TRUE(Contains(corner, std::string(">") + name + " nicht bestimmt<")) << name;
}

// ---- the summary of a cluster run ------------------------------------------------------------

// A task's standard error with a NUL byte and an escape sequence: the summary shows both as \xNN,
// as names are shown, and holds no control character but its line ends.
TEST(Summarize, ControlCharactersOfATasksStandardErrorAreShownEscaped) {
  TemporaryDirectory dir;
  WriteBytes("manifest.tsv", "0\t1\taufgabe\t/d/kurve.csv\n");
  WriteBytes("aufgabe.exit", "2\n");
  const char err[] = "eclipsefit: Fehler\0 hier\x1b[2J\x1b]0;Titel\x07 Ende\n";
  WriteBytes("aufgabe.err", std::string(err, sizeof err - 1));
  const ProgramResult run = RunEclipsefit({"--summarize", "."});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string summary = ReadBytes("summary.csv");
  for (const char c : summary)
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n')
        << "control character " << static_cast<int>(c);
  const std::vector<std::string> lines = Lines(summary);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(Contains(lines[1], ",eclipsefit: Fehler\\x00 hier\\x1B[2J\\x1B]0;Titel\\x07 Ende")) << lines[1];
}

}  // namespace
