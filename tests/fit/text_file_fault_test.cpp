// Text files under failing disks, hostile inputs and signals: a block of the result file reaches it
// whole or not at all and its cut-back takes nothing of another writer's, a replaced file (the chi²
// log) keeps its old bytes and leaves nothing behind, a signal to end leaves every file old or
// new, outputs are checked without writing, special files are refused without blocking, lines
// are bounded, messages quote fields and show names visibly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fault_injection.h"
#include "process_guard.h"
#include "temporary_directory.h"
#include "text_file.h"

namespace {

void Write(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

std::string Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<std::string> kBlock = {"Fit-Ergebnisse:", "t0 =  2.750000h±     1.25s", ""};
const std::string kBlockBytes = "Fit-Ergebnisse:\r\nt0 =  2.750000h\xB1     1.25s\r\n\r\n";

// ---- whole blocks at the end of the result file ----------------------------------------------

TEST(ResultFileBlocks, AWriteFailingAtEveryByteOfABlockLeavesTheFileAsBefore) {
  const TemporaryDirectory dir;
  const std::string name = dir.File("ergebnis.txt");
  const std::string before = "Echo\r\nfrüher\r\n";
  for (std::size_t offset = 0; offset < kBlockBytes.size(); ++offset) {
    Write(name, before);
    TextFileWriter file;
    file.Open(name, TextFileWriter::Mode::kAppend);
    {
      const FailingWrites failing(offset);
      try {
        file.WriteLines(kBlock);
        ADD_FAILURE() << "no error at offset " << offset;
      } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("Schreibfehler"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("Kein Speicherplatz mehr auf dem Gerät"), std::string::npos) << error.what();
      }
    }
    EXPECT_EQ(Read(name), before) << "offset " << offset;
    // The file stays usable: the next block lands right after the old end.
    file.WriteLines(kBlock);
    file.Close();
    EXPECT_EQ(Read(name), before + kBlockBytes) << "offset " << offset;
  }
}

TEST(ResultFileBlocks, AppendingNeverTouchesWhatIsThere) {
  const TemporaryDirectory dir;
  const std::string name = dir.File("ergebnis.txt");
  Write(name, "alt");
  TextFileWriter file;
  file.Open(name, TextFileWriter::Mode::kAppend);
  file.WriteLine("neu");
  file.Close();
  EXPECT_EQ(Read(name), "altneu\r\n");
  // A missing file is created by appending.
  file.Open(dir.File("neu.txt"), TextFileWriter::Mode::kAppend);
  file.WriteLine("a");
  file.Close();
  EXPECT_EQ(Read(dir.File("neu.txt")), "a\r\n");
}

TEST(ResultFileBlocks, AFullDeviceCutsThePartBlockOff) {
  FullDevice device;
  SKIP_UNLESS_MOUNTED(device);
  const std::string name = device.File("ergebnis.txt");
  const std::string before = "Echo\r\n";
  Write(name, before);
  TextFileWriter file;
  file.Open(name, TextFileWriter::Mode::kAppend);
  // Larger than the free part of the file's last page: some of it fits, the rest does not.
  const std::vector<std::string> big(400, std::string(30, 'z'));
  device.Fill();
  EXPECT_THROW(file.WriteLines(big), std::runtime_error);
  EXPECT_EQ(Read(name), before);
  device.Free();
  file.WriteLines(kBlock);
  file.Close();
  EXPECT_EQ(Read(name), before + kBlockBytes);
}

// ---- writers sharing a result file ------------------------------------------------------------

// While a writer has the file open, every other writer of the program waits for it: the lock it
// holds cannot be had by anyone else until it closes.
TEST(ResultFileBlocks, AnOpenWriterHoldsTheFileSoOtherWritersWait) {
  const TemporaryDirectory dir;
  const std::string name = dir.File("ergebnis.txt");
  Write(name, "");
  const int other = ::open(name.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  if (::flock(other, LOCK_SH | LOCK_NB) != 0) GTEST_SKIP() << "the test folder's file system has no locks";
  ::flock(other, LOCK_UN);
  TextFileWriter file;
  file.Open(name, TextFileWriter::Mode::kAppend);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  file.WriteLines(kBlock);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  file.Close();
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
}

// Another writer appends while this one's block fails half way (a writer that ignores the lock,
// or one on a file system without locks): the cut-back never takes its line with it, and the
// message says the file ends with an incomplete block.
TEST(ResultFileBlocks, ACutBackNeverRemovesWhatAnotherWriterAppended) {
  const TemporaryDirectory dir;
  const std::string name = dir.File("ergebnis.txt");
  const std::string before = "vorher\r\n";
  Write(name, before);
  TextFileWriter file;
  file.Open(name, TextFileWriter::Mode::kAppend);
  int calls = 0;
  SetFileWriteFunction([&](int fd, const void* data, std::size_t count) -> ssize_t {
    if (++calls == 1) return ::write(fd, data, count / 2);
    const int foreign = ::open(name.c_str(), O_WRONLY | O_APPEND);
    EXPECT_EQ(::write(foreign, "fremd\r\n", 7), 7);
    ::close(foreign);
    errno = ENOSPC;
    return -1;
  });
  std::string error;
  try {
    file.WriteLines(kBlock);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  SetFileWriteFunction(nullptr);
  EXPECT_NE(error.find("unvollständigen Block"), std::string::npos) << error;
  EXPECT_EQ(Read(name), before + kBlockBytes.substr(0, kBlockBytes.size() / 2) + "fremd\r\n");
}

// ---- a signal to end while writing ------------------------------------------------------------

// Runs `work` in a child process that cleans up on termination signals; returns its wait status.
int InChildProcess(const std::function<void()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    CleanUpOnTerminationSignals();
    work();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// The signal arrives while a replacement's temporary file is complete, right after its rename,
// half way through a block, after a block: the process ends by that signal, no temporary file is
// left, the replaced file is old or new, the result file ends with whole blocks.
TEST(TerminationSignals, LeaveEveryFileOldOrNewAndNoTemporaryFile) {
  const struct {
    const char* moment;
    int signal;
    bool replacedAfter, blockAfter;
  } cases[] = {
      {"temporary file written", SIGTERM, false, false},
      {"after the rename", SIGINT, true, false},
      {"half a block", SIGTERM, true, false},
      {"after the block", SIGHUP, true, true},
  };
  for (const auto& c : cases) {
    const TemporaryDirectory dir;
    const std::string replaced = dir.File("bild.gif"), result = dir.File("ergebnis.txt");
    Write(replaced, "alt");
    Write(result, "vorher\r\n");
    const std::string moment = c.moment;
    const int signal = c.signal;
    const int status = InChildProcess([&] {
      if (moment == "temporary file written") {
        ReplacementFile file(replaced);
        file.Write("neu", 3);
        ::raise(signal);
      }
      ReplaceFileContents(replaced, "neu");
      if (moment == "after the rename") ::raise(signal);
      TextFileWriter writer;
      writer.Open(result, TextFileWriter::Mode::kAppend);
      if (moment == "half a block") {
        SetFileWriteFunction([&](int fd, const void* data, std::size_t count) -> ssize_t {
          const ssize_t n = ::write(fd, data, count / 2);
          ::raise(signal);
          return n;
        });
      }
      writer.WriteLines(kBlock);
      ::raise(signal);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << c.moment;
    EXPECT_EQ(WTERMSIG(status), c.signal) << c.moment;
    EXPECT_EQ(Read(replaced), c.replacedAfter ? "neu" : "alt") << c.moment;
    EXPECT_EQ(Read(result), c.blockAfter ? "vorher\r\n" + kBlockBytes : "vorher\r\n") << c.moment;
    std::vector<std::string> names = dir.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bild.gif", "ergebnis.txt"})) << c.moment;
  }
}

// ---- outputs checked before writing -----------------------------------------------------------

TEST(OutputProblems, AreFoundWithoutWritingAnything) {
  const TemporaryDirectory dir;
  Write(dir.File("da.txt"), "alt");
  std::filesystem::create_directory(dir.File("ordner"));
  std::filesystem::create_symlink("/dev/null", dir.File("nichts.txt"));
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  const std::string tooLong = dir.File(std::string(256, 'n'));
  const std::string kDevice = "ist ein Gerät, keine gewöhnliche Datei";
  const std::string kPipe = "ist eine Pipe (FIFO), keine gewöhnliche Datei";
  const std::string kTooLong = "kann nicht geschrieben werden (Dateiname zu lang)";
  const std::string noFolder = "Verzeichnis \"" + dir.File("fehlt") + "\" gibt es nicht";
  const struct {
    std::string name, appending, replacing;  // "" when it can be written
  } cases[] = {
      {dir.File("neu.txt"), "", ""},
      {dir.File("da.txt"), "", ""},
      {"/dev/null", kDevice, kDevice},
      {dir.File("nichts.txt"), kDevice, kDevice},
      {dir.File("ordner"), "ist ein Verzeichnis, keine Datei", "ist ein Verzeichnis, keine Datei"},
      {dir.File("pipe"), kPipe, kPipe},
      {dir.File("fehlt/x.txt"), noFolder, noFolder},
      {tooLong, kTooLong, kTooLong},
      {"", "kein Dateiname", "kein Dateiname"},
  };
  const std::vector<std::string> before = dir.Names();
  for (const auto& c : cases) {
    EXPECT_EQ(AppendingProblem(c.name), c.appending) << c.name;
    EXPECT_EQ(ReplacingProblem(c.name), c.replacing) << c.name;
  }
  EXPECT_EQ(dir.Names().size(), before.size());

  // A folder that may not be written, with a file in it that may: appending works, replacing
  // (temporary file and rename in the folder) does not. Root may write anywhere.
  if (::geteuid() == 0) return;
  std::filesystem::create_directory(dir.File("fest"));
  Write(dir.File("fest/da.txt"), "alt");
  ASSERT_EQ(::chmod(dir.File("fest").c_str(), 0555), 0);
  EXPECT_EQ(AppendingProblem(dir.File("fest/da.txt")), "");
  EXPECT_EQ(ReplacingProblem(dir.File("fest/da.txt")),
            "im Verzeichnis \"" + dir.File("fest") + "\" darf nicht geschrieben werden (Keine Berechtigung)");
  ::chmod(dir.File("fest").c_str(), 0755);
}

// The longest name the file system takes is replaced too: the temporary name is cut to fit.
TEST(ReplacedFiles, TheLongestNameIsReplacedThroughAShortenedTemporaryName) {
  const TemporaryDirectory dir;
  const std::string name = dir.File(std::string(255, 'n'));
  Write(name, "alt");
  ReplaceFileContents(name, "neu");
  EXPECT_EQ(Read(name), "neu");
  EXPECT_EQ(dir.Names().size(), 1u);
}

// ---- files replaced as a whole: the chi² log --------------------------------------------------

TEST(ReplacedFiles, AWriteFailingAtEveryByteLeavesTheOldLogAndNoTemporaryFile) {
  const TemporaryDirectory dir;
  const std::string name = dir.File("test.txt");
  const std::string before = "chi^2\r\n";
  const std::string after = before + "    12.345\r\n";
  for (std::size_t offset = 0; offset < after.size(); ++offset) {
    Write(name, before);
    {
      const FailingWrites failing(offset);
      try {
        AppendLinesByReplacing(name, {"    12.345"});
        ADD_FAILURE() << "no error at offset " << offset;
      } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
      }
    }
    EXPECT_EQ(Read(name), before) << "offset " << offset;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"test.txt"}) << "offset " << offset;
  }
  AppendLinesByReplacing(name, {"    12.345"});
  EXPECT_EQ(Read(name), after);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"test.txt"});
}

TEST(ReplacedFiles, AMissingLogIsCreatedAndKeepsTheUsualPermissions) {
  const TemporaryDirectory dir;
  const std::string name = dir.File("test.txt");
  ReplaceFileContents(name, "chi^2\r\n");
  EXPECT_EQ(Read(name), "chi^2\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(name.c_str(), &info), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST(ReplacedFiles, AReplacedFileKeepsItsPermissions) {
  const TemporaryDirectory dir;
  const std::string name = dir.File("test.txt");
  Write(name, "chi^2\r\n");
  ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
  AppendLinesByReplacing(name, {"1"});
  struct stat info {};
  ASSERT_EQ(::stat(name.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Read(name), "chi^2\r\n1\r\n");
}

TEST(ReplacedFiles, ALinkedLogIsReplacedWhereItLives) {
  const TemporaryDirectory dir;
  Write(dir.File("wirklich.txt"), "chi^2\r\n");
  std::filesystem::create_symlink(dir.File("wirklich.txt"), dir.File("test.txt"));
  AppendLinesByReplacing(dir.File("test.txt"), {"1"});
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("test.txt")));
  EXPECT_EQ(Read(dir.File("wirklich.txt")), "chi^2\r\n1\r\n");
}

TEST(ReplacedFiles, ASpecialFileIsNotReplaced) {
  const TemporaryDirectory dir;
  ASSERT_EQ(::mkfifo(dir.File("test.txt").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("ordner"));
  for (const std::string& name : {dir.File("test.txt"), dir.File("ordner")}) {
    try {
      ReplaceFileContents(name, "chi^2\r\n");
      ADD_FAILURE() << name;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("keine"), std::string::npos) << error.what();
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("test.txt")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("ordner")));
  EXPECT_EQ(dir.Names().size(), 2u);
}

TEST(ReplacedFiles, AFullDeviceKeepsTheOldLog) {
  FullDevice device;
  SKIP_UNLESS_MOUNTED(device);
  const std::string name = device.File("test.txt");
  Write(name, "chi^2\r\n");
  device.Fill();
  EXPECT_THROW(AppendLinesByReplacing(name, {std::string(8000, '1')}), std::runtime_error);
  EXPECT_EQ(Read(name), "chi^2\r\n");
  EXPECT_EQ(device.Names(), std::vector<std::string>{"test.txt"});
  device.Free();
  AppendLinesByReplacing(name, {"     1.000"});
  EXPECT_EQ(Read(name), "chi^2\r\n     1.000\r\n");
}

// A file read whole in many pieces keeps every byte: 1 MiB (the bound) of varied bytes, then the
// line; a byte more is refused, naming the file.
TEST(ReplacedFiles, AppendingReadsAFileUpToItsBoundWhole) {
  const TemporaryDirectory dir;
  const std::string name = dir.File("gross.txt");
  std::string bytes(1 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  Write(name, bytes);
  AppendLinesByReplacing(name, {"1"});
  EXPECT_EQ(Read(name), bytes + "1\r\n");
  const std::string tooLarge = dir.File("zu_gross.txt");
  Write(tooLarge, bytes + "x");
  try {
    AppendLinesByReplacing(tooLarge, {"1"});
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("zu_gross.txt\": ist zu groß, um daran anzufügen"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(Read(tooLarge), bytes + "x");
}

// ---- readers: regular files only, never blocking, bounded lines -------------------------------

TEST(TextFileReading, SpecialFilesAreRefusedAtOnceWithWhatTheyAre) {
  const TemporaryDirectory dir;
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("ordner"));
  const struct {
    std::string name, problem;
  } cases[] = {
      {dir.File("pipe"), "ist eine Pipe (FIFO), keine gewöhnliche Datei"},
      {dir.File("ordner"), "ist ein Verzeichnis, keine Datei"},
      {"/dev/zero", "ist ein Gerät, keine gewöhnliche Datei"},
      {dir.File("fehlt"), "nicht vorhanden"},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    try {
      ReadTextFileLines(c.name);
      ADD_FAILURE() << c.name;
    } catch (const TextFileError& error) {
      EXPECT_EQ(error.Problem(), c.problem);
      EXPECT_EQ(error.Line(), 0);
      EXPECT_EQ(std::string(error.what()), "Datei \"" + c.name + "\": " + c.problem);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
  }
}

TEST(TextFileReading, ALineBeyondTheBoundIsNamed) {
  const TemporaryDirectory dir;
  const std::string name = dir.File("lang.txt");
  const std::string longest(kMaxTextLineLength, 'a');
  // The longest line is read, with either line end, and as the last line.
  Write(name, "1\r\n" + longest + "\r\n" + longest + "\n" + longest);
  EXPECT_EQ(ReadTextFileLines(name), (std::vector<std::string>{"1", longest, longest, longest}));
  for (const std::string& content : {"1\n2\n" + longest + "b\r\n", "1\n2\n" + longest + "bc",
                                     "1\n2\n" + longest + "b\n"}) {
    Write(name, content);
    try {
      ReadTextFileLines(name);
      ADD_FAILURE();
    } catch (const TextFileError& error) {
      EXPECT_EQ(error.Line(), 3);
      EXPECT_EQ(error.Problem(), "Zeile ist länger als 4096 Zeichen");
    }
  }
}

TEST(TextFileReading, ACapOnTheLineCountKeepsHugeFilesOut) {
  const TemporaryDirectory dir;
  const std::string name = dir.File("viele.txt");
  Write(name, "a\nb\nc\n");
  EXPECT_EQ(ReadTextFileLines(name, 3).size(), 3u);
  try {
    ReadTextFileLines(name, 2);
    ADD_FAILURE();
  } catch (const TextFileError& error) {
    EXPECT_EQ(error.Line(), 3);
  }
}

TEST(TextFileReading, ASmallFileIsReadWholeWithinItsBoundAndNeverWaitedOn) {
  const TemporaryDirectory dir;
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  Write(dir.File("klein"), "12345");
  EXPECT_EQ(ReadSmallFile(dir.File("klein"), 5), std::optional<std::string>("12345"));
  EXPECT_EQ(ReadSmallFile(dir.File("fehlt"), 5), std::nullopt);
  const struct {
    std::string name, problem;
  } cases[] = {
      {dir.File("klein"), "ist größer als 4 Bytes"},
      {dir.File("pipe"), "ist eine Pipe (FIFO), keine gewöhnliche Datei"},
      {"/dev/zero", "ist ein Gerät, keine gewöhnliche Datei"},
  };
  for (const auto& c : cases) {
    try {
      ReadSmallFile(c.name, 4);
      ADD_FAILURE() << c.name;
    } catch (const TextFileError& error) {
      EXPECT_EQ(error.Problem(), c.problem);
    }
  }
}

// ---- fields in messages ------------------------------------------------------------------------

TEST(ShownName, WritesControlCharactersVisiblyAndKeepsEveryOtherByte) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"daten.csv", "daten.csv"},
      {"a\nb\r\tc\x1B\x7F.csv", "a\\x0Ab\\x0D\\x09c\\x1B\\x7F.csv"},
      {std::string("n\0ull", 5), "n\\x00ull"},
      {"M\xe4rz \xc3\xa4 \x81.csv", "M\xe4rz \xc3\xa4 \x81.csv"},
      {std::string(300, 'x'), std::string(300, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownName(c.name), c.shown);
  // Messages naming a file show it so.
  EXPECT_EQ(std::string(TextFileError("a\nb", 2, "kaputt").what()), "Datei \"a\\x0Ab\", Zeile 2: kaputt");
}

TEST(QuotedForMessage, ShowsControlCharactersAndCutsLongFields) {
  const struct {
    std::string field, quoted;
  } cases[] = {
      {"12,5", "\"12,5\""},
      {std::string("1\0002", 3), "\"1\\x002\""},
      {"a\tb\r\x1B\x7F", "\"a\\x09b\\x0D\\x1B\\x7F\""},
      {"\xB1\x80", "\"±€\""},
      {"\x81", "\"\\x81\""},
      {std::string(60, 'x'), "\"" + std::string(60, 'x') + "\""},
      {std::string(61, 'x'), "\"" + std::string(60, 'x') + "…\""},
      {std::string(100000, '\0'), [] {
         std::string s = "\"";
         for (int i = 0; i < 60; ++i) s += "\\x00";
         return s + "…\"";
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedForMessage(c.field), c.quoted);
}

}  // namespace
