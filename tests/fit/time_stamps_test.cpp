// Clock times, ISO date-times and durations with units: exact values against the compiler's
// correctly rounded literals, day numbers against counting the days, and the messages of bad texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "time_stamps.h"

namespace {

// Brackets and spaces around the time change nothing: the first three cases all give 3 * 3600 + 25
// * 60 + 10.04 = 12310.04. The fraction has to join the whole seconds without a second rounding,
// because a parser that rounds 0.04 first and adds 12310 afterwards can end one bit away from the
// literal.
TEST(ParseTimeStamp, ClockTimesAreTheNearestLongDoubleToTheirDigits) {
  const struct {
    const char* text;
    long double seconds;
  } cases[] = {{"03:25:10.0400", 12310.04L},
               {"[03:25:10.0400]", 12310.04L},
               {" [ 03:25:10.0400 ] ", 12310.04L},
               {"3:25:10", 12310},
               {"00:00:00", 0},
               {"23:59:59.99999999999999", 86399.99999999999999L},
               {"12:34:56.789", 45296.789L},
               {"00:00:00.1", 0.1L},
               {"01:02:03.0000000000001", 3723.0000000000001L}};
  for (const auto& c : cases) {
    TimeStamp stamp;
    EXPECT_EQ(ParseTimeStamp(c.text, stamp), "") << c.text;
    EXPECT_FALSE(stamp.hasDate);
    EXPECT_EQ(stamp.secondsOfDay, c.seconds) << c.text;  // bit for bit
  }
}

// Days since 1970-01-01 by counting them, year by year and month by month.
long long CountedDays(int year, int month, int day) {
  // Gregorian rule: 2000 is a leap year because 400 divides it, 2100 is not.
  auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  long long days = 0;
  // At most one of these two loops runs: years from 1970 on are added, earlier ones subtracted.
  // For 1969-12-31 the second gives -365, the months before December add 334 and the day adds 30,
  // so the result is -1.
  for (int y = 1970; y < year; ++y) days += leap(y) ? 366 : 365;
  for (int y = year; y < 1970; ++y) days -= leap(y) ? 366 : 365;
  // The leap day counts only once February is over, so 2024-02-29 gets 31 + 28 = 59 and 2024-03-01
  // gets 31 + 29 = 60.
  for (int m = 1; m < month; ++m) days += lengths[m - 1] + (m == 2 && leap(year) ? 1 : 0);
  return days + day - 1;
}

// Either "T" or a space may separate date and time, and a closing "Z" alters nothing. The 1969
// case has a negative day, yet its seconds still count forward from that day's midnight.
TEST(ParseTimeStamp, IsoDateTimesGiveTheDayAndTheSecondsOfDay) {
  const struct {
    const char* text;
    int year, month, day;
    long double seconds;
  } cases[] = {{"2024-01-01T00:00:00.123", 2024, 1, 1, 0.123L},
               {"2024-01-01T00:00:00.123Z", 2024, 1, 1, 0.123L},
               {"2024-02-29T12:00:00", 2024, 2, 29, 43200},
               {"2000-03-01 23:59:59.5", 2000, 3, 1, 86399.5L},
               {"1969-12-31T03:25:10.04Z", 1969, 12, 31, 12310.04L},
               {"2100-12-31T00:00:01", 2100, 12, 31, 1}};
  for (const auto& c : cases) {
    TimeStamp stamp;
    ASSERT_EQ(ParseTimeStamp(c.text, stamp), "") << c.text;
    EXPECT_TRUE(stamp.hasDate);
    EXPECT_EQ(stamp.day, CountedDays(c.year, c.month, c.day)) << c.text;
    EXPECT_EQ(stamp.secondsOfDay, c.seconds) << c.text;
  }
  // 54 years of 365 days are 19710, and the 13 leap days from 1972 to 2020 make 19723.
  EXPECT_EQ(DaysFromCivil(2024, 1, 1), 19723);
  // Julian days begin at noon, so a midnight ends in .5: 2440587.5 for 1970-01-01 plus 19723 gives
  // 2460310.5.
  EXPECT_EQ(JulianDateAtMidnight(DaysFromCivil(2024, 1, 1)), 2460310.5L);  // JD of 2024 January 1.0
  EXPECT_EQ(JulianDateAtMidnight(DaysFromCivil(2000, 1, 1)), 2451544.5L);
}

TEST(CivilFromDays, InvertsDaysFromCivilOverFourHundredYearsAndMore) {
  // Every day from 1600-01-01 to 2400-12-31, against counting forward day by day.
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // This number is computed once and then only incremented in the header of the innermost loop, so
  // it runs on across month and year ends. A single wrong step would put every later date out of
  // line.
  long long day = DaysFromCivil(1600, 1, 1);
  EXPECT_EQ(day, CountedDays(1600, 1, 1));
  for (int year = 1600; year <= 2400; ++year) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    for (int month = 1; month <= 12; ++month)
      for (int d = 1; d <= lengths[month - 1] + (month == 2 && leap ? 1 : 0); ++d, ++day) {
        // Month 0 and day 0 exist in no date, so outputs that CivilFromDays left unset would fail
        // the comparison.
        long long y = 0;
        int m = 0, dd = 0;
        CivilFromDays(day, y, m, dd);
        // ASSERT stops at the first wrong date; otherwise one slip could report nearly all of the
        // 292560 days.
        ASSERT_TRUE(y == year && m == month && dd == d) << year << "-" << month << "-" << d;
        ASSERT_EQ(DaysFromCivil(year, month, d), day);
      }
  }
  EXPECT_EQ(DateText(DaysFromCivil(2024, 1, 1)), "2024-01-01");
  // A year below 1000 is padded to four digits.
  EXPECT_EQ(DateText(DaysFromCivil(987, 11, 9)), "0987-11-09");
}

