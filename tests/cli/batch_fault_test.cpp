// The program under attack from outside, run as the built program: runs sharing a result file or
// folder, a file-size limit, outputs that cannot be written, a failing standard output, a signal
// to end in the middle of writing, file names with control characters, and hostile files in a
// folder to summarize. Nothing may be lost, every file stays old or new, every failure is exit 2
// with a message naming the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "built_program.h"
#include "program_runner.h"
#include "test_support.h"
#include "text_file.h"

namespace {

namespace fs = std::filesystem;

// Names in a folder, recursively, links not followed.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

// Names holding ".tmp": what a replacement leaves behind when it is cut short.
std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
  std::vector<std::string> left;
  for (const std::string& name : FilesIn(folder))
    if (name.find(".tmp") != std::string::npos) left.push_back(name);
  return left;
}

// Whether the file system of a file takes advisory locks.
bool FileSystemLocks(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY);
  const bool locks = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  return locks;
}

// ---- runs sharing a result file or a folder --------------------------------------------------

// Another evaluation holds the result file while a run under a file-size limit of 4096 bytes
// starts: the run waits for it, and when its turn comes the file is already past the limit, so
// its echo block fails. The cut-back removes nothing of the other writer's, and the limit is an
// ordinary write error: exit 2 with a message, not the end of the process by SIGXFSZ.
TEST(SharedResultFile, ARunWaitsForTheFileAndCutsBackOnlyItsOwnBlock) {
  TemporaryDirectory dir;
  CopySample();
  WriteBytes("ergebnis.txt", "");
  if (!FileSystemLocks("ergebnis.txt")) GTEST_SKIP() << "the test folder's file system has no locks";
  TextFileWriter other;
  other.Open("ergebnis.txt", TextFileWriter::Mode::kAppend);
  ProgramConditions limited;
  limited.fileSizeLimit = 4096;
  RunningProgram run(ECLIPSEFIT_EXECUTABLE,
                     {"--batch", kSample, "--count", "5", "--seed", "1", "--result", "ergebnis.txt"},
                     limited);
  std::string expected;
  for (int block = 0; block < 12; ++block) {
    std::vector<std::string> lines;
    for (int k = 0; k < 6; ++k)
      lines.push_back("Zeile " + std::to_string(block) + "." + std::to_string(k) + std::string(60, '-'));
    other.WriteLines(lines);
    for (const std::string& line : lines) expected += line + "\r\n";
  }
  ASSERT_GT(expected.size(), 4096u);
  other.Close();
  const ProgramResult result = run.Finish();
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_TRUE(Contains(result.err, "ergebnis.txt")) << result.err;
  EXPECT_TRUE(Contains(result.err, "Datei zu groß")) << result.err;
  EXPECT_EQ(ReadBytes("ergebnis.txt"), expected);
}

// Three runs started together on one result file: each evaluation's blocks stand together (the
// variation counts differ, so every results block can be matched with its echo).
TEST(SharedResultFile, RunsStartedTogetherKeepEachEvaluationsBlocksTogether) {
  TemporaryDirectory dir;
  const std::vector<std::string> names = {"a", "b", "c"};
  std::vector<std::unique_ptr<RunningProgram>> runs;
  for (std::size_t k = 0; k < names.size(); ++k) {
    CopySample(names[k] + ".csv");
    runs.push_back(std::make_unique<RunningProgram>(
        ECLIPSEFIT_EXECUTABLE,
        std::vector<std::string>{"--batch", names[k] + ".csv", "--count", std::to_string(400 + k),
                                 "--seed", "1", "--threads", "1", "--result", "gemeinsam.txt"}));
  }
  for (auto& run : runs) {
    const ProgramResult result = run->Finish();
    EXPECT_EQ(result.status, 0) << result.err;
  }
  const std::vector<std::string> lines = ReadTextFileLines("gemeinsam.txt");
  // Each evaluation: the echo line naming the file, its count, then its own results block.
  std::set<std::string> seen;
  std::string file, echoCount;
  bool resultsSeen = true;
  for (const std::string& line : lines) {
    if (line.rfind("Datei mit den csv-Daten: ", 0) == 0) {
      EXPECT_TRUE(resultsSeen) << "an echo follows an echo without results between them";
      file = line.substr(25);
      seen.insert(file);
      resultsSeen = false;
    } else if (line.rfind("Anzahl der zuf\xe4lligen Variationen: ", 0) == 0) {
      echoCount = line.substr(line.find(": ") + 2);
    } else if (line.rfind("Anzahl der Zufallsvariationen = ", 0) == 0) {
      EXPECT_FALSE(resultsSeen) << "results without an echo before them";
      EXPECT_EQ(line.substr(line.find("= ") + 2), echoCount) << "the results block after " << file;
      resultsSeen = true;
    }
  }
  EXPECT_TRUE(resultsSeen);
  EXPECT_EQ(seen, (std::set<std::string>{"a.csv", "b.csv", "c.csv"}));
}

