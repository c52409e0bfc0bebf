// Clock times, ISO date-times and durations with units, from their digits.
#include "time_stamps.h"

#include <cmath>
#include <cstdint>

#include "number_text.h"
#include "program_language.h"
#include "text_file.h"

namespace {

// Turns clock times, ISO date-times and durations from text into numbers, and converts between
// calendar dates, day numbers and Julian dates. The parsers gather digits in integers and divide
// once at the end, so no rounding errors build up digit by digit. ParseTimeStamp trims the text,
// reads an optional date into a day number through DaysFromCivil, then hands the same position to
// ParseClock for the rest. Both public parsers return an empty string on success and otherwise a
// message quoting the caller's untrimmed text, with the output back at its default. Day number 0
// is 1970-01-01 throughout.
constexpr int kMaxFractionDigits = 14;     // 86400 10^14 < 2^63: the count of units stays exact
constexpr int kMaxSignificantDigits = 18;  // 10^18 < 2^63

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The carriage return is stripped only at the end, where a line from a CRLF file leaves it. Text
// of blanks alone gives an empty string, because the second loop stops at a.
std::string Trimmed(const std::string& text) {
  std::size_t a = 0, b = text.size();
  while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t' || text[b - 1] == '\r')) --b;
  return text.substr(a, b - a);
}

std::string StampError(const std::string& text, const std::string& what) {
  return InLanguage("Zeitstempel {stamp}: {problem}", "time stamp {stamp}: {problem}",
                    {{"stamp", QuotedForMessage(text)}, {"problem", what}});
}

std::string DurationError(const std::string& text, const std::string& what) {
  return InLanguage("Dauer {duration}: {problem}", "duration {duration}: {problem}",
                    {{"duration", QuotedForMessage(text)}, {"problem", what}});
}

// Reads exactly `count` digits at pos into value.
bool FixedDigits(const std::string& s, std::size_t& pos, int count, int& value) {
  // On failure pos stays at the offending character and value holds the digits read so far. A
  // surplus digit is not noticed here but by the caller's next check: in "12:345:00" the minutes
  // read 34 and the "5" then fails the test for ":".
  value = 0;
  for (int i = 0; i < count; ++i, ++pos) {
    if (pos >= s.size() || !IsDigit(s[pos])) return false;
    value = value * 10 + (s[pos] - '0');
  }
  return true;
}

// The clock part "h:mm:ss[.f]" from pos on; pos ends after it.
std::string ParseClock(const std::string& original, const std::string& s, std::size_t& pos,
                       long double& seconds) {
  int hours = 0, minutes = 0, secs = 0;
  std::size_t hourDigits = 0;
  // Reading goes on to a third digit so that "123:00:00" is reported as a wrong number of hour
  // digits. The bound also keeps hours from overflowing on a long run of digits.
  while (pos < s.size() && IsDigit(s[pos]) && hourDigits < 3) {
    hours = hours * 10 + (s[pos] - '0');
    ++pos;
    ++hourDigits;
  }
  if (hourDigits == 0 || hourDigits > 2)
    return StampError(original, InLanguage("die Stunden brauchen eine oder zwei Ziffern (hh:mm:ss)", "the hours need one or two digits (hh:mm:ss)"));
  if (pos >= s.size() || s[pos] != ':') return StampError(original, InLanguage("nach den Stunden fehlt \":\" (hh:mm:ss)", "\":\" is missing after the hours (hh:mm:ss)"));
  ++pos;
  if (!FixedDigits(s, pos, 2, minutes)) return StampError(original, InLanguage("die Minuten brauchen zwei Ziffern (hh:mm:ss)", "the minutes need two digits (hh:mm:ss)"));
  if (pos >= s.size() || s[pos] != ':') return StampError(original, InLanguage("nach den Minuten fehlt \":\" (hh:mm:ss)", "\":\" is missing after the minutes (hh:mm:ss)"));
  ++pos;
  if (!FixedDigits(s, pos, 2, secs)) return StampError(original, InLanguage("die Sekunden brauchen zwei Ziffern (hh:mm:ss)", "the seconds need two digits (hh:mm:ss)"));
  if (hours > 23) return StampError(original, InLanguage("Stunden {n} über 23", "hours {n} above 23", {{"n", IntegerText(hours)}}));
  if (minutes > 59) return StampError(original, InLanguage("Minuten {n} über 59", "minutes {n} above 59", {{"n", IntegerText(minutes)}}));
  if (secs > 59) return StampError(original, InLanguage("Sekunden {n} über 59", "seconds {n} above 59", {{"n", IntegerText(secs)}}));
  // The count is in units of the last decimal read. For 03:25:10.0400 it starts at 12310, grows to
  // 123100400 over four decimals and is divided by 10^4. Trailing zeros count towards the limit of
  // decimals too.
  std::uint64_t count = static_cast<std::uint64_t>((hours * 60 + minutes) * 60 + secs);
  int fractionDigits = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    while (pos < s.size() && IsDigit(s[pos])) {
      if (++fractionDigits > kMaxFractionDigits)
        return StampError(original, InLanguage("mehr als {n} Nachkommastellen", "more than {n} decimals", {{"n", IntegerText(kMaxFractionDigits)}}));
      count = count * 10 + static_cast<std::uint64_t>(s[pos] - '0');
      ++pos;
    }
    if (fractionDigits == 0) return StampError(original, InLanguage("nach dem Punkt fehlen die Ziffern", "the digits after the point are missing"));
  }
  // count < 2^63 is exact in long double and 10^k is exact: one rounding.
  seconds = static_cast<long double>(count) / PowerOfTen(fractionDigits);
  return "";
}

}  // namespace