// These dates are whole quarters of a day, which binary holds exactly, so the seconds can be
// compared without a tolerance. The last case lies before 1970: a quarter day before midnight must
// become day -1 with 64800 s, which needs rounding down and not towards zero.
TEST(UtFromJulianDate, DayAndSecondsOfDay) {
  const struct {
    long double jd;
    const char* date;
    long double seconds;
  } cases[] = {{2460310.5L, "2024-01-01", 0},
               {2460311.0L, "2024-01-01", 43200},
               // 810.25 d before 2024-01-01 0 h: 730 d to 2022-01-01, 81 more to 2021-10-12, then 18 h.
               {2459500.25L, "2021-10-12", 64800},
               {2457000 + 2510.75L, "2021-10-23", 21600},  // BTJD 2510.75: 10.5 d later
               {2440587.5L - 0.25L, "1969-12-31", 64800}};
  for (const auto& c : cases) {
    const TimeStamp stamp = UtFromJulianDate(c.jd);
    EXPECT_EQ(DateText(stamp.day), c.date);
    EXPECT_EQ(stamp.secondsOfDay, c.seconds) << c.date;
  }
  // 03:25:10.04 on 2024-01-01: the seconds of day within the Julian date's own resolution (2^-42 d).
  const TimeStamp stamp = UtFromJulianDate(2460310.5L + 12310.04L / 86400);
  EXPECT_EQ(stamp.day, DaysFromCivil(2024, 1, 1));
  // The tolerance is one step of the Julian date turned into seconds, about 2e-8 s.
  EXPECT_NEAR(static_cast<double>(stamp.secondsOfDay), 12310.04, 86400 * 0x1p-42);
}

TEST(ParseTimeStamp, RunsOverMidnightStayMonotone) {
  const char* texts[] = {"2024-01-01T23:59:59.96", "2024-01-01T23:59:59.9999", "2024-01-02T00:00:00.03",
                         "2024-01-02T00:00:01"};
  std::vector<long double> seconds;
  for (const char* text : texts) {
    TimeStamp stamp;
    ASSERT_EQ(ParseTimeStamp(text, stamp), "");
    // All stamps are measured from the same midnight, so 0.03 s into the next day becomes 86400.03
    // and the order survives the change of date.
    seconds.push_back(SecondsFrom(stamp, DaysFromCivil(2024, 1, 1)));
  }
  EXPECT_EQ(seconds[0], 86399.96L);
  EXPECT_EQ(seconds[2], 86400.03L);
  for (std::size_t i = 1; i < seconds.size(); ++i) EXPECT_LT(seconds[i - 1], seconds[i]);

  // Clock times carry no date, so a drop in value is taken as a midnight, and from there on
  // another 86400 is added in place. 0.5 after 86399.5 becomes 86400.5, and 5 after 86000 is the
  // second drop: 5 + 2 * 86400 = 172805.
  std::vector<long double> clock = {86390, 86399.5L, 0.5L, 10, 86000, 5};
  EXPECT_EQ(UnwrapMidnights(clock), 2);
  const std::vector<long double> expected = {86390, 86399.5L, 86400.5L, 86410, 172400, 172805};
  EXPECT_EQ(clock, expected);
}

