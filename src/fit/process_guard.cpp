// Signals, limits and standard descriptors: the registry of temporary files and blocks under way,
// and the handler that undoes them when the process is told to end.
#include "process_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "program_language.h"
#include "system_error_text.h"

namespace {

// A slot is free, being filled by the program, armed (the handler acts on it) or taken by the
// handler. Only the program moves a slot from free to armed and back; the handler takes an armed
// one for good, so nothing changes under it while it reads.
enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2, kTaken = 3 };

constexpr int kTemporarySlots = 16;
constexpr int kBlockSlots = 4;

struct TemporarySlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

struct BlockSlot {
  std::atomic<int> state{kFree};
  std::atomic<int> fd{-1};
  std::atomic<off_t> sizeBefore{0};
  std::atomic<off_t> written{0};
  std::atomic<off_t> inFlight{0};
};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<off_t>::is_always_lock_free,
              "the signal handler reads these atomics");

// The registry, in static storage so that the handler never meets a half-built object.
struct Registry {
  TemporarySlot temporaries[kTemporarySlots];
  BlockSlot blocks[kBlockSlots];
};
Registry registry;

bool standardOutputClosed = false;

const int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnTermination(int signalNumber) {
  const int savedErrno = errno;
  for (BlockSlot& block : registry.blocks) {
    int armed = kArmed;
    if (!block.state.compare_exchange_strong(armed, kTaken)) continue;
    const int fd = block.fd.load();
    const off_t before = block.sizeBefore.load();
    const off_t written = block.written.load();
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size >= before + written &&
        info.st_size <= before + written + block.inFlight.load())
      (void)::ftruncate(fd, before);
  }
  for (TemporarySlot& slot : registry.temporaries) {
    int armed = kArmed;
    if (slot.state.compare_exchange_strong(armed, kTaken)) ::unlink(slot.path);
  }
  // Ends the process by the same signal once the handler returns (the signal is blocked until then).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signalNumber, &fallback, nullptr);
  ::raise(signalNumber);
  errno = savedErrno;
}

}  // namespace

void ProtectStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) standardOutputClosed = true;
    // The lowest free number: this one, since the ones below are open by now.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void CleanUpOnTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = OnTermination;
  sigemptyset(&action.sa_mask);
  for (const int s : kTerminationSignals) sigaddset(&action.sa_mask, s);
  for (const int s : kTerminationSignals) {
    // A signal ignored by whoever started the program (nohup, a background job) stays ignored.
    struct sigaction previous {};
    if (::sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

bool StandardOutputWasClosed() { return standardOutputClosed; }

std::string WriteStandardOutput(const std::string& text) {
  if (standardOutputClosed) return InLanguage("Die Standardausgabe ist geschlossen", "Standard output is closed");
  // Whatever stdio holds goes first; then the text in one write(), so that runs appending to
  // one file (>>) never interleave their lines. A second write only follows a short one.
  errno = 0;
  int error = std::fflush(stdout) == 0 ? 0 : errno != 0 ? errno : EIO;
  std::clearerr(stdout);
  for (std::size_t done = 0; error == 0 && done < text.size();) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR) {
      error = errno;
    } else if (written == 0) {
      error = EIO;
    }
  }
  if (error == 0) return "";
  return InLanguage("Schreibfehler auf der Standardausgabe ({error})", "Write error on standard output ({error})",
                    {{"error", SystemErrorText(error)}});
}

int RegisterTemporaryFile(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int k = 0; k < kTemporarySlots; ++k) {
    TemporarySlot& slot = registry.temporaries[k];
    int free = kFree;
    if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kArmed);
    return k;
  }
  return -1;
}

void ForgetTemporaryFile(int slot) {
  if (slot < 0 || slot >= kTemporarySlots) return;
  int armed = kArmed;
  registry.temporaries[slot].state.compare_exchange_strong(armed, kFree);
}

int RegisterAppendedBlock(int fd, off_t sizeBefore) {
  for (int k = 0; k < kBlockSlots; ++k) {
    BlockSlot& block = registry.blocks[k];
    int free = kFree;
    if (!block.state.compare_exchange_strong(free, kFilling)) continue;
    block.fd.store(fd);
    block.sizeBefore.store(sizeBefore);
    block.written.store(0);
    block.inFlight.store(0);
    block.state.store(kArmed);
    return k;
  }
  return -1;
}

void AppendedBlockProgress(int slot, off_t written, off_t inFlight) {
  if (slot < 0 || slot >= kBlockSlots) return;
  // In this order the range [written, written + inFlight] holds the block's true length at every
  // moment: written only grows by what a finished write added, which the old inFlight covered.
  registry.blocks[slot].written.store(written);
  registry.blocks[slot].inFlight.store(inFlight);
}

void ForgetAppendedBlock(int slot) {
  if (slot < 0 || slot >= kBlockSlots) return;
  int armed = kArmed;
  registry.blocks[slot].state.compare_exchange_strong(armed, kFree);
}
