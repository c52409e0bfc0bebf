// Text files under failing disks and hostile inputs: a block of the result file reaches it whole
// or not at all, a replaced file (the chi² log) keeps its old bytes and leaves nothing behind,
// special files are refused without blocking, lines are bounded, messages quote fields visibly.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fault_injection.h"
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

// ---- fields in messages ------------------------------------------------------------------------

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
