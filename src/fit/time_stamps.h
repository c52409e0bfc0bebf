// Time stamps and durations as observers' files and command lines write them: UT clock times
// "hh:mm:ss.sss" (also in brackets, "[03:25:10.0400]", as video-timing programs write them), ISO 8601
// date-times "2024-01-01T00:00:00.123" (optionally with "Z"), and durations with a unit ("0.04s",
// "2min", "0.1h", "0.001d"). The numbers are taken from their digits with a single rounding, so
// that "03:25:10.0400" is the long double nearest to 12310.04 s.
// Failures return a German message that names the text and what is wrong; success returns "".
#pragma once

#include <string>
#include <vector>

struct TimeStamp {
  bool hasDate = false;           // an ISO date-time: `day` is set
  long long day = 0;              // days since 1970-01-01 (the civil calendar, negative before)
  long double secondsOfDay = 0;   // 0 <= seconds < 86400
};

// Parses "h:mm:ss", "hh:mm:ss" with an optional fraction of up to 14 digits, "[...]" around it, or
// "YYYY-MM-DDThh:mm:ss[.f][Z]" (a blank may stand for the "T"). Blanks around the text are ignored.
// Hours 0..23, minutes and seconds 0..59, a valid calendar date (proleptic Gregorian); time zone
// offsets other than "Z" are refused.
std::string ParseTimeStamp(const std::string& text, TimeStamp& out);

// Days since 1970-01-01 of a calendar date (integers only); the Julian date at 0 h UT of that day
// is 2440587.5 + days.
long long DaysFromCivil(long long year, int month, int day);
long double JulianDateAtMidnight(long long day);

// The calendar date of a day number (the inverse of DaysFromCivil, integers only).
void CivilFromDays(long long day, long long& year, int& month, int& dayOfMonth);
// "YYYY-MM-DD" of a day number.
std::string DateText(long long day);

// The UT day and seconds of day of a Julian date: day = floor(jd - 2440587.5), seconds =
// (jd - 2440587.5 - day) 86400. The subtractions are exact for the Julian dates of the last and
// next few thousand years; the product rounds once. A BTJD t is the Julian date t + 2457000, an
// MJD t the Julian date t + 2400000.5.
TimeStamp UtFromJulianDate(long double jd);

// Seconds of a stamp counted from 0 h of `referenceDay` (for a stamp without a date, its seconds of
// day): (day - referenceDay) 86400 + secondsOfDay, one rounding.
long double SecondsFrom(const TimeStamp& stamp, long long referenceDay);

// Clock times of a run that passes midnight restart at 0: each time more than 12 h below the one
// before begins a new day, and 86400 s are added to it and all that follow. Returns the number of
// midnights passed.
int UnwrapMidnights(std::vector<long double>& secondsOfDay);

enum class TimeUnit { kSecond, kMinute, kHour, kDay };

// 1, 60, 3600 or 86400.
long double SecondsPerUnit(TimeUnit unit);

// The unit's suffix: "s", "min", "h", "d".
const char* UnitSuffix(TimeUnit unit);

// Parses a duration "<number>[<unit>]", the unit one of s, min, h, d (blanks allowed between), the
// number non-negative with digits, an optional "." and fraction and an optional exponent; without
// a unit the number is in `fileUnit`. The result is converted into `target`: the number's digits
// N 10^e times the seconds per unit of its unit, divided by those of the target, with a single
// rounding where numerator and denominator stay below 2^64 (at most 18 significant digits).
std::string ParseDuration(const std::string& text, TimeUnit fileUnit, TimeUnit target, long double& out);
