// Failing disks on demand, for the tests that show no partial output survives:
// - FailingWrites makes every file write of the program stop after a given number of bytes (a
//   short write, then ENOSPC), optionally only for writes to one file;
// - FullDevice mounts a small tmpfs and fills it, for a real full device. It needs root and a
//   kernel that lets the test mount; otherwise the test is skipped.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include "text_file.h"

// Path of the file behind a descriptor.
inline std::string PathOfDescriptor(int fd) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

// While it lives, writes stop after `budget` bytes: the write that crosses the budget is cut
// short, every later one fails with ENOSPC. With a file name, only writes to that file count and
// fail (a temporary file beside it counts as that file too); other writes pass.
class FailingWrites {
 public:
  explicit FailingWrites(std::size_t budget, std::string onlyFile = std::string())
      : budget_(budget), onlyFile_(std::move(onlyFile)) {
    SetFileWriteFunction([this](int fd, const void* data, std::size_t count) -> ssize_t {
      if (!Counts(fd)) return ::write(fd, data, count);
      if (budget_ == 0) {
        errno = ENOSPC;
        return -1;
      }
      const std::size_t n = count < budget_ ? count : budget_;
      const ssize_t written = ::write(fd, data, n);
      if (written > 0) budget_ -= static_cast<std::size_t>(written);
      return written;
    });
  }
  ~FailingWrites() { SetFileWriteFunction(nullptr); }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

 private:
  bool Counts(int fd) const {
    if (onlyFile_.empty()) return true;
    const std::string path = PathOfDescriptor(fd);
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(onlyFile_);
    const std::filesystem::path actual(path);
    if (actual == wanted) return true;
    // ReplacementFile's temporary name: "." + name + ".tmp..." in the same folder.
    return actual.parent_path() == wanted.parent_path() &&
           actual.filename().string().rfind("." + wanted.filename().string() + ".tmp", 0) == 0;
  }
  std::size_t budget_;
  std::string onlyFile_;
};

// Records every write the program makes to one file, one entry per write call.
class RecordedWrites {
 public:
  explicit RecordedWrites(std::string file) : file_(std::filesystem::weakly_canonical(file).string()) {
    SetFileWriteFunction([this](int fd, const void* data, std::size_t count) -> ssize_t {
      const ssize_t n = ::write(fd, data, count);
      if (n > 0 && PathOfDescriptor(fd) == file_)
        writes_.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(n));
      return n;
    });
  }
  ~RecordedWrites() { SetFileWriteFunction(nullptr); }
  const std::vector<std::string>& Writes() const { return writes_; }

 private:
  std::string file_;
  std::vector<std::string> writes_;
};

// A tmpfs of a few pages, mounted in a fresh directory for the test's lifetime.
class FullDevice {
 public:
  FullDevice() {
    char pattern[] = "/tmp/eclipsefit-full-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    path_ = pattern;
    if (::geteuid() != 0 || ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      ::rmdir(path_.c_str());
      path_.clear();
      return;
    }
    mounted_ = true;
  }
  ~FullDevice() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  FullDevice(const FullDevice&) = delete;
  FullDevice& operator=(const FullDevice&) = delete;

  bool Mounted() const { return mounted_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Fills every free byte with a filler file (of its own, so Free() can give the room back).
  void Fill() {
    const int fd = ::open(File(".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    std::vector<char> chunk(4096, 'x');
    for (std::size_t size = chunk.size(); size > 0;) {
      if (::write(fd, chunk.data(), size) < 0) {
        ASSERT_EQ(errno, ENOSPC);
        size /= 2;  // then the last partly free page
      }
    }
    ::close(fd);
  }
  void Free() { ::unlink(File(".filler").c_str()); }

  // Names in the folder other than the filler: a failed write must leave no temporary file.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      if (entry.path().filename() != ".filler") names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

#define SKIP_UNLESS_MOUNTED(device)                                                          \
  if (!(device).Mounted()) GTEST_SKIP() << "needs root and permission to mount a tmpfs"
