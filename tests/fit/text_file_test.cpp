// Text files: reading lines with CR LF, lone LF and Ctrl+Z; writing UTF-8 lines as Windows-1252
// with CR LF, creating and appending; and the errors that name the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "temporary_directory.h"
#include "text_file.h"

namespace {

using Lines = std::vector<std::string>;

class TextFileTest : public testing::Test {
 protected:
  std::string File(const std::string& name) const { return directory_.File(name); }
  static void Write(const std::string& fileName, const std::string& bytes) {
    std::ofstream(fileName, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The message of the std::runtime_error that `action` throws, or "" when it throws none.
  template <typename Action>
  static std::string ErrorOf(Action action) {
    try {
      action();
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "";
  }

  const TemporaryDirectory directory_;
};

TEST_F(TextFileTest, ReadsLinesWithoutTheirEnds) {
  const struct {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF", "eins\r\nzwei\r\n", {"eins", "zwei"}},
      {"lone LF", "eins\nzwei\n", {"eins", "zwei"}},
      {"last line without an end", "eins\r\nzwei", {"eins", "zwei"}},
      {"empty lines stay", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"a CR inside a line stays", "a\rb\r\n", {"a\rb"}},
      {"Ctrl+Z ends the file", "eins\r\nzwei\x1A" "drei\r\n", {"eins", "zwei"}},
      {"bytes as they are", "Gr\xF6\xDF" "e \xB1\r\n", {"Gr\xF6\xDF" "e \xB1"}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(File("lines.txt"), c.bytes);
    EXPECT_EQ(ReadTextFileLines(File("lines.txt")), c.lines);
  }
}

TEST_F(TextFileTest, WritesWindows1252WithCrLfAndAppends) {
  const std::string name = File("ergebnis.txt");
  Write(name, "alt\r\n");
  TextFileWriter writer;
  writer.Open(name, TextFileWriter::Mode::kAppend);
  EXPECT_TRUE(writer.IsOpen());
  EXPECT_EQ(writer.FileName(), name);
  writer.WriteLine("chi²(reduziert) = 5.50");
  writer.WriteLine("");
  writer.WriteLine("α");
  // Every line is in the file at once, before the close.
  EXPECT_EQ(Read(name), "alt\r\nchi\xB2(reduziert) = 5.50\r\n\r\n?\r\n");
  writer.Close();
  EXPECT_FALSE(writer.IsOpen());
  writer.Close();  // closing twice does nothing

  writer.Open(name, TextFileWriter::Mode::kCreate);
  writer.WriteLine("Größe");
  writer.Close();
  EXPECT_EQ(Read(name), "Gr\xF6\xDF" "e\r\n");

  // A moved writer keeps writing to the same file; the one it came from is closed.
  TextFileWriter first;
  first.Open(name, TextFileWriter::Mode::kAppend);
  TextFileWriter second = std::move(first);
  EXPECT_FALSE(first.IsOpen());
  second.WriteLine("weiter");
  second.Close();
  EXPECT_EQ(Read(name), "Gr\xF6\xDF" "e\r\nweiter\r\n");
}

TEST_F(TextFileTest, ErrorsNameTheFile) {
  const std::string missing = File("fehlt.txt");
  std::string message = ErrorOf([&] { ReadTextFileLines(missing); });
  EXPECT_NE(message.find(missing), std::string::npos) << message;
  EXPECT_NE(message.find("nicht vorhanden"), std::string::npos) << message;

  const std::string noDirectory = File("kein/ordner.txt");
  TextFileWriter writer;
  message = ErrorOf([&] { writer.Open(noDirectory, TextFileWriter::Mode::kCreate); });
  EXPECT_NE(message.find(noDirectory), std::string::npos) << message;
  EXPECT_NE(message.find("kann nicht geschrieben werden"), std::string::npos) << message;
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(noDirectory));

  // Writing after the file was closed is an error, not a line lost without a word.
  const std::string closed = File("zu.txt");
  writer.Open(closed, TextFileWriter::Mode::kCreate);
  writer.Close();
  message = ErrorOf([&] { writer.WriteLine("x"); });
  EXPECT_NE(message.find(closed), std::string::npos) << message;
  EXPECT_NE(message.find("nicht ge\xC3\xB6" "ffnet"), std::string::npos) << message;
  EXPECT_EQ(Read(closed), "");
}

// The result file is only ever a regular file: a device is refused by name before anything is
// written (write errors on a full disk: see the fault tests).
TEST_F(TextFileTest, ADeviceIsRefusedAsResultFile) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TextFileWriter writer;
  const std::string message = ErrorOf([&] { writer.Open("/dev/full", TextFileWriter::Mode::kAppend); });
  EXPECT_EQ(message, "Datei \"/dev/full\": ist ein Gerät, keine gewöhnliche Datei");
  EXPECT_FALSE(writer.IsOpen());
}

}  // namespace
