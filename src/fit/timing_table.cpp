// Timing table bytes.
#include "timing_table.h"

#include <charconv>
#include <cmath>

#include "windows1252.h"

const char* const kTimingTableHeader =
    "epoch,kind,t0,t0_spread,t0_p16,t0_p84,time_system,t0_absolute,absolute_system,oc_s,points,"
    "completed_fits,chi2nu,beta,method";

namespace {

// A text field as Windows-1252, quoted when a comma, quote or line end would break the row.
std::string TextField(const std::string& utf8) {
  const std::string bytes = Utf8ToWindows1252(utf8);
  if (bytes.find_first_of(",\"\r\n") == std::string::npos) return bytes;
  std::string quoted = "\"";
  for (const char c : bytes) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string TimingNumberText(long double x) {
  if (!std::isfinite(x)) return "";
  // to_chars without a precision gives the shortest digits that read back as x, in the C
  // locale's notation whatever the process locale.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

std::string TimingTableBytes(const std::vector<TimingTableRow>& rows, const TimingTableTimes& times) {
  const std::string crlf = "\r\n";
  std::string out = std::string(kTimingTableHeader) + crlf;
  const std::string system = TextField(times.system);
  const std::string absoluteSystem = times.hasAbsolute ? TextField(times.absoluteSystem) : "";
  for (const TimingTableRow& r : rows) {
    out += std::to_string(r.epoch) + "," + EpochKindName(r.kind);
    for (const long double x : {r.t0, r.spread, r.p16, r.p84}) out += "," + TimingNumberText(x);
    out += "," + system;
    out += "," + (times.hasAbsolute ? TimingNumberText(r.t0 + times.absoluteOffset) : std::string());
    out += "," + absoluteSystem;
    out += "," + TimingNumberText(r.ocSeconds);
    out += "," + std::to_string(r.points) + "," + std::to_string(r.completedFits);
    out += "," + TimingNumberText(r.chi2nu) + "," + TimingNumberText(r.beta);
    out += "," + TextField(r.method) + crlf;
  }
  return out;
}
