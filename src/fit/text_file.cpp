// Reading and writing Windows-1252 text files with CR LF line ends, without ever blocking on a
// special file and without ever leaving a partly written block or file behind.
#include "text_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "system_error_text.h"
#include "windows1252.h"

namespace {

FileWriteFunction& WriteFunction() {
  static FileWriteFunction write = [](int fd, const void* data, std::size_t count) {
    return ::write(fd, data, count);
  };
  return write;
}

std::string WithReason(const std::string& what, int error) {
  return error != 0 ? what + " (" + SystemErrorText(error) + ")" : what;
}

[[noreturn]] void ThrowFileError(const std::string& fileName, const std::string& what, int error) {
  throw std::runtime_error("Datei \"" + fileName + "\": " + WithReason(what, error));
}

// What a file that is not a regular file is, for the message that refuses it.
std::string NotRegularProblem(mode_t mode) {
  if (S_ISDIR(mode)) return "ist ein Verzeichnis, keine Datei";
  if (S_ISFIFO(mode)) return "ist eine Pipe (FIFO), keine gewöhnliche Datei";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "ist ein Gerät, keine gewöhnliche Datei";
  if (S_ISSOCK(mode)) return "ist ein Socket, keine gewöhnliche Datei";
  return "ist keine gewöhnliche Datei";
}

// Writes all bytes through the write function. Returns 0, or the errno of the failure (ENOSPC
// for a write that makes no progress without an error of its own).
int WriteAll(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = WriteFunction()(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno != 0 ? errno : EIO;
    }
    if (n == 0) return ENOSPC;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return 0;
}

[[noreturn]] void ThrowLineTooLong(const std::string& fileName, int number) {
  throw TextFileError(fileName, number,
                      "Zeile ist länger als " + std::to_string(kMaxTextLineLength) + " Zeichen");
}

std::string LinesAsBytes(const std::vector<std::string>& utf8Lines) {
  std::string bytes;
  for (const std::string& line : utf8Lines) bytes += Utf8ToWindows1252(line) + "\r\n";
  return bytes;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

TextFileError::TextFileError(const std::string& fileName, int line, const std::string& problem)
    : std::runtime_error("Datei \"" + fileName + "\"" +
                         (line > 0 ? ", Zeile " + std::to_string(line) : std::string()) + ": " +
                         problem),
      fileName_(fileName),
      line_(line),
      problem_(problem) {}

void SetFileWriteFunction(FileWriteFunction write) {
  if (write) {
    WriteFunction() = std::move(write);
  } else {
    WriteFunction() = [](int fd, const void* data, std::size_t count) {
      return ::write(fd, data, count);
    };
  }
}

int OpenRegularFileForReading(const std::string& fileName) {
  if (fileName.empty()) throw TextFileError(fileName, 0, "kein Dateiname");
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    if (errno == ENOENT) throw TextFileError(fileName, 0, "nicht vorhanden");
    throw TextFileError(fileName, 0, WithReason("kann nicht gelesen werden", errno));
  }
  if (!S_ISREG(info.st_mode)) throw TextFileError(fileName, 0, NotRegularProblem(info.st_mode));
  // O_NONBLOCK: should the name have been swapped for a FIFO since the check, opening it still
  // returns at once, and the check below refuses it.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw TextFileError(fileName, 0, WithReason("kann nicht gelesen werden", errno));
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw TextFileError(fileName, 0, NotRegularProblem(info.st_mode));
  }
  return fd;
}

void ForEachTextFileLine(const std::string& fileName,
                         const std::function<void(std::string& line, int number)>& line) {
  const int fd = OpenRegularFileForReading(fileName);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  std::string current;
  current.reserve(256);
  int number = 0;
  bool ended = false;  // Ctrl+Z met: the rest of the file is ignored
  char buffer[16384];
  while (!ended) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw TextFileError(fileName, number + 1, WithReason("Lesefehler", errno));
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\x1A') {
        ended = true;
        break;
      }
      if (c == '\n') {
        if (!current.empty() && current.back() == '\r') current.pop_back();
        if (current.size() > kMaxTextLineLength) ThrowLineTooLong(fileName, number + 1);
        if (number == INT_MAX) throw TextFileError(fileName, 0, "hat zu viele Zeilen");
        line(current, ++number);
        current.clear();
        continue;
      }
      current += c;
      // One more than the bound: room for the CR of a CR LF line end.
      if (current.size() > kMaxTextLineLength + 1) ThrowLineTooLong(fileName, number + 1);
    }
  }
  if (current.size() > kMaxTextLineLength) ThrowLineTooLong(fileName, number + 1);
  if (!current.empty()) {
    if (number == INT_MAX) throw TextFileError(fileName, 0, "hat zu viele Zeilen");
    line(current, ++number);
  }
}

std::vector<std::string> ReadTextFileLines(const std::string& fileName, int maxLines) {
  std::vector<std::string> lines;
  ForEachTextFileLine(fileName, [&](std::string& text, int number) {
    if (number > maxLines)
      throw TextFileError(fileName, number, "mehr als " + std::to_string(maxLines) + " Zeilen");
    lines.push_back(std::move(text));
  });
  return lines;
}

TextFileWriter::TextFileWriter(TextFileWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), fileName_(std::move(other.fileName_)) {}

TextFileWriter& TextFileWriter::operator=(TextFileWriter&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    fileName_ = std::move(other.fileName_);
  }
  return *this;
}

