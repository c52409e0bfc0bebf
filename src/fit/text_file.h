// Text files as the program's users keep them: Windows-1252 bytes, lines ended by CR LF (a lone LF
// also ends a line when reading), Ctrl+Z ending the file. I/O errors throw std::runtime_error
// naming the file.
//
// Files are handled so that nothing can hang and nothing the user keeps is damaged:
// - only regular files are read; a FIFO, device or directory is refused before anything could
//   block on it, and a line longer than kMaxTextLineLength is refused naming that line;
// - a file that grows (the result file) is only ever written at its end, one whole block at a time:
//   a block that cannot be written completely is cut off again. While the program has it open it
//   holds an exclusive lock on it (flock), so another evaluation writing the same file waits, and
//   a cut-back can only ever remove the writer's own bytes;
// - a file that is replaced (the chi² log, pictures) is written beside its target under a
//   temporary name and renamed over it once complete;
// - temporary files and blocks under way are undone when the process is told to end
//   (process_guard.h).
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

// The longest line a reader accepts, line end excluded. Lines of measurements or titles are a few
// dozen characters; anything far longer is not such a file.
constexpr std::size_t kMaxTextLineLength = 4096;

// A file that cannot be read as a text file. `Line()` is the 1-based line the problem is about, 0
// when it concerns the file as a whole; `Problem()` is the German description without the file name.
class TextFileError : public std::runtime_error {
 public:
  TextFileError(const std::string& fileName, int line, const std::string& problem);
  const std::string& FileName() const { return fileName_; }
  int Line() const { return line_; }
  const std::string& Problem() const { return problem_; }

 private:
  std::string fileName_;
  int line_;
  std::string problem_;
};

// Opens fileName for reading without ever blocking: a FIFO, device, socket or directory is refused
// (TextFileError) before it is opened in a way that could wait. Returns the file descriptor.
int OpenRegularFileForReading(const std::string& fileName);

// Calls `line` for every line of a text file, in file order, with the line's raw Windows-1252 bytes
// (no line end) and its 1-based number. A last line without a line end is a line; a file ending in
// a line end has no empty line after it. Reads in small pieces, never the whole file at once.
// Throws TextFileError for a file that is no regular file, cannot be read, or has a line longer
// than kMaxTextLineLength. Exceptions thrown by `line` pass through.
void ForEachTextFileLine(const std::string& fileName,
                         const std::function<void(std::string& line, int number)>& line);

// All lines of a text file, as ForEachTextFileLine gives them. The file may hold at most
// maxLines lines (TextFileError beyond that), so a stray huge file cannot fill the memory.
std::vector<std::string> ReadTextFileLines(const std::string& fileName, int maxLines = 10000);

// A text file being written at its end: UTF-8 lines are stored as Windows-1252 with CR LF.
// Every block of lines reaches the file whole or not at all: when a write fails or comes up short
// the file is cut back to its length before the block and std::runtime_error tells why. Opening
// never truncates an existing file in append mode, and only regular files are written.
//
// From Open to Close the writer holds an exclusive advisory lock (flock) on the file: a second
// writer of this program (another evaluation, another process, another cluster node where the
// file system passes locks on) waits in Open until the first has closed the file, so all blocks
// of one evaluation stand together and nobody else appends while a block may be cut back. Where
// the file system has no locks (flock fails), Open goes on without one. Either way the cut-back
// happens only while the file still ends with exactly the failed block's bytes (so a writer the
// lock does not reach keeps its lines), and otherwise the message says that the file ends with an
// incomplete block.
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
  bool IsOpen() const { return fd_ >= 0; }
  // One line, as a block of its own.
  void WriteLine(const std::string& utf8Line);
  // Several lines as one block.
  void WriteLines(const std::vector<std::string>& utf8Lines);
  void Close();
  const std::string& FileName() const { return fileName_; }
  // Takes back every block written since Open, so that an evaluation that cannot finish leaves no
  // echo without results. Only while the file still ends where this writer's blocks end (the lock
  // keeps other evaluations out; bytes of a writer that ignores it are never cut off). Returns
  // whether the file is as it was at Open.
  bool CutBackToOpened();

 private:
  [[noreturn]] void Fail(const std::string& what, int error) const;
  int fd_ = -1;
  std::string fileName_;
  long long openedSize_ = 0;   // the file's size when it was opened (after the lock)
  long long writtenSize_ = 0;  // the size after this writer's last complete block
};

