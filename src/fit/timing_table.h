// The timing table: one CSV row per evaluated epoch with its mid-time and how it was measured, as
// observers send them to timing databases. The bytes are those of the program's other text files:
// Windows-1252, lines ended by CR LF.
//
// Columns, fixed in this order (kTimingTableHeader):
//   epoch, kind (primary or secondary), t0, t0_spread, t0_p16, t0_p84 (in the file's time system),
//   time_system (its name), t0_absolute and absolute_system (t0 + the system's offset as BJD or JD,
//   both empty where the system has no such offset), oc_s (O - C in seconds), points,
//   completed_fits, chi2nu, beta, method.
// Reals are written as the shortest text that reads back as the same long double; a value that is
// not finite (undefined) is an empty field. A text field holding a comma, double quote or line
// end is quoted, its double quotes doubled.
#pragma once

#include <string>
#include <vector>

#include "epoch_windows.h"

extern const char* const kTimingTableHeader;

struct TimingTableRow {
  long long epoch = 0;
  EpochKind kind = EpochKind::kPrimary;
  long double t0 = 0, spread = 0, p16 = 0, p84 = 0;  // file's time system; NaN: undefined
  long double ocSeconds = 0;
  long long points = 0;
  long long completedFits = 0;
  long double chi2nu = 0, beta = 0;
  std::string method;  // UTF-8, the error method's name as the JSON gives it
};

// How the table names the times: the file's system ("BTJD", UTF-8) and, where that system is
// BJD or JD less a constant, the constant and the name of the absolute system.
struct TimingTableTimes {
  std::string system;
  bool hasAbsolute = false;
  long double absoluteOffset = 0;  // absolute = t0 + absoluteOffset
  std::string absoluteSystem;      // "BJD" or "JD"
};

// The whole file: the header line and one line per row, in the given order.
std::string TimingTableBytes(const std::vector<TimingTableRow>& rows, const TimingTableTimes& times);

// The text of a real in the table: shortest round-trip digits, "" when not finite.
std::string TimingNumberText(long double x);
