// Shared by the tests of the evaluation core and its front ends: writing and reading files byte
// for byte; a socket standing for a file that is there but cannot be opened; campaign inputs from a
// vector. With them the temporary directory and the closeness in long double of tests/support.
#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "inputs_and_data.h"
#include "long_double_assertions.h"
#include "temporary_directory.h"

// "hh:mm:ss.ffff" of a time in ten-thousandths of a second since 0 h, modulo a day (a time before
// 0 h counts back from the end of the day), from integers.
inline std::string ClockStamp(long long tenThousandths) {
  const long long day = 86400LL * 10000;
  const long long t = ((tenThousandths % day) + day) % day;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%04lld", t / 36000000, t / 600000 % 60, t / 10000 % 60,
                t % 10000);
  return text;
}

inline void WriteBytes(const std::string& fileName, const std::string& bytes) {
  std::ofstream out(fileName, std::ios::binary);
  out << bytes;
}

inline std::string ReadBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