// Runs in one folder share its chi² log test.txt (each has a result file of its own, so they run
// at the same time): the log always holds one evaluation's whole log, the heading and one chi²,
// never lines of several runs.
TEST(SharedFolder, TheChi2LogIsAlwaysOneEvaluationsWholeLog) {
  TemporaryDirectory dir;
  std::vector<std::unique_ptr<RunningProgram>> runs;
  for (int k = 0; k < 3; ++k) {
    const std::string name = "k" + std::to_string(k);
    CopySample(name + ".csv");
    runs.push_back(std::make_unique<RunningProgram>(
        ECLIPSEFIT_EXECUTABLE,
        std::vector<std::string>{"--batch", name + ".csv", "--count", std::to_string(300 + 7 * k),
                                 "--seed", "1", "--threads", "1"}));
  }
  for (auto& run : runs) {
    const ProgramResult result = run->Finish();
    EXPECT_EQ(result.status, 0) << result.err;
  }
  const std::string log = ReadBytes("test.txt");
  EXPECT_TRUE(std::regex_match(log, std::regex("chi\\^2\r\n *[0-9]+\\.[0-9]{3}\r\n"))) << log;
}

// ---- limits, signals, standard output ---------------------------------------------------------

// Under a file-size limit a write beyond it fails like any other: the block is cut back, the
// picture's temporary file removed, the message names the file, exit 2.
TEST(FileSizeLimit, AWriteBeyondTheLimitIsAWriteErrorWithCutBackAndMessage) {
  TemporaryDirectory dir;
  CopySample();
  // The picture of this run is larger than the limit (seen without one).
  const std::vector<std::string> arguments = {
      "--batch", kSample,    "--count",      "5",         "--seed",  "1", "--size",
      "640x480", "--result", "ergebnis.txt", "--picture", "bild.gif"};
  ASSERT_EQ(RunEclipsefit(arguments).status, 0);
  const rlim_t limit = 8192;
  ASSERT_GT(fs::file_size("bild.gif"), limit);
  ASSERT_LT(fs::file_size("ergebnis.txt"), limit);
  fs::remove("bild.gif");
  fs::remove("ergebnis.txt");

  // The result file ends just below the limit: its echo block crosses it.
  const std::string nearlyFull(limit - 100, 'x');
  WriteBytes("voll.txt", nearlyFull);
  ProgramConditions limited;
  limited.fileSizeLimit = limit;
  const ProgramResult echo =
      RunEclipsefit({"--batch", kSample, "--count", "5", "--seed", "1", "--result", "voll.txt"}, limited);
  EXPECT_EQ(echo.status, 2) << echo.err;
  EXPECT_TRUE(Contains(echo.err, "voll.txt")) << echo.err;
  EXPECT_TRUE(Contains(echo.err, "Datei zu groß")) << echo.err;
  EXPECT_TRUE(ReadBytes("voll.txt") == nearlyFull) << "the result file changed";

  // The picture crosses it.
  const ProgramResult picture = RunEclipsefit(arguments, limited);
  EXPECT_EQ(picture.status, 2) << picture.err;
  EXPECT_TRUE(Contains(picture.err, "bild.gif")) << picture.err;
  EXPECT_TRUE(Contains(picture.err, "Datei zu groß")) << picture.err;
  EXPECT_FALSE(fs::exists("bild.gif"));
  EXPECT_EQ(TemporaryFilesIn("."), std::vector<std::string>{});
  // The result file got both blocks before the picture was drawn.
  EXPECT_TRUE(Contains(ReadBytes("ergebnis.txt"), "Fit-Ergebnisse:"));
}

