// Reading and writing Windows-1252 text files with CR LF line ends, without ever blocking on a
// special file and without ever leaving a partly written block or file behind.
#include "text_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "process_guard.h"
#include "program_language.h"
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
  throw std::runtime_error(InLanguage("Datei \"{file}\": {problem}", "File \"{file}\": {problem}",
                                      {{"file", ShownName(fileName)}, {"problem", WithReason(what, error)}}));
}

// What a file that is not a regular file is, for the message that refuses it.
std::string NotRegularProblem(mode_t mode) {
  if (S_ISDIR(mode)) return InLanguage("ist ein Verzeichnis, keine Datei", "is a directory, not a file");
  if (S_ISFIFO(mode)) return InLanguage("ist eine Pipe (FIFO), keine gewöhnliche Datei", "is a pipe (FIFO), not a regular file");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return InLanguage("ist ein Gerät, keine gewöhnliche Datei", "is a device, not a regular file");
  if (S_ISSOCK(mode)) return InLanguage("ist ein Socket, keine gewöhnliche Datei", "is a socket, not a regular file");
  return InLanguage("ist keine gewöhnliche Datei", "is not a regular file");
}

// Writes all bytes through the write function; `written` counts those that reached the file.
// Returns 0, or the errno of the failure (ENOSPC for a write that makes no progress without an
// error of its own). With a block slot, the termination handler is kept told of the progress.
int WriteAll(int fd, const char* data, std::size_t count, std::size_t& written, int blockSlot = -1) {
  written = 0;
  while (count > 0) {
    AppendedBlockProgress(blockSlot, static_cast<off_t>(written), static_cast<off_t>(count));
    const ssize_t n = WriteFunction()(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno != 0 ? errno : EIO;
    }
    if (n == 0) return ENOSPC;
    data += n;
    written += static_cast<std::size_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The whole file of an open descriptor, read to its end and closed: 0 with the bytes, the errno of
// a read that failed, or -1 when the file holds more than maxBytes.
int ReadWholeFile(int fd, std::size_t maxBytes, std::string& bytes) {
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) return -1;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

[[noreturn]] void ThrowLineTooLong(const std::string& fileName, int number) {
  throw TextFileError(fileName, number,
                      InLanguage("Zeile ist länger als {most} Zeichen", "line is longer than {most} characters",
                                 {{"most", std::to_string(kMaxTextLineLength)}}));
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

// The folder of a path as it is named in messages and checked: "." for none, "/" kept.
std::string FolderOf(const std::string& path) {
  std::string folder = DirectoryOf(path);
  if (folder.empty()) return ".";
  if (folder.size() > 1) folder.pop_back();
  return folder;
}

// The longest file name the folder's file system takes.
std::size_t NameMaxIn(const std::string& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// The file a replacement replaces: a symbolic link keeps pointing at the file it names, so that
// file is the one replaced (a dangling link is replaced itself).
std::string ReplacedTarget(const std::string& fileName) {
  struct stat info {};
  if (::lstat(fileName.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return fileName;
  char* resolved = ::realpath(fileName.c_str(), nullptr);
  if (resolved == nullptr) return fileName;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

// A temporary name of our own beside the target: "." + name + ".tmpPID-N". A name too long to
// take that suffix is cut for the temporary name (the process id and counter keep it unique),
// so every name the file system takes can be replaced.
std::string TemporaryNameBeside(const std::string& target, unsigned counter) {
  const std::string directory = DirectoryOf(target);
  std::string base = target.substr(directory.size());
  const std::string suffix = ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter);
  const std::size_t nameMax = NameMaxIn(FolderOf(target));
  if (nameMax > suffix.size() + 1 && base.size() > nameMax - suffix.size() - 1)
    base.resize(nameMax - suffix.size() - 1);
  return directory + "." + base + suffix;
}

// Why no file can be created in the folder of path, or "".
std::string FolderProblem(const std::string& path) {
  const std::string folder = FolderOf(path);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return InLanguage("Verzeichnis \"{folder}\" gibt es nicht", "folder \"{folder}\" does not exist",
                      {{"folder", ShownName(folder)}});
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return WithReason(InLanguage("im Verzeichnis \"{folder}\" darf nicht geschrieben werden",
                                 "folder \"{folder}\" must not be written to (no permission)", {{"folder", ShownName(folder)}}),
                      errno);
  return "";
}

}  // namespace

TextFileError::TextFileError(const std::string& fileName, int line, const std::string& problem)
    : std::runtime_error(line > 0 ? InLanguage("Datei \"{file}\", Zeile {line}: {problem}", "File \"{file}\", line {line}: {problem}",
                                               {{"file", ShownName(fileName)}, {"line", std::to_string(line)}, {"problem", problem}})
                                  : InLanguage("Datei \"{file}\": {problem}", "File \"{file}\": {problem}",
                                               {{"file", ShownName(fileName)}, {"problem", problem}})),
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
  if (fileName.empty()) throw TextFileError(fileName, 0, InLanguage("kein Dateiname", "no file name"));
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    if (errno == ENOENT) throw TextFileError(fileName, 0, InLanguage("nicht vorhanden", "does not exist"));
    throw TextFileError(fileName, 0, WithReason(InLanguage("kann nicht gelesen werden", "cannot be read"), errno));
  }
  if (!S_ISREG(info.st_mode)) throw TextFileError(fileName, 0, NotRegularProblem(info.st_mode));
  // O_NONBLOCK: should the name have been swapped for a FIFO since the check, opening it still
  // returns at once, and the check below refuses it.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw TextFileError(fileName, 0, WithReason(InLanguage("kann nicht gelesen werden", "cannot be read"), errno));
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
        if (number == INT_MAX) throw TextFileError(fileName, 0, InLanguage("hat zu viele Zeilen", "has too many lines"));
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
    if (number == INT_MAX) throw TextFileError(fileName, 0, InLanguage("hat zu viele Zeilen", "has too many lines"));
    line(current, ++number);
  }
}

std::vector<std::string> ReadTextFileLines(const std::string& fileName, int maxLines) {
  std::vector<std::string> lines;
  ForEachTextFileLine(fileName, [&](std::string& text, int number) {
    if (number > maxLines)
      throw TextFileError(fileName, number, InLanguage("mehr als {most} Zeilen", "more than {most} lines",
                                                       {{"most", std::to_string(maxLines)}}));
    lines.push_back(std::move(text));
  });
  return lines;
}

TextFileWriter::TextFileWriter(TextFileWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      fileName_(std::move(other.fileName_)),
      openedSize_(other.openedSize_),
      writtenSize_(other.writtenSize_) {}

TextFileWriter& TextFileWriter::operator=(TextFileWriter&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    fileName_ = std::move(other.fileName_);
    openedSize_ = other.openedSize_;
    writtenSize_ = other.writtenSize_;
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
  if (fd < 0) Fail(InLanguage("kann nicht geschrieben werden", "cannot be written"), errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = errno;
    ::close(fd);
    if (S_ISREG(info.st_mode)) Fail(InLanguage("kann nicht geschrieben werden", "cannot be written"), error);
    Fail(NotRegularProblem(info.st_mode), 0);
  }
  // Another writer of this program holding the file waits here until it has closed it. A file
  // system without locks (flock fails with ENOLCK or EOPNOTSUPP, say) is written without them.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  if (mode == Mode::kCreate && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    Fail(InLanguage("kann nicht geschrieben werden", "cannot be written"), error);
  }
  fd_ = fd;
  openedSize_ = writtenSize_ = ::fstat(fd, &info) == 0 ? info.st_size : -1;
}

bool TextFileWriter::CutBackToOpened() {
  if (fd_ < 0 || openedSize_ < 0) return false;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return false;
  if (info.st_size == openedSize_) return true;
  return info.st_size == writtenSize_ && ::ftruncate(fd_, openedSize_) == 0;
}

void TextFileWriter::WriteLine(const std::string& utf8Line) { WriteLines({utf8Line}); }

void TextFileWriter::WriteLines(const std::vector<std::string>& utf8Lines) {
  if (fd_ < 0) Fail(InLanguage("ist nicht geöffnet", "is not open"), 0);
  const std::string bytes = LinesAsBytes(utf8Lines);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) Fail("Schreibfehler", errno);
  const off_t before = info.st_size;
  const int slot = RegisterAppendedBlock(fd_, before);
  std::size_t written = 0;
  const int error = WriteAll(fd_, bytes.data(), bytes.size(), written, slot);
  if (error == 0) {
    ForgetAppendedBlock(slot);
    if (writtenSize_ == before) writtenSize_ = before + static_cast<off_t>(written);
    return;
  }
  // The block did not reach the file whole: what did reach it is cut off again, so the file ends
  // with the last complete block. Only while the file ends with exactly this block's bytes,
  // though: bytes another writer added (one that ignores the lock, or on a file system without
  // locks) are never cut off with them.
  const bool onlyOurs = ::fstat(fd_, &info) == 0 && info.st_size == before + static_cast<off_t>(written);
  const bool cut = onlyOurs && (written == 0 || ::ftruncate(fd_, before) == 0);
  ForgetAppendedBlock(slot);
  if (!cut) Fail(InLanguage("Schreibfehler, die Datei endet mit einem unvollständigen Block", "write error, the file ends in an incomplete block"), error);
  Fail(InLanguage("Schreibfehler, der Block wurde nicht geschrieben", "write error, the block was not written"), error);
}

void TextFileWriter::Close() {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) Fail(InLanguage("Fehler beim Schließen", "error on closing"), errno);
}