long long DaysFromCivil(long long year, int month, int day) {
  // The year is counted from March, so that a leap day is the last day of its year and shifts no
  // later month. January and February therefore belong to the year before.
  year -= month <= 2 ? 1 : 0;
  // Integer division truncates towards zero, so negative years are shifted first to round down:
  // year -1 gives era -1 and yearOfEra 399. yearOfEra thus stays within 0..399.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  // With March as month 0, (153 m + 2) / 5 is the number of days before month m: 0, 31, 61, 92 and
  // so on.
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 1970-01-01 itself the era is 4, the year of era 369 and the day of year 306, which gives
  // 584388 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long long day, long long& year, int& month, int& dayOfMonth) {
  day += 719468;
  // Rounds down for negative days as well, so that dayOfEra stays within 0..146096.
  const long long era = (day >= 0 ? day : day - 146096) / 146097;
  const long long dayOfEra = day - era * 146097;
  // The corrections take out the leap days before dividing by 365. On the last day of an era,
  // 146096 - 100 + 4 - 1 = 145999 gives year 399, where the plain quotient would give 400.
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
  dayOfMonth = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  // January and February go back to the following civil year, undoing the shift made in
  // DaysFromCivil.
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

std::string DateText(long long day) {
  long long year = 0;
  int month = 0, dayOfMonth = 0;
  CivilFromDays(day, year, month, dayOfMonth);
  auto two = [](int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); };
  std::string y = IntegerText(year < 0 ? -year : year);
  // The padding is applied to the absolute value and the sign put in front afterwards, so year -5
  // reads "-0005". Years above 9999 keep all their digits.
  if (y.size() < 4) y.insert(0, 4 - y.size(), '0');
  return (year < 0 ? "-" : "") + y + "-" + two(month) + "-" + two(dayOfMonth);
}

TimeStamp UtFromJulianDate(long double jd) {
  TimeStamp stamp;
  stamp.hasDate = true;
  // Julian days begin at noon, hence the half day: 2440588.0 gives 0.5, which is day 0 and 43200
  // s.
  const long double fromEpoch = jd - 2440587.5L;
  // Floor, not truncation, keeps the seconds non-negative before 1970: -0.25 becomes day -1 and
  // 64800 s.
  const long double day = std::floor(fromEpoch);
  stamp.day = static_cast<long long>(day);
  stamp.secondsOfDay = (fromEpoch - day) * 86400;
  if (!(stamp.secondsOfDay < 86400)) {  // a fraction just below 1 can round up to a whole day
    stamp.secondsOfDay = 0;
    ++stamp.day;
  }
  return stamp;
}

long double JulianDateAtMidnight(long long day) { return 2440587.5L + static_cast<long double>(day); }

long double SecondsFrom(const TimeStamp& stamp, long long referenceDay) {
  if (!stamp.hasDate) return stamp.secondsOfDay;
  // The day difference is formed in integers, so only the final addition rounds. A stamp before
  // the reference day gives negative seconds.
  return static_cast<long double>((stamp.day - referenceDay) * 86400) + stamp.secondsOfDay;
}