TextFileWriter::~TextFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void TextFileWriter::Open(const std::string& fileName, Mode mode) {
  if (fd_ >= 0) Close();
  fileName_ = fileName;
  struct stat existing {};
  if (::stat(fileName.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    Fail(NotRegularProblem(existing.st_mode), 0);
  // O_NONBLOCK keeps a FIFO without reader from holding the program; anything but a regular file
  // is refused before a byte is written (and before O_TRUNC could touch it: that is applied below).
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) Fail("kann nicht geschrieben werden", errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = errno;
    ::close(fd);
    if (S_ISREG(info.st_mode)) Fail("kann nicht geschrieben werden", error);
    Fail(NotRegularProblem(info.st_mode), 0);
  }
  if (mode == Mode::kCreate && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    Fail("kann nicht geschrieben werden", error);
  }
  fd_ = fd;
}

void TextFileWriter::WriteLine(const std::string& utf8Line) { WriteLines({utf8Line}); }

void TextFileWriter::WriteLines(const std::vector<std::string>& utf8Lines) {
  if (fd_ < 0) Fail("ist nicht geöffnet", 0);
  const std::string bytes = LinesAsBytes(utf8Lines);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) Fail("Schreibfehler", errno);
  const off_t before = info.st_size;
  const int error = WriteAll(fd_, bytes.data(), bytes.size());
  if (error == 0) return;
  // The block did not reach the file whole: what did reach it is cut off again, so the file ends
  // with the last complete block.
  if (::ftruncate(fd_, before) != 0)
    Fail("Schreibfehler, die Datei endet mit einem unvollständigen Block", error);
  Fail("Schreibfehler, der Block wurde nicht geschrieben", error);
}

void TextFileWriter::Close() {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) Fail("Fehler beim Schließen", errno);
}

void TextFileWriter::Fail(const std::string& what, int error) const {
  ThrowFileError(fileName_, what, error);
}

ReplacementFile::ReplacementFile(const std::string& fileName) : fileName_(fileName), targetName_(fileName) {
  if (fileName.empty()) Fail("kein Dateiname", 0);
  struct stat info {};
  if (::lstat(fileName.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // A link keeps pointing at the file it names: that file is the one replaced.
    char* resolved = ::realpath(fileName.c_str(), nullptr);
    if (resolved != nullptr) {
      targetName_ = resolved;
      std::free(resolved);
    }
  }
  const bool exists = ::stat(targetName_.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) Fail(NotRegularProblem(info.st_mode), 0);
  // A file the user has write-protected stays protected, as it would against writing in place.
  if (exists && ::access(targetName_.c_str(), W_OK) != 0) Fail("kann nicht geschrieben werden", errno);
  const std::string directory = DirectoryOf(targetName_);
  const std::string base = targetName_.substr(directory.size());
  // A name of our own beside the target; created exclusively, so nothing existing is reused.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName_ = directory + "." + base + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    fd_ = ::open(temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temporaryName_.clear();
    Fail("kann nicht geschrieben werden", errno);
  }
  // The replacement keeps the permissions of the file it replaces.
  if (exists && ::fchmod(fd_, info.st_mode & 07777) != 0) Fail("kann nicht geschrieben werden", errno);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
}

void ReplacementFile::Write(const void* data, std::size_t count) {
  if (fd_ < 0) Fail("ist nicht geöffnet", 0);
  const int error = WriteAll(fd_, static_cast<const char*>(data), count);
  if (error != 0) Fail("Schreibfehler, die Datei bleibt wie sie war", error);
}

void ReplacementFile::Commit() {
  if (fd_ < 0) Fail("ist nicht geöffnet", 0);
  // On disk before the rename: after a crash the name holds the old or the new bytes, not nothing.
  if (::fsync(fd_) != 0) Fail("Schreibfehler, die Datei bleibt wie sie war", errno);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) Fail("Schreibfehler, die Datei bleibt wie sie war", errno);
  if (::rename(temporaryName_.c_str(), targetName_.c_str()) != 0)
    Fail("kann nicht ersetzt werden, die Datei bleibt wie sie war", errno);
  temporaryName_.clear();
}

void ReplacementFile::Fail(const std::string& what, int error) {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporaryName_.empty()) {
    ::unlink(temporaryName_.c_str());
    temporaryName_.clear();
  }
  ThrowFileError(fileName_, what, error);
}

void ReplaceFileContents(const std::string& fileName, const std::string& bytes) {
  ReplacementFile file(fileName);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

void AppendLinesByReplacing(const std::string& fileName, const std::vector<std::string>& utf8Lines) {
  constexpr off_t kMaxSize = 1 << 20;
  std::string bytes;
  struct stat info {};
  if (::stat(fileName.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) ThrowFileError(fileName, NotRegularProblem(info.st_mode), 0);
    if (info.st_size > kMaxSize) ThrowFileError(fileName, "ist zu groß, um daran anzufügen", 0);
    const int fd = OpenRegularFileForReading(fileName);
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int error = errno;
        ::close(fd);
        ThrowFileError(fileName, "Lesefehler", error);
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
      if (bytes.size() > static_cast<std::size_t>(kMaxSize)) {
        ::close(fd);
        ThrowFileError(fileName, "ist zu groß, um daran anzufügen", 0);
      }
    }
    ::close(fd);
  }
  ReplaceFileContents(fileName, bytes + LinesAsBytes(utf8Lines));
}

std::string QuotedForMessage(const std::string& windows1252Bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = "\"";
  std::size_t characters = 0;
  for (unsigned char b : windows1252Bytes) {
    if (characters == kMaxQuotedCharacters) {
      text += "…";
      break;
    }
    ++characters;
    // C0 controls, DEL, and the bytes the code page leaves undefined (taken as C1 controls).
    const bool control = b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F ||
                         b == 0x90 || b == 0x9D;
    if (control) {
      text += "\\x";
      text += kHex[b >> 4];
      text += kHex[b & 0x0F];
    } else {
      text += Windows1252ToUtf8(std::string(1, static_cast<char>(b)));
    }
  }
  return text + "\"";
}