void TextFileWriter::Fail(const std::string& what, int error) const {
  ThrowFileError(fileName_, what, error);
}

ReplacementFile::ReplacementFile(const std::string& fileName) : fileName_(fileName), targetName_(fileName) {
  if (fileName.empty()) Fail(InLanguage("kein Dateiname", "no file name"), 0);
  targetName_ = ReplacedTarget(fileName);
  struct stat info {};
  const bool exists = ::stat(targetName_.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) Fail(NotRegularProblem(info.st_mode), 0);
  // A file the user has write-protected stays protected, as it would against writing in place.
  if (exists && ::access(targetName_.c_str(), W_OK) != 0) Fail(InLanguage("kann nicht geschrieben werden", "cannot be written"), errno);
  // A name of our own beside the target; created exclusively, so nothing existing is reused. It is
  // registered for the termination handler before the file can exist.
  static std::atomic<unsigned> counter{0};
  int error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName_ = TemporaryNameBeside(targetName_, ++counter);
    slot_ = RegisterTemporaryFile(temporaryName_);
    fd_ = ::open(temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ >= 0) break;
    error = errno;
    ForgetTemporaryFile(std::exchange(slot_, -1));
    if (error != EEXIST) break;
  }
  if (fd_ < 0) {
    temporaryName_.clear();
    Fail(InLanguage("kann nicht geschrieben werden", "cannot be written"), error);
  }
  // The replacement keeps the permissions of the file it replaces.
  if (exists && ::fchmod(fd_, info.st_mode & 07777) != 0) Fail(InLanguage("kann nicht geschrieben werden", "cannot be written"), errno);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
  ForgetTemporaryFile(slot_);
}

