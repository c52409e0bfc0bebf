// A directory of a test's own: made fresh under the system's temporary directory, the current
// directory while it lives (a relative name then lands in it) unless made with kLeaveCurrent,
// removed with everything in it at the end. CTest runs every test case as a process of its own and
// in parallel, so no two tests share files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

class TemporaryDirectory {
 public:
  enum Current { kMakeCurrent, kLeaveCurrent };

  explicit TemporaryDirectory(Current current = kMakeCurrent) {
    std::string pattern = (std::filesystem::temp_directory_path() / "eclipsefit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (current == kLeaveCurrent) return;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The full name of a file in it.
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // The names of what it holds, in no particular order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};