std::string ParseTimeStamp(const std::string& text, TimeStamp& out) {
  out = TimeStamp{};
  std::string s = Trimmed(text);
  if (s.empty()) return StampError(text, InLanguage("leer", "empty"));
  if (s.front() == '[') {
    if (s.back() != ']') return StampError(text, InLanguage("die schließende Klammer \"]\" fehlt", "the closing bracket \"]\" is missing"));
    // The size is at least 2 here, since a lone "[" already fails the test for the closing
    // bracket; the subtraction cannot wrap around.
    s = Trimmed(s.substr(1, s.size() - 2));
  }
  std::size_t pos = 0;
  // A date "YYYY-MM-DD" starts with four digits and a "-".
  if (s.size() >= 5 && IsDigit(s[0]) && IsDigit(s[1]) && IsDigit(s[2]) && IsDigit(s[3]) && s[4] == '-') {
    int year = 0, month = 0, day = 0;
    FixedDigits(s, pos, 4, year);
    ++pos;
    // The order of the conditions matters: pos steps over the second "-" only once that character
    // has been checked.
    if (!FixedDigits(s, pos, 2, month) || pos >= s.size() || s[pos] != '-' ||
        !FixedDigits(s, ++pos, 2, day))
      return StampError(text, InLanguage("das Datum hat nicht die Form JJJJ-MM-TT", "the date does not have the form YYYY-MM-DD"));
    // This has to come before the table lookup below, which uses month - 1 as its index.
    if (month < 1 || month > 12) return StampError(text, InLanguage("Monat {month} gibt es nicht", "month {month} does not exist", {{"month", IntegerText(month)}}));
    static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int monthDays = kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day < 1 || day > monthDays)
      return StampError(text, InLanguage("Tag {day} gibt es im Monat {month} nicht", "day {day} does not exist in month {month}",
                                         {{"day", IntegerText(day)}, {"month", IntegerText(month)}}));
    // A date without a clock time is refused, and just one separator is skipped; a second blank
    // would fail in ParseClock as missing hour digits.
    if (pos >= s.size() || (s[pos] != 'T' && s[pos] != ' '))
      return StampError(text, InLanguage("nach dem Datum fehlt \"T\" und die Uhrzeit", "\"T\" and the clock time are missing after the date"));
    ++pos;
    out.hasDate = true;
    out.day = DaysFromCivil(year, month, day);
  }
  const std::string error = ParseClock(text, s, pos, out.secondsOfDay);
  if (!error.empty()) {
    // The date may already be stored at this point, so the whole stamp is reset.
    out = TimeStamp{};
    return error;
  }
  // "Z" is accepted only after a date-time; behind a bare clock time it is reported as an
  // unexpected character.
  if (out.hasDate && pos < s.size() && s[pos] == 'Z') ++pos;
  if (pos < s.size()) {
    out = TimeStamp{};
    if (s[pos] == '+' || s[pos] == '-')
      return StampError(text, InLanguage("Zeitzonen werden nicht umgerechnet; nur UT (ohne Angabe oder \"Z\")",
                                         "time zones are not converted; only UT (without a zone or \"Z\")"));
    return StampError(text, InLanguage("unerwartete Zeichen nach der Uhrzeit: {text}", "unexpected characters after the clock time: {text}",
                                       {{"text", QuotedForMessage(s.substr(pos))}}));
  }
  return "";
}

int UnwrapMidnights(std::vector<long double>& secondsOfDay) {
  int days = 0;
  long double previous = 0;
  for (std::size_t i = 0; i < secondsOfDay.size(); ++i) {
    const long double raw = secondsOfDay[i];
    // Raw values are compared, not shifted ones, which is why previous is saved before the element
    // is overwritten. {86390, 5, 20} becomes {86390, 86405, 86420} with 1 returned, while a small
    // step back such as 100 to 90 starts no new day.
    if (i > 0 && raw < previous - 43200) ++days;
    previous = raw;
    secondsOfDay[i] = raw + 86400.0L * days;
  }
  return days;
}

long double SecondsPerUnit(TimeUnit unit) {
  switch (unit) {
    case TimeUnit::kSecond: return 1;
    case TimeUnit::kMinute: return 60;
    case TimeUnit::kHour: return 3600;
    case TimeUnit::kDay: return 86400;
  }
  return 1;
}

const char* UnitSuffix(TimeUnit unit) {
  switch (unit) {
    case TimeUnit::kSecond: return "s";
    case TimeUnit::kMinute: return "min";
    case TimeUnit::kHour: return "h";
    case TimeUnit::kDay: return "d";
  }
  return "";
}