// Second 60 is refused, so a leap second does not parse, and "Z" is accepted only after a date.
TEST(ParseTimeStamp, BadStampsAreNamedWithWhatIsWrong) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {{"03:61:10", "Minuten 61 über 59"},
               {"24:00:00", "Stunden 24 über 23"},
               {"03:25:60", "Sekunden 60 über 59"},
               {"[03:25:10.04", "\"]\""},
               {"03:25", "nach den Minuten fehlt"},
               {"3:5:10", "die Minuten brauchen zwei Ziffern"},
               {"123:00:00", "die Stunden brauchen eine oder zwei Ziffern"},
               {"03:25:10.", "nach dem Punkt fehlen die Ziffern"},
               {"03:25:10.123456789012345", "mehr als 14 Nachkommastellen"},
               {"03:25:10,04", "unerwartete Zeichen"},
               {"2023-02-29T00:00:00", "Tag 29 gibt es im Monat 2 nicht"},
               {"2024-13-01T00:00:00", "Monat 13 gibt es nicht"},
               {"2024-01-01", "nach dem Datum fehlt \"T\""},
               {"2024-01-01T00:00:00+02:00", "Zeitzonen"},
               {"03:25:10Z", "unerwartete Zeichen"},
               {"", "leer"}};
  for (const auto& c : cases) {
    TimeStamp stamp;
    const std::string message = ParseTimeStamp(c.text, stamp);
    // The message must quote the stamp whole, as it was given, so that a user can find it in the
    // data.
    EXPECT_NE(message.find(std::string("Zeitstempel \"") + c.text + "\""), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    // Several cases fail only after valid hours and minutes have been read; even then no partial
    // sum may reach the stamp.
    EXPECT_EQ(stamp.secondsOfDay, 0);
  }
}

// The file's unit applies only to a bare number; a unit in the text overrides it, as "40ms" does
// in a file of days. Since 0.04 has no exact binary form, rounding it before dividing by 3600
// would round twice and could miss 1/90000 by a bit.
TEST(ParseDuration, UnitsAreConvertedWithOneRounding) {
  const struct {
    const char* text;
    TimeUnit file, target;
    long double expected;
  } cases[] = {{"0.04s", TimeUnit::kHour, TimeUnit::kHour, 1.0L / 90000},  // 0.04 / 3600 = 1/90000
               {"0.04", TimeUnit::kSecond, TimeUnit::kHour, 1.0L / 90000},
               {"40ms", TimeUnit::kDay, TimeUnit::kSecond, 0.04L},
               {"2min", TimeUnit::kHour, TimeUnit::kSecond, 120},
               {"1.5 min", TimeUnit::kHour, TimeUnit::kHour, 0.025L},
               {"0.1h", TimeUnit::kDay, TimeUnit::kSecond, 360},
               {"0.001d", TimeUnit::kHour, TimeUnit::kSecond, 86.4L},
               {"1e-3d", TimeUnit::kHour, TimeUnit::kSecond, 86.4L},
               {"0.001d", TimeUnit::kHour, TimeUnit::kHour, 0.024L},
               {"2.5", TimeUnit::kHour, TimeUnit::kHour, 2.5L},
               {"+00.0400 s", TimeUnit::kHour, TimeUnit::kSecond, 0.04L},
               {"0.1", TimeUnit::kDay, TimeUnit::kMinute, 144},
               {"7", TimeUnit::kMinute, TimeUnit::kDay, 7.0L / 1440}};
  for (const auto& c : cases) {
    // No case expects -1, so a value that was never written shows up.
    long double value = -1;
    EXPECT_EQ(ParseDuration(c.text, c.file, c.target, value), "") << c.text;
    EXPECT_EQ(value, c.expected) << c.text;  // bit for bit
  }
}

// The number ends where it can no longer continue and the rest is taken as the unit: "1.2.3s"
// reads as 1.2 with the unit ".3s". The case with ten digits on each side of the point exceeds the
// limit of 18 by its total, not by either side.
TEST(ParseDuration, BadDurationsAreNamedWithWhatIsWrong) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {{"-0.04s", "negativ"},
               {"0,04s", "Dezimalkomma"},
               {"2 mins", "unbekannte Einheit \"mins\""},
               {"s", "keine Zahl"},
               {"", "leer"},
               {"1.2.3s", "unbekannte Einheit \".3s\""},
               {"1234567890.1234567890s", "mehr als 18 gültige Ziffern"},
               {"1e99999d", "Exponent"}};
  for (const auto& c : cases) {
    long double value = -1;
    const std::string message = ParseDuration(c.text, TimeUnit::kHour, TimeUnit::kSecond, value);
    EXPECT_NE(message.find(std::string("Dauer \"") + c.text + "\""), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

}  // namespace
