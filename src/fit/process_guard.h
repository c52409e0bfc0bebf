// What happens to the program's files when the process meets a signal, a file-size limit or a
// closed or failing standard output. Standard library and POSIX only.
//
// - A file-size limit (ulimit -f) sends SIGXFSZ, whose default action ends the process in the
//   middle of a write. Ignored, the write fails with EFBIG instead, an ordinary write error: the
//   writer cuts its block back or drops its temporary file, and the user gets a message.
// - SIGTERM, SIGINT and SIGHUP (a cluster's time limit, Ctrl+C, a closed terminal) remove the
//   temporary files of replacements under way and cut a block being appended back off, then end
//   the process by the same signal, so its parent sees the usual status (128 + the signal's
//   number in a shell). Every file keeps its old bytes or has its new ones.
//   The handler only unlinks and truncates what is registered below, from fixed buffers: it is
//   async-signal-safe. A name is registered before its file is created and forgotten only after
//   the rename, so at no moment can a temporary file exist unregistered.
// - A standard descriptor that is closed at start is opened on /dev/null, so that no file opened
//   later takes its number (the JSON would otherwise land in the result file); the program is
//   told that standard output was closed and refuses to run.
#pragma once

#include <sys/types.h>

#include <string>

// Once at start, before any file is opened.
void ProtectStandardDescriptors();
void IgnoreFileSizeLimitSignal();
void CleanUpOnTerminationSignals();

// Whether standard output was closed when the program started (ProtectStandardDescriptors).
bool StandardOutputWasClosed();

// Writes text to standard output and flushes it. Returns "" or the German reason of the failure
// (a full device, a closed descriptor). A broken pipe ends the process by SIGPIPE as usual.
std::string WriteStandardOutput(const std::string& text);

// The registry the termination handler works from. Registering returns a slot, or -1 when every
// slot is taken (the name is then not cleaned up on a signal; the program never has more than a
// few temporary files at once).
int RegisterTemporaryFile(const std::string& path);
void ForgetTemporaryFile(int slot);

// A block being appended to the file behind fd, which was sizeBefore bytes long before it.
// AppendedBlockProgress tells how many of its bytes are written and how many more the write
// under way may add; the handler cuts the file back to sizeBefore only while its length lies
// within what this block can have made of it, so that bytes someone else added stay.
int RegisterAppendedBlock(int fd, off_t sizeBefore);
void AppendedBlockProgress(int slot, off_t written, off_t inFlight);
void ForgetAppendedBlock(int slot);
