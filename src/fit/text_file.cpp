// Reading and writing Windows-1252 text files with CR LF line ends.
#include "text_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "windows1252.h"

namespace {

[[noreturn]] void ThrowFileError(const std::string& fileName, const char* what, int error) {
  throw std::runtime_error("Datei \"" + fileName + "\": " + what +
                           (error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string()));
}

}  // namespace

std::vector<std::string> ReadTextFileLines(const std::string& fileName) {
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (file == nullptr) ThrowFileError(fileName, "kann nicht gelesen werden", errno);
  std::string content;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) ThrowFileError(fileName, "Lesefehler", error);

  // Ctrl+Z ends the file like its physical end.
  const std::size_t eofMark = content.find('\x1A');
  if (eofMark != std::string::npos) content.erase(eofMark);

  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    const bool lastLine = end == std::string::npos;
    if (lastLine) end = content.size();
    std::size_t lineEnd = end;
    if (!lastLine && lineEnd > start && content[lineEnd - 1] == '\r') --lineEnd;
    lines.push_back(content.substr(start, lineEnd - start));
    start = end + 1;
  }
  return lines;
}

TextFileWriter::TextFileWriter(TextFileWriter&& other) noexcept
    : file_(other.file_), fileName_(std::move(other.fileName_)) {
  other.file_ = nullptr;
}

TextFileWriter& TextFileWriter::operator=(TextFileWriter&& other) noexcept {
  if (this != &other) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = other.file_;
    fileName_ = std::move(other.fileName_);
    other.file_ = nullptr;
  }
  return *this;
}

TextFileWriter::~TextFileWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void TextFileWriter::Open(const std::string& fileName, Mode mode) {
  if (file_ != nullptr) Close();
  fileName_ = fileName;
  file_ = std::fopen(fileName.c_str(), mode == Mode::kAppend ? "ab" : "wb");
  if (file_ == nullptr) Fail("kann nicht geschrieben werden");
}

void TextFileWriter::WriteLine(const std::string& utf8Line) {
  if (file_ == nullptr) Fail("ist nicht geöffnet");
  const std::string bytes = Utf8ToWindows1252(utf8Line) + "\r\n";
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0)
    Fail("Schreibfehler");
}

void TextFileWriter::Close() {
  if (file_ == nullptr) return;
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) Fail("Fehler beim Schließen");
}

void TextFileWriter::Fail(const char* what) const { ThrowFileError(fileName_, what, errno); }
