// Text files as the program's users keep them: Windows-1252 bytes, lines ended by CR LF (a lone LF
// also ends a line when reading), Ctrl+Z ending the file. I/O errors throw std::runtime_error
// naming the file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// All lines of a text file, without their line ends, as raw Windows-1252 bytes. A last line without
// a line end is a line; a file ending in a line end has no empty line after it.
std::vector<std::string> ReadTextFileLines(const std::string& fileName);

// A text file being written: UTF-8 lines are stored as Windows-1252 with CR LF. Every line is
// flushed at once, so nothing written is lost when the program ends abruptly.
class TextFileWriter {
 public:
  enum class Mode { kCreate, kAppend };
  TextFileWriter() = default;
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  TextFileWriter(TextFileWriter&& other) noexcept;
  TextFileWriter& operator=(TextFileWriter&& other) noexcept;
  ~TextFileWriter();

  void Open(const std::string& fileName, Mode mode);
  bool IsOpen() const { return file_ != nullptr; }
  void WriteLine(const std::string& utf8Line);
  void Close();
  const std::string& FileName() const { return fileName_; }

 private:
  [[noreturn]] void Fail(const char* what) const;
  std::FILE* file_ = nullptr;
  std::string fileName_;
};
