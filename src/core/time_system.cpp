// Time systems: names, day starts and the conversion to and from hours.
#include "time_system.h"

#include <cmath>
#include <cstdio>

#include "number_text.h"
#include "time_stamps.h"

namespace {

// Converts times and spans between hours and the units or day counts of measurement files, and
// words them for reports and plots. One table holds the factor, names and noon offset of each
// system, and the functions look their row up through Info. For a day-based system, HoursOf and
// TimeOfHours undo each other only with the same day start, which DayStartOf derives from a time.
struct SystemInfo {
  TimeSystem system;
  const char* key;
  const char* label;
  // Hours per unit of the system, and the day fraction at which the system's days begin counted
  // from 0 h UT (0.5 for the noon of JD-like systems).
  long double hoursPerUnit;
  long double noon;
  bool dayBased;
};

constexpr SystemInfo kSystems[] = {
    {TimeSystem::kHours, "h", "h", 1, 0, false},
    {TimeSystem::kMinutes, "min", "min", 1.0L / 60, 0, false},
    {TimeSystem::kSeconds, "s", "s", 1.0L / 3600, 0, false},
    {TimeSystem::kDays, "d", "d", 24, 0, true},
    {TimeSystem::kJd, "jd", "JD", 24, 0.5L, true},
    {TimeSystem::kMjd, "mjd", "MJD", 24, 0, true},
    {TimeSystem::kRjd, "rjd", "RJD", 24, 0.5L, true},
    {TimeSystem::kBtjd, "btjd", "BTJD", 24, 0.5L, true},
    {TimeSystem::kBkjd, "bkjd", "BKJD", 24, 0.5L, true},
    {TimeSystem::kUt, "ut", "UT", 1.0L / 3600, 0, false},
};

const SystemInfo& Info(TimeSystem system) {
  for (const SystemInfo& info : kSystems)
    if (info.system == system) return info;
  return kSystems[0];
}

}  // namespace

std::optional<TimeSystem> TimeSystemNamed(const std::string& name) {
  // The match is exact and case-sensitive: "jd" is found, "JD" is not.
  for (const SystemInfo& info : kSystems)
    if (name == info.key) return info.system;
  return std::nullopt;
}

std::string TimeSystemKey(TimeSystem system) { return Info(system).key; }
std::string TimeSystemLabel(TimeSystem system) { return Info(system).label; }
bool IsDayBased(TimeSystem system) { return Info(system).dayBased; }

// For JD 2457927.38889: minus 0.5 is 2457926.88889, floor gives 2457926, plus 0.5 is 2457926.5.
long double DayStartOf(TimeSystem system, long double time) {
  const SystemInfo& info = Info(system);
  if (!info.dayBased) return 0;
  // The day of JD x.3 began at 0 h UT, JD (x - 1).5: shift by the noon, take the whole day,
  // shift back.
  return std::floor(time - info.noon) + info.noon;
}

long double HoursOf(TimeSystem system, long double time, long double dayStart) {
  const SystemInfo& info = Info(system);
  if (system == TimeSystem::kHours) return time;
  if (!info.dayBased) return time * info.hoursPerUnit;
  return (time - dayStart) * 24;
}

long double TimeOfHours(TimeSystem system, long double hours, long double dayStart) {
  const SystemInfo& info = Info(system);
  if (system == TimeSystem::kHours) return hours;
  if (!info.dayBased) return hours / info.hoursPerUnit;
  return dayStart + hours / 24;
}

// A span has no origin, so no day start enters: 6 h are 0.25 d or 360 min.
long double SpanOfHours(TimeSystem system, long double hours) {
  if (system == TimeSystem::kHours) return hours;
  return hours / Info(system).hoursPerUnit;
}

long double HoursOfSpan(TimeSystem system, long double span) {
  if (system == TimeSystem::kHours) return span;
  return span * Info(system).hoursPerUnit;
}

std::string SpanUnit(TimeSystem system) {
  if (IsDayBased(system)) return "d";
  if (system == TimeSystem::kUt) return "s";  // UT clock times are counted in seconds
  return TimeSystemKey(system);
}

// One decimal is enough, as day starts from DayStartOf end in .0 or .5.
std::string DayText(const MeasurementSource& source) {
  return TimeSystemLabel(source.timeSystem) + " " + FixedText(source.dayStart, 1, 1);
}

namespace {

// JD at the start of a system's zero, for the systems tied to the Julian date.
bool JdOffset(TimeSystem system, long double& offset) {
  switch (system) {
    case TimeSystem::kJd: offset = 0; return true;
    case TimeSystem::kMjd: offset = 2400000.5L; return true;
    case TimeSystem::kRjd: offset = 2400000; return true;
    case TimeSystem::kBtjd: offset = 2457000; return true;
    case TimeSystem::kBkjd: offset = 2454833; return true;
    default: return false;
  }
}

}  // namespace

std::string DayStartDate(const MeasurementSource& source) {
  if (source.timeSystem == TimeSystem::kUt) return source.utDateKnown ? DateText(source.utDay) : "";
  long double offset = 0;
  if (!JdOffset(source.timeSystem, offset)) return "";
  // The civil date of a Julian day number (Fliegel and Van Flandern), at 0 h UT of that day.
  const long double jd = source.dayStart + offset + 0.5L;
  if (!std::isfinite(jd) || jd < 0 || jd > 1e8L) return "";
  long long l = static_cast<long long>(std::floor(jd)) + 68569;
  const long long n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const long long i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const long long j = 80 * l / 2447;
  const long long day = l - 2447 * j / 80;
  l = j / 11;
  const long long month = j + 2 - 12 * l;
  const long long year = 100 * (n - 49) + i + l;
  char text[64];  // room for any three long longs, although jd is bounded above
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", year, month, day);
  return text;
}
