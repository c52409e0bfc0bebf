// Shared by the application tests: a temporary directory of a test's own, made the current
// directory while it lives; writing and reading files byte for byte; closeness in long double; a
// socket standing for a file that is there but cannot be opened; campaign inputs from a vector.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include "inputs_and_data.h"

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "eclipsefit-app-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

inline void WriteBytes(const std::string& fileName, const std::string& bytes) {
  std::ofstream out(fileName, std::ios::binary);
  out << bytes;
}

inline std::string ReadBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// |actual - expected| <= tolerance, compared in long double.
inline ::testing::AssertionResult Near(long double actual, long double expected,
                                       long double tolerance) {
  if (std::fabs(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::setprecision(21) << actual << " differs from "
                                       << expected << " by more than " << tolerance;
}

// A UNIX socket is there but cannot be opened, even by root (who reads files of any permission).
inline void MakeSocket(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// Campaign inputs from a start vector: n variations and the two vary flags, nothing typed.
inline EvaluationInputs Inputs(const ParameterVector& start, int n, bool varySlope, bool varyQuadratic) {
  EvaluationInputs inputs;
  inputs.startValues = start;
  inputs.startParameters = start;
  inputs.variationCount = n;
  inputs.varySlope = varySlope;
  inputs.varyQuadratic = varyQuadratic;
  return inputs;
}