void ReplacementFile::Write(const void* data, std::size_t count) {
  if (fd_ < 0) Fail(InLanguage("ist nicht geöffnet", "is not open"), 0);
  std::size_t written = 0;
  const int error = WriteAll(fd_, static_cast<const char*>(data), count, written);
  if (error != 0) Fail(InLanguage("Schreibfehler, die Datei bleibt wie sie war", "write error, the file stays as it was"), error);
}

void ReplacementFile::Commit() {
  if (fd_ < 0) Fail(InLanguage("ist nicht geöffnet", "is not open"), 0);
  // On disk before the rename: after a crash the name holds the old or the new bytes, not nothing.
  if (::fsync(fd_) != 0) Fail(InLanguage("Schreibfehler, die Datei bleibt wie sie war", "write error, the file stays as it was"), errno);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) Fail(InLanguage("Schreibfehler, die Datei bleibt wie sie war", "write error, the file stays as it was"), errno);
  if (::rename(temporaryName_.c_str(), targetName_.c_str()) != 0)
    Fail(InLanguage("kann nicht ersetzt werden, die Datei bleibt wie sie war", "cannot be replaced, the file stays as it was"), errno);
  temporaryName_.clear();
  ForgetTemporaryFile(std::exchange(slot_, -1));
}

void ReplacementFile::Fail(const std::string& what, int error) {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporaryName_.empty()) {
    ::unlink(temporaryName_.c_str());
    temporaryName_.clear();
  }
  ForgetTemporaryFile(std::exchange(slot_, -1));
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
    if (info.st_size > kMaxSize) ThrowFileError(fileName, InLanguage("ist zu groß, um daran anzufügen", "is too large to append to"), 0);
    const int problem = ReadWholeFile(OpenRegularFileForReading(fileName), kMaxSize, bytes);
    if (problem < 0) ThrowFileError(fileName, InLanguage("ist zu groß, um daran anzufügen", "is too large to append to"), 0);
    if (problem > 0) ThrowFileError(fileName, "Lesefehler", problem);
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