// A signal to end (a cluster's time limit) at each moment a replaced file is complete but not yet
// renamed: the process ends by that signal, no temporary file is left, and every output is either
// as before or complete. strace stops the program at its n-th fsync and sends SIGTERM.
TEST(Termination, SigtermAtAnyReplacementLeavesEveryFileOldOrNew) {
  if (::access("/usr/bin/strace", X_OK) != 0)
    GTEST_SKIP() << "strace is needed to send the signal at a set moment";
  TemporaryDirectory dir;
  CopySample();
  const std::vector<std::string> arguments = {
      "--batch", kSample,    "--count",      "5",         "--seed",   "1",      "--size",
      "640x480", "--result", "ergebnis.txt", "--picture", "bild.gif", "--fits", "fits.csv"};
  ASSERT_EQ(RunEclipsefit(arguments).status, 0);
  const std::string newLog = ReadBytes("test.txt"), newPicture = ReadBytes("bild.gif"),
                    newFits = ReadBytes("fits.csv");
  const std::string blocks = ReadBytes("ergebnis.txt");
  for (int moment = 1; moment <= 4; ++moment) {
    const std::string oldLog = "alt\r\n", oldPicture = "altes Bild", oldFits = "alte Fits\n",
                      before = "vorher\r\n";
    WriteBytes("test.txt", oldLog);
    WriteBytes("bild.gif", oldPicture);
    WriteBytes("fits.csv", oldFits);
    WriteBytes("ergebnis.txt", before);
    ProgramConditions traced;
    traced.prefix = {
        "strace",      "-f",        "-qq",
        "-o",          "/dev/null", "-e",
        "trace=fsync", "-e",        "inject=fsync:signal=SIGTERM:when=" + std::to_string(moment)};
    const ProgramResult result = RunEclipsefit(arguments, traced);
    EXPECT_EQ(result.status, 128 + SIGTERM) << "moment " << moment << ": " << result.err;
    EXPECT_EQ(TemporaryFilesIn("."), std::vector<std::string>{}) << "moment " << moment;
    const std::string log = ReadBytes("test.txt");
    EXPECT_TRUE(log == oldLog || log == "chi^2\r\n" || log == newLog)
        << "moment " << moment << ": " << log;
    const std::string picture = ReadBytes("bild.gif");
    EXPECT_TRUE(picture == oldPicture || picture == newPicture) << "moment " << moment;
    const std::string fits = ReadBytes("fits.csv");
    EXPECT_TRUE(fits == oldFits || fits == newFits) << "moment " << moment;
    // The result file: its old bytes, then whole blocks of this run only.
    const std::string resultFile = ReadBytes("ergebnis.txt");
    EXPECT_EQ(resultFile.rfind(before, 0), 0u) << "moment " << moment;
    EXPECT_EQ(blocks.rfind(resultFile.substr(before.size()), 0), 0u) << "moment " << moment;
  }
}