// A file that replaces fileName once it is complete. The bytes go to a temporary file in the same
// folder; Commit() makes them durable and renames the temporary file over fileName. Until then,
// and whenever anything fails, fileName stays exactly as it was and the temporary file is removed.
// A target that exists but is no regular file is refused. The temporary name is "." + the name +
// ".tmpPID-N", the name cut where the whole would be longer than the file system allows.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& fileName);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  void Write(const void* data, std::size_t count);
  void Commit();
  const std::string& TemporaryName() const { return temporaryName_; }

 private:
  [[noreturn]] void Fail(const std::string& what, int error);
  std::string fileName_;
  std::string targetName_;  // fileName_ with a symbolic link resolved: the file that is replaced
  std::string temporaryName_;
  int fd_ = -1;
  int slot_ = -1;  // in the termination handler's registry
};

// Why a file cannot be written the way the program writes it, or "" when it can. Writes nothing;
// meant for checking every output before the first byte of any is written.
// AppendingProblem: appended to in place (TextFileWriter): an existing file must be a regular file
// that may be written, a missing one needs a folder that may be written.
// ReplacingProblem: replaced whole (ReplacementFile): besides that, the folder of the file that is
// replaced (where a link points) must take the temporary file and the rename.
std::string AppendingProblem(const std::string& fileName);
std::string ReplacingProblem(const std::string& fileName);

// Replaces fileName by the given bytes as a whole (ReplacementFile).
void ReplaceFileContents(const std::string& fileName, const std::string& bytes);

// Appends UTF-8 lines, stored as Windows-1252 with CR LF, to a small file by replacing it as a
// whole: the file holds either its old bytes or its old bytes and all the new lines, never part of
// them. A missing file is created. Meant for the program's own small logs (at most 1 MiB).
void AppendLinesByReplacing(const std::string& fileName, const std::vector<std::string>& utf8Lines);

// Every byte the program writes to a file goes through this function, ::write by default. Tests
// install a failing one to see that no partial output survives.
using FileWriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t count)>;
void SetFileWriteFunction(FileWriteFunction write);

// The bytes of a file small enough to be taken whole, at most maxBytes: std::nullopt when the file
// does not exist; TextFileError when it is no regular file (refused at once, never blocking),
// cannot be read, or is larger than maxBytes.
std::optional<std::string> ReadSmallFile(const std::string& fileName, std::size_t maxBytes);

// A file name as it is shown in texts (messages, the result file, the report): its bytes with each
// C0 control character and DEL written visibly as \xNN, so a line end in a name cannot start a
// line of its own. Every other byte stays as it is.
std::string ShownName(const std::string& bytes);

// A name or value for a message: its ShownName between double quotes.
std::string Quoted(const std::string& text);

// The text with A-Z lowered, every other byte as it is (names and endings compared in any case).
std::string Lower(std::string text);

// Whether text ends with `end`.
bool EndsWith(const std::string& text, const std::string& end);

// A field of a file for a message: its Windows-1252 bytes as UTF-8 between double quotes, cut after
// kMaxQuotedCharacters characters (marked by "…"), each control character written visibly as
// \xNN (so a NUL byte shows as \x00 instead of ending the message).
constexpr std::size_t kMaxQuotedCharacters = 60;
std::string QuotedForMessage(const std::string& windows1252Bytes);
