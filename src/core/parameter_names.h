// The one table of the model parameters' names, as the report, the messages, the JSON, the figures
// and the command line's --fix write and read them.
#pragma once

#include <string>

#include "eclipse_model.h"

// t0, v, p, Rp, Fs, Fp, m, a at their indices 1..8; "" at 0.
inline constexpr const char* kParameterNames[kParameterCount + 1] = {"", "t0", "v", "p", "Rp",
                                                                      "Fs", "Fp", "m", "a"};

// The name in lower case, as --fix takes it (rp, fs, fp).
inline std::string LowerParameterName(int index) {
  std::string name = kParameterNames[index];
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}