// JSON that cannot reach standard output is a failure: a full device or a closed descriptor.
// A closed one is refused before anything is written (no file may take its number).
TEST(StandardOutput, AFullOrClosedStandardOutputIsExitTwoWithAMessage) {
  TemporaryDirectory dir;
  CopySample();
  const std::vector<std::string> arguments = {"--batch", kSample, "--count", "5", "--seed", "1", "--json"};
  ProgramConditions full;
  full.output = ProgramConditions::Output::kFile;
  full.outputFile = "/dev/full";
  const ProgramResult onFull = RunEclipsefit(arguments, full);
  EXPECT_EQ(onFull.status, 2);
  EXPECT_TRUE(Contains(onFull.err, "Standardausgabe")) << onFull.err;
  EXPECT_TRUE(Contains(onFull.err, "Kein Speicherplatz")) << onFull.err;

  fs::remove("messdaten_2014-04-21res.txt");
  fs::remove("test.txt");
  ProgramConditions closed;
  closed.output = ProgramConditions::Output::kClosed;
  const ProgramResult onClosed = RunEclipsefit(arguments, closed);
  EXPECT_EQ(onClosed.status, 2);
  EXPECT_TRUE(Contains(onClosed.err, "Standardausgabe")) << onClosed.err;
  EXPECT_EQ(FilesIn("."), std::set<std::string>{kSample});
  for (const std::vector<std::string>& other : {std::vector<std::string>{"--help"}, {"--version"}}) {
    EXPECT_EQ(RunEclipsefit(other, full).status, 2) << other[0];
    EXPECT_EQ(RunEclipsefit(other, closed).status, 2) << other[0];
  }
}

// ---- every output checked before the first byte -----------------------------------------------

