// Time systems of measurement files: their names, the start of the first point's day, and the
// conversion between a file's times and the hours the fit works in. Standard library only.
//
// Julian days begin at noon: JD 2457927.0 is 12 h UT, so the day of JD 2457927.38889 began at
// JD 2457926.5. The same holds for the reduced systems that keep the JD's noon (RJD, BTJD, BKJD);
// MJD and plain days begin at 0.
#pragma once

#include <optional>
#include <string>

#include "inputs_and_data.h"

// The system named as on the command line (h, min, s, d, jd, mjd, rjd, btjd, bkjd, ut); none for any
// other text.
std::optional<TimeSystem> TimeSystemNamed(const std::string& name);
// The command line's name ("jd") and the name shown in reports and plots ("JD").
std::string TimeSystemKey(TimeSystem system);
std::string TimeSystemLabel(TimeSystem system);
// Day-based systems count days; h, min and s count time of day.
bool IsDayBased(TimeSystem system);

// The start of the day that holds `time` (a day-based system), in that system: the value at 0 h
// UT of that day. 0 for h, min and s.
long double DayStartOf(TimeSystem system, long double time);

// A time of the system as hours since dayStart, and back. For h both are the identity.
long double HoursOf(TimeSystem system, long double time, long double dayStart);
long double TimeOfHours(TimeSystem system, long double hours, long double dayStart);
// A duration in hours as a span of the system's unit.
long double SpanOfHours(TimeSystem system, long double hours);
// A span of the system's unit (days for a day-based system) in hours.
long double HoursOfSpan(TimeSystem system, long double span);
// The unit of a span: "h", "min", "s" (also for UT clock times), or "d" for a day-based system.
std::string SpanUnit(TimeSystem system);

// The day the hours of a day-based system count from: its label and day start, "JD 2457926.5".
std::string DayText(const MeasurementSource& source);

// The calendar date (YYYY-MM-DD, UT) of the day the hours count from, for a system that fixes it
// (JD, MJD, RJD, BTJD, BKJD; the barycentric ones as written); "" for h, min, s and d.
std::string DayStartDate(const MeasurementSource& source);
