// Hostile measurement files: for each, the start of an evaluation refuses the file with a message
// naming the file, the line and the problem, at once (never blocking, never reading a huge file
// whole), and leaves everything as it was: the measurement file, the user's result file, the chi²
// log and the data set.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "evaluation_setup.h"
#include "measurement_reader.h"
#include "message_catalogue.h"
#include "test_support.h"

namespace {

struct HostileCase {
  const char* name;
  std::function<void(const std::string& path)> make;  // creates the measurement file
  int line;                                          // the line the message names, 0 for none
  std::string problem;
};

void MakeFile(const std::string& path, const std::string& bytes) { WriteBytes(path, bytes); }

std::string Repeated(const std::string& line, int times) {
  std::string text;
  text.reserve(line.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

const HostileCase kCases[] = {
    {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 0,
     "ist eine Pipe (FIFO), keine gewöhnliche Datei"},
    {"directory", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }, 0,
     "ist ein Verzeichnis, keine Datei"},
    {"unreadable file",
     [](const std::string& p) {
       MakeFile(p, "1;2;3\r\n");
       ASSERT_EQ(::chmod(p.c_str(), 0), 0);
     },
     0, "kann nicht gelesen werden (Keine Berechtigung)"},
    {"empty file", [](const std::string& p) { MakeFile(p, ""); }, 0, "enthält keine Messpunkte"},
    {"binary garbage",
     [](const std::string& p) { MakeFile(p, std::string("\x7F" "ELF\x02\x01\x01\x00\x00\xFF\xFE;\x03\x04", 14)); },
     1, "Zeit ist keine Zahl: \"\\x7FELF\\x02\\x01\\x01\\x00\\x00ÿþ\""},
    {"a 100 MB line",
     [](const std::string& p) {
       MakeFile(p, "1;2;3\r\n4;5;");
       // Sparse: 100 MB of NUL bytes that take no room on the disk.
       ASSERT_EQ(::truncate(p.c_str(), 100 * 1024 * 1024), 0);
     },
     2, "Zeile ist länger als 4096 Zeichen"},
    {"a million lines", [](const std::string& p) { MakeFile(p, Repeated("1;2;3\r\n", 1000000)); },
     100001, "mehr als 100000 Messpunkte"},
    {"NUL bytes", [](const std::string& p) { MakeFile(p, std::string("1;2;3\r\n4;\0;6\r\n", 14)); }, 2,
     "Fluss ist keine Zahl: \"\\x00\""},
    {"UTF-8 byte-order mark", [](const std::string& p) { MakeFile(p, "\xEF\xBB\xBF" "1;2;3\r\n"); }, 1,
     "Zeit ist keine Zahl: \"ï»¿1\""},
    {"UTF-16",
     [](const std::string& p) { MakeFile(p, std::string("\xFF\xFE" "1\0;\0" "2\0;\0" "3\0\r\0\n\0", 16)); },
     1, "Zeit ist keine Zahl: \"ÿþ1\\x00\""},
    {"CR-only line ends", [](const std::string& p) { MakeFile(p, "1;2;3\r4;5;6\r"); }, 1,
     "Flussfehler ist keine Zahl: \"3\\x0D4;5;6\\x0D\""},
    {"nan field", [](const std::string& p) { MakeFile(p, "1;2;3\r\nnan;2;3\r\n"); }, 2,
     "Zeit ist keine Zahl: \"nan\""},
    {"inf field", [](const std::string& p) { MakeFile(p, "1;inf;3\r\n"); }, 1, "Fluss ist keine Zahl: \"inf\""},
    {"hex field", [](const std::string& p) { MakeFile(p, "1;2;0x1p-3\r\n"); }, 1,
     "Flussfehler ist keine Zahl: \"0x1p-3\""},
    // 1e999 is well inside the range of an extended real; a number beyond it is none.
    {"1e999 and 1e9999", [](const std::string& p) { MakeFile(p, "1e999;2;3\r\n1e9999;2;3\r\n"); }, 2,
     "Zeit ist keine Zahl: \"1e9999\""},
    {"a field longer than a message shows",
     [](const std::string& p) { MakeFile(p, "1;" + std::string(200, '7') + "x;3\r\n"); }, 1,
     "Fluss ist keine Zahl: \"" + std::string(60, '7') + "…\""},
};

// Every value byte of the data set (not the padding of the 80-bit reals).
std::string DataBytes(const DataSet& d) {
  std::string bytes;
  for (const PointArray* a : {&d.times, &d.fluxes, &d.measuredFluxes, &d.variedFluxes, &d.fluxErrors})
    for (const long double& v : *a) bytes.append(reinterpret_cast<const char*>(&v), 10);
  return bytes + std::to_string(d.pointCount);
}

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileFiles : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileFiles, AreRefusedNamingTheProblemAndNothingChanges) {
  const HostileCase& c = GetParam();
  const TemporaryDirectory dir;
  const std::string measurements = dir.File("messdaten.csv");
  c.make(measurements);
  if (HasFatalFailure()) return;
  WriteBytes(dir.File("ergebnis.txt"), "frühere Auswertung\r\n");
  WriteBytes(dir.File("test.txt"), "chi^2\r\n     1.234\r\n");

  EvaluationSetupState& s = ::Setup();
  s = EvaluationSetupState{};
  s.inputs.measurementFileName = measurements;
  s.inputs.resultFileName = dir.File("ergebnis.txt");
  s.inputs.errorMagnificationFactor = 1;
  s.chi2LogFileName = dir.File("test.txt");
  for (int i = 0; i <= kDataCapacity; ++i) s.data.times[i] = s.data.fluxes[i] = s.data.fluxErrors[i] = 100 + i;
  s.data.pointCount = 77;
  const std::string dataBefore = DataBytes(s.data);
  struct stat before {};
  ASSERT_EQ(::stat(measurements.c_str(), &before), 0);
  const std::string measurementBytes =
      S_ISREG(before.st_mode) && before.st_size < (1 << 24) ? ReadBytes(measurements) : std::string();

  // Root reads any file: the unreadable file is read with the rights of an ordinary user.
  const bool asNobody = std::strcmp(c.name, "unreadable file") == 0 && ::geteuid() == 0;
  if (asNobody) ::setfsuid(65534);
  const auto start = std::chrono::steady_clock::now();
  try {
    StartEvaluation();
    ADD_FAILURE() << "accepted";
  } catch (const MeasurementFileError& error) {
    EXPECT_EQ(error.Line(), c.line);
    EXPECT_EQ(ProblemText(error), c.problem);
    const std::string where = c.line > 0 ? ", Zeile " + std::to_string(c.line) : "";
    EXPECT_EQ(ErrorText(error), "Datei \"" + measurements + "\"" + where + ": " + c.problem);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (asNobody) ::setfsuid(0);
  // Bounded work: nothing waits on the FIFO or reads the big files through.
  EXPECT_LT(elapsed, std::chrono::seconds(10));

  EXPECT_TRUE(DataBytes(s.data) == dataBefore) << "the data set changed";
  EXPECT_FALSE(s.resultFile.IsOpen());
  EXPECT_EQ(ReadBytes(dir.File("ergebnis.txt")), "frühere Auswertung\r\n");
  EXPECT_EQ(ReadBytes(dir.File("test.txt")), "chi^2\r\n     1.234\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(measurements.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  if (!measurementBytes.empty()) {
    ::chmod(measurements.c_str(), 0600);
    EXPECT_EQ(ReadBytes(measurements), measurementBytes);
  }
  ::chmod(measurements.c_str(), 0700);
  s = EvaluationSetupState{};
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFiles, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