TEST(OutputChecks, AnOutputThatCannotBeWrittenIsRefusedBeforeAnyByteIsWritten) {
  TemporaryDirectory dir;
  CopySample();
  fs::create_symlink("/dev/null", "nichts.gif");
  fs::create_symlink("/dev/null", "nichts.csv");
  fs::create_symlink("/dev/null", "nichts.txt");
  fs::create_directory("nurlesen");
  WriteBytes("nurlesen/bild.gif", "altes Bild");
  WriteBytes("nurlesen/fits.csv", "alte Fits");
  // The folder may not be written, its files may: the replacement's temporary file cannot be made.
  // Root may write anywhere, so the run is then made as nobody.
  ::chmod("nurlesen/bild.gif", 0666);
  ::chmod("nurlesen/fits.csv", 0666);
  ::chmod("nurlesen", 0555);
  ProgramConditions asUser;
  if (::geteuid() == 0) {
    asUser.user = 65534;
    asUser.environment = {"HOME=" + fs::current_path().string()};
    ::chmod(".", 0777);
  }
  const struct {
    std::vector<std::string> arguments;
    std::string named;
    bool asUser;
  } cases[] = {
      {{"--picture", "nichts.gif"}, "--picture", false},
      {{"--fits", "nichts.csv"}, "--fits", false},
      {{"--result", "/dev/null"}, "--result", false},
      {{"--result", "nichts.txt"}, "--result", false},
      {{"--picture", "nurlesen/bild.gif"}, "--picture", true},
      {{"--fits", "nurlesen/fits.csv"}, "--fits", true},
      {{"--figure", "nurlesen/abbildung.png"}, "--figure", true},
      {{"--corner", "nurlesen/verteilungen.svg"}, "--corner", true},
  };
  for (const auto& c : cases) {
    WriteBytes("test.txt", "alt\r\n");
    WriteBytes("ergebnis.txt", "vorher\r\n");
    ::chmod("test.txt", 0666);
    ::chmod("ergebnis.txt", 0666);
    const std::set<std::string> before = FilesIn(".");
    std::vector<std::string> arguments = {"--batch", kSample, "--count",  "3",
                                          "--seed",  "1",     "--result", "ergebnis.txt"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult result = RunEclipsefit(arguments, c.asUser ? asUser : ProgramConditions{});
    EXPECT_EQ(result.status, 2) << c.arguments[1] << ": " << result.err;
    EXPECT_TRUE(Contains(result.err, c.named)) << c.arguments[1] << ": " << result.err;
    EXPECT_EQ(ReadBytes("test.txt"), "alt\r\n") << c.arguments[1];
    EXPECT_EQ(ReadBytes("ergebnis.txt"), "vorher\r\n") << c.arguments[1];
    EXPECT_EQ(FilesIn("."), before) << c.arguments[1];
  }
  EXPECT_EQ(ReadBytes("nurlesen/bild.gif"), "altes Bild");
  ::chmod("nurlesen", 0755);
}

// The longest name the file system takes is written: the temporary name beside it is cut.
TEST(OutputChecks, AnOutputNameOfAnyLengthTheFileSystemTakesIsWritten) {
  TemporaryDirectory dir;
  CopySample();
  for (const std::size_t length : {240u, 250u, 255u}) {
    const std::string fits = std::string(length - 4, 'f') + ".csv";
    const std::string picture = std::string(length - 4, 'b') + ".gif";
    const ProgramResult result =
        RunEclipsefit({"--batch", kSample, "--count", "3", "--seed", "1", "--size", "640x480", "--fits",
                       fits, "--picture", picture});
    EXPECT_EQ(result.status, 0) << length << ": " << result.err;
    EXPECT_EQ(ReadBytes(fits).rfind("k,t0,", 0), 0u) << length;
    EXPECT_EQ(ReadBytes(picture).substr(0, 6), "GIF87a") << length;
  }
  EXPECT_EQ(TemporaryFilesIn("."), std::vector<std::string>{});
}

// ---- file names with control characters --------------------------------------------------------

// A line end in a measurement file's name writes no line of its own: the result file, the report
// and the messages show each control character as \xNN.
TEST(HostileNames, ControlCharactersInAFileNameAreShownEscaped) {
  TemporaryDirectory dir;
  const std::string name = "zeile\nDatei mit den csv-Daten: unecht\r\t.csv";
  const std::string shown = "zeile\\x0ADatei mit den csv-Daten: unecht\\x0D\\x09.csv";
  CopySample(name);
  const ProgramResult result =
      RunEclipsefit({"--batch", name, "--count", "3", "--seed", "1", "--result", "ergebnis.txt"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> lines = ReadTextFileLines("ergebnis.txt");
  const auto echoes = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("Datei mit den csv-Daten") != std::string::npos;
  });
  EXPECT_EQ(echoes, 1);
  EXPECT_EQ(lines.at(0), "Datei mit den csv-Daten: " + shown);
  EXPECT_EQ(Lines(result.out).at(0), " Ergebnisse für " + shown + ":");

  const std::string broken = "kaputt\n\x1b[2J.csv";
  WriteBytes(broken, "2.0;x;0.01\r\n");
  const ProgramResult refused = RunEclipsefit({"--batch", broken});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(Lines(refused.err).size(), 1u) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "kaputt\\x0A\\x1B[2J.csv")) << refused.err;
}

// ---- the summary of a cluster run ---------------------------------------------------------------

std::string TaskJson(const std::string& file) {
  return "{\"file\":\"" + file +
         "\",\"seed\":1,\"completedFits\":3,\"failure\":null,\"reducedChi2\":1.5}\n";
}

