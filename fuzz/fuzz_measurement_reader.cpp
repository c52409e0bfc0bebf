// Fuzzes the measurement file reader with arbitrary bytes as the file. Checks, for every input:
// a refused file leaves the data set byte for byte as it was; an accepted one has finite, non-zero
// flux errors and touches no slot above its points. An accepted file whose first non-empty line
// holds a ";" (the program's own layout) fills exactly as many points as the file has non-empty
// lines (counted here independently of the reader), each time and flux equal to the C library's
// conversion of its field; files of other layouts hold at most that many points.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "measurement_reader.h"

namespace {

// The file the inputs are written to, in memory-backed /dev/shm; removed when the fuzzer ends.
struct Scratch {
  Scratch() {
    char pattern[] = "/dev/shm/fuzz_measurements_XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) std::abort();
    ::close(fd);
    name = pattern;
  }
  ~Scratch() { ::unlink(name.c_str()); }
  std::string name;
};

std::string ScratchFile() {
  static const Scratch scratch;
  return scratch.name;
}

void WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) std::abort();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// The lines of the file as a reader of such files sees them: up to a Ctrl+Z, split at LF, a CR
// before the LF dropped, a last line without LF kept when it is not empty; empty lines left out.
std::vector<std::string> NonEmptyLines(const std::string& content) {
  std::string text = content.substr(0, content.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line;
    if (end == std::string::npos) {
      line = text.substr(start);
      end = text.size();
    } else {
      line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

long double CValue(const std::string& field) {
  return field.empty() ? 0.0L : std::strtold(field.c_str(), nullptr);
}

bool Same(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0 || a == b; }

// Every slot of every array and the count, compared by their ten value bytes (not the padding).
bool Untouched(const DataSet& a, const DataSet& b) {
  const PointArray* arraysA[] = {&a.times, &a.fluxes, &a.measuredFluxes, &a.variedFluxes, &a.fluxErrors};
  const PointArray* arraysB[] = {&b.times, &b.fluxes, &b.measuredFluxes, &b.variedFluxes, &b.fluxErrors};
  for (int k = 0; k < 5; ++k)
    for (int i = 0; i <= kDataCapacity; ++i)
      if (std::memcmp(&(*arraysA[k])[i], &(*arraysB[k])[i], 10) != 0) return false;
  return a.pointCount == b.pointCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = ScratchFile();
  WriteFile(name, data, size);

  static DataSet dataSet;
  static DataSet before;
  // A pattern no reader would write: every slot a distinct odd value.
  for (int i = 0; i <= kDataCapacity; ++i) {
    dataSet.times[i] = -1000.5L - i;
    dataSet.fluxes[i] = 2000.25L + i;
    dataSet.fluxErrors[i] = 3000.125L + i;
  }
  dataSet.pointCount = -7;
  before = dataSet;

  const long double factor = 2;
  try {
    ReadMeasurements(name, factor, dataSet);
  } catch (const MeasurementFileError& error) {
    if (!Untouched(dataSet, before)) std::abort();
    if (std::strlen(error.what()) != std::string(error.what()).size()) std::abort();
    return 0;
  }

  const std::vector<std::string> lines = NonEmptyLines(std::string(reinterpret_cast<const char*>(data), size));
  const bool semicolonLayout = !lines.empty() && lines[0].find(';') != std::string::npos;
  if (!semicolonLayout) {
    if (dataSet.pointCount < 0 || dataSet.pointCount > static_cast<int>(lines.size())) std::abort();
    for (int i = 1; i <= dataSet.pointCount; ++i)
      if (dataSet.fluxErrors[i] == 0 || !std::isfinite(dataSet.fluxErrors[i])) std::abort();
  }
  if (semicolonLayout && dataSet.pointCount != static_cast<int>(lines.size())) std::abort();
  for (int i = 1; semicolonLayout && i <= dataSet.pointCount; ++i) {
    std::string rest = lines[static_cast<std::size_t>(i) - 1];
    const std::size_t k = rest.find(';');
    const std::string time = k == std::string::npos ? std::string() : rest.substr(0, k);
    if (k != std::string::npos) rest.erase(0, k + 1);
    const std::size_t m = rest.find(';');
    const std::string flux = m == std::string::npos ? std::string() : rest.substr(0, m);
    if (!Same(dataSet.times[i], CValue(time))) std::abort();
    if (!Same(dataSet.fluxes[i], CValue(flux))) std::abort();
    // Finite and not zero: usable as a weight (whatever sign rule the reader applies).
    if (dataSet.fluxErrors[i] == 0 || !std::isfinite(dataSet.fluxErrors[i])) std::abort();
  }
  for (int i = dataSet.pointCount + 1; i <= kDataCapacity; ++i) {
    if (dataSet.times[i] != before.times[i] || dataSet.fluxes[i] != before.fluxes[i] ||
        dataSet.fluxErrors[i] != before.fluxErrors[i])
      std::abort();
  }
  return 0;
}
