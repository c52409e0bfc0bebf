// What the tests that run the built program share: the shipped sample's name, the program run
// under given conditions in the current directory, the sample copied there, and output split into
// lines. A test program that includes this is compiled with ECLIPSEFIT_EXECUTABLE and
// ECLIPSEFIT_DATA_DIR.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

#ifndef ECLIPSEFIT_EXECUTABLE
#error "ECLIPSEFIT_EXECUTABLE must name the built program"
#endif
#ifndef ECLIPSEFIT_DATA_DIR
#error "ECLIPSEFIT_DATA_DIR must name the shipped data folder"
#endif

inline const char* const kSample = "messdaten_2014-04-21.csv";

inline ProgramResult RunEclipsefit(const std::vector<std::string>& arguments,
                                   const ProgramConditions& conditions = {}) {
  return RunProgramUnder(ECLIPSEFIT_EXECUTABLE, arguments, conditions);
}

inline void CopySample(const std::string& to = kSample) {
  std::filesystem::copy_file(std::filesystem::path(ECLIPSEFIT_DATA_DIR) / kSample, to,
                             std::filesystem::copy_options::overwrite_existing);
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