std::string ParseDuration(const std::string& text, TimeUnit fileUnit, TimeUnit target, long double& out) {
  out = 0;
  const std::string s = Trimmed(text);
  if (s.empty()) return DurationError(text, InLanguage("leer", "empty"));
  std::size_t pos = 0;
  if (s[0] == '-') return DurationError(text, InLanguage("eine Dauer kann nicht negativ sein", "a duration cannot be negative"));
  if (s[0] == '+') ++pos;
  std::uint64_t digits = 0;
  int significant = 0, exponent = 0, mantissaDigits = 0;
  bool point = false;
  for (; pos < s.size(); ++pos) {
    const char c = s[pos];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c == ',') return DurationError(text, InLanguage("Dezimalkomma; das Dezimalzeichen ist \".\"", "decimal comma; the decimal separator is \".\""));
    if (!IsDigit(c)) break;
    ++mantissaDigits;
    // Each decimal lowers the exponent, leading zeros included: "0.04" ends as digits 4 and
    // exponent -2.
    if (point) --exponent;
    // Leading zeros do not use up significant digits, but mantissaDigits has counted them, so that
    // "0" still passes as a number.
    if (significant == 0 && c == '0') continue;
    if (++significant > kMaxSignificantDigits)
      return DurationError(text, InLanguage("mehr als {n} gültige Ziffern", "more than {n} significant digits",
                                        {{"n", IntegerText(kMaxSignificantDigits)}}));
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (mantissaDigits == 0) return DurationError(text, InLanguage("keine Zahl am Anfang", "no number at the start"));
  // An "e" is taken as an exponent only when a digit follows, with or without a sign. Otherwise it
  // stays in the text and is reported as an unknown unit.
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E') && pos + 1 < s.size() &&
      (IsDigit(s[pos + 1]) || ((s[pos + 1] == '+' || s[pos + 1] == '-') && pos + 2 < s.size() && IsDigit(s[pos + 2])))) {
    ++pos;
    int sign = 1;
    if (s[pos] == '+' || s[pos] == '-') sign = s[pos++] == '-' ? -1 : 1;
    int e = 0;
    // e stops growing once it reaches 100000, so it cannot overflow, while the remaining digits
    // are still consumed.
    for (; pos < s.size() && IsDigit(s[pos]); ++pos)
      if (e < 100000) e = e * 10 + (s[pos] - '0');
    exponent += sign * e;
  }
  while (pos < s.size() && s[pos] == ' ') ++pos;
  const std::string unitText = s.substr(pos);
  TimeUnit unit = fileUnit;
  if (unitText == "ms") {
    // Milliseconds are handled as seconds with a smaller exponent, which keeps the scaling in
    // powers of ten: "40ms" is 40 with exponent -3.
    unit = TimeUnit::kSecond;
    exponent -= 3;
  } else if (unitText == "s") {
    unit = TimeUnit::kSecond;
  } else if (unitText == "min") {
    unit = TimeUnit::kMinute;
  } else if (unitText == "h") {
    unit = TimeUnit::kHour;
  } else if (unitText == "d") {
    unit = TimeUnit::kDay;
  } else if (!unitText.empty()) {
    return DurationError(text, InLanguage("unbekannte Einheit {unit} (erlaubt: ms, s, min, h, d oder keine für die Einheit der Datei)",
                                           "unknown unit {unit} (allowed: ms, s, min, h, d or none for the file's unit)",
                                           {{"unit", QuotedForMessage(unitText)}}));
  }
  if (exponent > 4000 || exponent < -4000) return DurationError(text, InLanguage("Exponent außerhalb des Bereichs", "exponent out of range"));
  long double numerator = static_cast<long double>(digits) * SecondsPerUnit(unit);
  long double denominator = SecondsPerUnit(target);
  // A negative power of ten goes into the denominator, since 10^-k has no exact binary form:
  // "0.04s" in seconds is 4 / 100, rounded once.
  if (exponent >= 0)
    numerator *= PowerOfTen(exponent);
  else
    denominator *= PowerOfTen(-exponent);
  out = numerator / denominator;
  // Written as a negated comparison so that infinity and NaN are refused as well.
  if (!(out < 1e4000L)) {
    out = 0;
    return DurationError(text, InLanguage("zu groß", "too large"));
  }
  return "";
}