std::string ShownName(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(bytes.size());
  for (const char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      shown += "\\x";
      shown += kHex[b >> 4];
      shown += kHex[b & 0x0F];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string Quoted(const std::string& text) { return "\"" + ShownName(text) + "\""; }

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string AppendingProblem(const std::string& fileName) {
  if (fileName.empty()) return InLanguage("kein Dateiname", "no file name");
  struct stat info {};
  if (::stat(fileName.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return NotRegularProblem(info.st_mode);
    if (::access(fileName.c_str(), W_OK) != 0) return WithReason(InLanguage("darf nicht geschrieben werden", "must not be written (no permission)"), errno);
    return "";
  }
  if (errno != ENOENT) return WithReason(InLanguage("kann nicht geschrieben werden", "cannot be written"), errno);
  return FolderProblem(fileName);
}

std::string ReplacingProblem(const std::string& fileName) {
  if (fileName.empty()) return InLanguage("kein Dateiname", "no file name");
  const std::string target = ReplacedTarget(fileName);
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return NotRegularProblem(info.st_mode);
    if (::access(target.c_str(), W_OK) != 0) return WithReason(InLanguage("darf nicht geschrieben werden", "must not be written (no permission)"), errno);
  } else if (errno != ENOENT) {
    return WithReason(InLanguage("kann nicht geschrieben werden", "cannot be written"), errno);
  }
  // The temporary file is created beside the target and renamed over it: both need the folder.
  const std::string folderProblem = FolderProblem(target);
  if (!folderProblem.empty()) return folderProblem;
  if (TemporaryNameBeside(target, UINT_MAX).size() >= PATH_MAX)
    return WithReason(InLanguage("kann nicht geschrieben werden", "cannot be written"), ENAMETOOLONG);
  return "";
}

std::optional<std::string> ReadSmallFile(const std::string& fileName, std::size_t maxBytes) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
  std::string bytes;
  const int problem = ReadWholeFile(OpenRegularFileForReading(fileName), maxBytes, bytes);
  if (problem < 0)
    throw TextFileError(fileName, 0, InLanguage("ist größer als {most} Bytes", "is larger than {most} bytes",
                                                {{"most", std::to_string(maxBytes)}}));
  if (problem > 0) throw TextFileError(fileName, 0, WithReason("Lesefehler", problem));
  return bytes;
}