// A task's files may be anything: a FIFO, a device, a directory, a huge file. None is waited on
// or read beyond its bound; each marks its task failed with what it is. A manifest that is no
// regular file is refused at once.
TEST(Summarize, SpecialOrHugeTaskFilesAreNamedAndNeverWaitedOn) {
  TemporaryDirectory dir;
  std::string manifest;
  const char* names[] = {"fifo-json", "fifo-err", "zero-json", "dir-exit", "huge-err", "ok"};
  for (int k = 0; k < 6; ++k) {
    manifest += std::to_string(k) + "\t1\t" + names[k] + "\t/d/" + names[k] + ".csv\n";
    WriteBytes(std::string(names[k]) + ".exit", "0\n");
    WriteBytes(std::string(names[k]) + ".json", TaskJson(std::string("/d/") + names[k] + ".csv"));
  }
  WriteBytes("manifest.tsv", manifest);
  fs::remove("fifo-json.json");
  ASSERT_EQ(::mkfifo("fifo-json.json", 0600), 0);
  ASSERT_EQ(::mkfifo("fifo-err.err", 0600), 0);
  fs::remove("zero-json.json");
  fs::create_symlink("/dev/zero", "zero-json.json");
  fs::remove("dir-exit.exit");
  fs::create_directory("dir-exit.exit");
  WriteBytes("huge-err.err", "");
  fs::resize_file("huge-err.err", 2u << 20);

  ProgramConditions quick;
  quick.timeoutSeconds = 30;
  const ProgramResult result = RunEclipsefit({"--summarize", "."}, quick);
  EXPECT_EQ(result.status, 1) << result.err;
  const std::vector<std::string> lines = Lines(ReadBytes("summary.csv"));
  ASSERT_EQ(lines.size(), 7u);
  const char* problems[] = {"fifo-json.json: ist eine Pipe (FIFO)", "fifo-err.err: ist eine Pipe (FIFO)",
                            "zero-json.json: ist ein Gerät", "dir-exit.exit: ist ein Verzeichnis",
                            "huge-err.err: ist größer als 1048576 Bytes"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(Contains(lines[k + 1], ",failed,")) << lines[k + 1];
    EXPECT_TRUE(Contains(lines[k + 1], problems[k])) << lines[k + 1];
  }
  EXPECT_TRUE(Contains(lines[6], ",ok,")) << lines[6];

  fs::remove("summary.csv");
  fs::remove("manifest.tsv");
  ASSERT_EQ(::mkfifo("manifest.tsv", 0600), 0);
  const ProgramResult fifo = RunEclipsefit({"--summarize", "."}, quick);
  EXPECT_EQ(fifo.status, 2);
  EXPECT_TRUE(Contains(fifo.err, "manifest.tsv\": ist eine Pipe (FIFO)")) << fifo.err;
  fs::remove("manifest.tsv");
  fs::create_directory("manifest.tsv");
  const ProgramResult folder = RunEclipsefit({"--summarize", "."}, quick);
  EXPECT_EQ(folder.status, 2);
  EXPECT_TRUE(Contains(folder.err, "manifest.tsv\": ist ein Verzeichnis")) << folder.err;
  EXPECT_FALSE(fs::exists("summary.csv"));
}

// A long manifest (none of whose tasks reported) is summarized in little memory: the program runs
// under an address-space limit of 128 MiB, well above what it needs for a manifest of one
// line (under 80 MiB), while this manifest (6 MB) and its summary (50 MB) held whole would not fit.
TEST(Summarize, ALongManifestNeedsLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  TemporaryDirectory dir;
  constexpr int kTasks = 250000;
  {
    std::ofstream out("manifest.tsv", std::ios::binary);
    for (int k = 0; k < kTasks; ++k)
      out << k << "\t" << k << "\tt" << k << "\t/daten/kurve" << k << ".csv\n";
  }
  ProgramConditions limited;
  limited.addressSpaceLimit = 128u << 20;
  const ProgramResult result = RunEclipsefit({"--summarize", "."}, limited);
  EXPECT_EQ(result.status, 1) << result.err;
  std::ifstream summary("summary.csv", std::ios::binary);
  std::size_t count = 0;
  std::string last;
  for (std::string line; std::getline(summary, line); ++count) last = line;
  EXPECT_EQ(count, kTasks + 1u);
  const std::string k = std::to_string(kTasks - 1);
  EXPECT_EQ(last.rfind("/daten/kurve" + k + ".csv," + k + ",failed,", 0), 0u) << last;
}

}  // namespace
