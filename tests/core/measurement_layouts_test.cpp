// Tests of the measurement files that other programs and archives write: columns separated by
// commas, tabs or blanks, comments and a header line, the choice of columns, files without errors,
// time systems and their conversion to hours, the time window, long series, and TESS light curves
// as FITS files (built here with cfitsio).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fits_light_curve.h"
#include "light_curve_fixtures.h"
#include "measurement_reader.h"
#include "input_echo.h"
#include "message_catalogue.h"
#include "test_support.h"
#include "time_system.h"

namespace {

// One hour has 3600000 ms, so this is about 2.8e-7 h. It bounds the error of times that went
// through a text file or a day count, where bit-equality cannot be asked for.
constexpr long double kMillisecondInHours = 1.0L / 3600000;

// The expected content of one data slot: the time in hours after conversion, and the error after
// the magnification factor.
struct Point {
  long double time, flux, error;
};

// A refused file leaves through the exception, so no data set comes back. The test that checks
// what a fault leaves behind therefore calls ReadMeasurements itself with a data set of its own.
DataSet Read(const std::string& name, const MeasurementReadOptions& options = {}, long double factor = 1) {
  DataSet data;
  ReadMeasurements(name, factor, data, options);
  return data;
}

// Data slots count from 1 and the expected points from 0, hence the i + 1. The ASSERT on the count
// leaves only this helper, so the calling test still goes on to its checks of the source.
void ExpectPoints(const DataSet& data, const std::vector<Point>& points) {
  ASSERT_EQ(data.pointCount, static_cast<int>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i + 1);
    // These comparisons are exact, so the expected values need the L suffix: 0.98 as a double
    // literal differs from 0.98L in its last bits and would fail.
    EXPECT_EQ(data.times[i + 1], points[i].time);
    EXPECT_EQ(data.fluxes[i + 1], points[i].flux);
    EXPECT_EQ(data.fluxErrors[i + 1], points[i].error);
  }
}

// Column numbers count from 1. An error column of 0 says that the file has none: each point then
// gets the error 1 and errorsFromScatter is set.
MeasurementReadOptions Columns(int time, int flux, int error) {
  MeasurementReadOptions options;
  options.timeColumn = time;
  options.fluxColumn = flux;
  options.errorColumn = error;
  return options;
}

// The system and its flag are set together. Tests that fill the options by hand, as the one with
// minutes does, set both as well.
MeasurementReadOptions InSystem(TimeSystem system) {
  MeasurementReadOptions options;
  options.timeSystem = system;
  options.timeSystemGiven = true;
  return options;
}

// One file content with everything the reader should make of it. The notes are compared as a whole
// list, so an empty list also demands that the reader reports nothing.
struct LayoutCase {
  const char* name;
  std::string bytes;
  MeasurementReadOptions options;
  std::vector<Point> points;  // errors of 1 stand for "from the scatter"
  bool errorsFromScatter;
  std::vector<std::string> notes;
};

TEST(ColumnFiles, ReadTheLayoutsObserversWrite) {
  const LayoutCase cases[] = {
      {"commas", "1.5,0.98,0.01\r\n2.5,0.97,0.02\r\n", {}, {{1.5L, 0.98L, 0.01L}, {2.5L, 0.97L, 0.02L}}, false, {}},
      {"tabs, blanks around the fields", "1.5\t 0.98 \t0.01\n2.5\t0.97\t0.02\n", {},
       {{1.5L, 0.98L, 0.01L}, {2.5L, 0.97L, 0.02L}}, false, {}},
      {"runs of blanks, leading blanks", "  1.5   0.98  0.01\n 2.5 0.97 0.02  \n", {},
       {{1.5L, 0.98L, 0.01L}, {2.5L, 0.97L, 0.02L}}, false, {}},
      {"comments anywhere, a header named in a note",
       "# eclipse of 2017-06-23\n% second comment\ntime flux error\n1.5 0.98 0.01\n# between\n\n2.5 0.97 0.02\n",
       {}, {{1.5L, 0.98L, 0.01L}, {2.5L, 0.97L, 0.02L}}, false,
       {"Kopfzeile (Zeile 3) übersprungen: \"time flux error\""}},
      {"comma header", "JD,flux,err\n1.5,0.98,0.01\n", {}, {{1.5L, 0.98L, 0.01L}}, false,
       {"Kopfzeile (Zeile 1) übersprungen: \"JD,flux,err\""}},
      {"two columns: errors from the scatter", "1.5 0.98\n2.5 0.97\n", {}, {{1.5L, 0.98L, 1}, {2.5L, 0.97L, 1}},
       true, {}},
      {"four columns: the first three", "1.5 0.98 0.01 7\n", {}, {{1.5L, 0.98L, 0.01L}}, false, {}},
      {"chosen columns with an error", "7 0.01 1.5 0.98\n", Columns(3, 4, 2), {{1.5L, 0.98L, 0.01L}}, false, {}},
      {"chosen columns without an error", "0.5 1.5 0.98 0.97\n", Columns(2, 3, 0), {{1.5L, 0.98L, 1}}, true, {}},
      {"exponents and signs", "1.25E1,-9.8e-1,+3E-2\n", {}, {{12.5L, -0.98L, 0.03L}}, false, {}},
      // A text column does not keep the commas from separating the fields.
      {"commas with text columns, chosen columns", "2024-01-01T00:00:00,1.5,0.98,0.01,ok\n2024-01-01T01:00:00,2.5,0.97,0.02,ok\n",
       Columns(2, 3, 4), {{1.5L, 0.98L, 0.01L}, {2.5L, 0.97L, 0.02L}}, false, {}},
      {"commas, a text column behind the chosen ones", "1.5,0.98,ok\n", Columns(1, 2, 0), {{1.5L, 0.98L, 1}}, true, {}},
      {"a comma at the end of each line", "1.5,0.98,0.01,\n2.5,0.97,0.02,\n", {},
       {{1.5L, 0.98L, 0.01L}, {2.5L, 0.97L, 0.02L}}, false, {}},
      {"an empty field not chosen", "1.5,,0.98,0.01\n", Columns(1, 3, 4), {{1.5L, 0.98L, 0.01L}}, false, {}},
      // Editors on Windows put the UTF-8 byte order mark before the first line.
      {"byte order mark before commas", "\xEF\xBB\xBF" "1.5,0.98,0.01\r\n", {}, {{1.5L, 0.98L, 0.01L}}, false, {}},
      {"byte order mark before a header", "\xEF\xBB\xBFJD,flux,err\r\n1.5,0.98,0.01\r\n", {},
       {{1.5L, 0.98L, 0.01L}}, false, {"Kopfzeile (Zeile 1) übersprungen: \"JD,flux,err\""}},
      {"byte order mark before blanks", "\xEF\xBB\xBF" "1.5 0.98 0.01\n", {}, {{1.5L, 0.98L, 0.01L}}, false, {}},
      {"byte order mark on a line of its own", "\xEF\xBB\xBF\r\n1.5,0.98,0.01\r\n", {}, {{1.5L, 0.98L, 0.01L}},
       false, {}},
  };
  const TemporaryDirectory directory;
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("reihe.txt", c.bytes);
    const DataSet data = Read("reihe.txt", c.options);
    ExpectPoints(data, c.points);
    EXPECT_EQ(data.source.errorsFromScatter, c.errorsFromScatter);
    EXPECT_EQ(NoteTexts(data.source), c.notes);
    EXPECT_EQ(data.source.timeSystem, TimeSystem::kHours);
  }
}

struct ColumnFault {
  const char* name;
  std::string bytes;
  MeasurementReadOptions options;
  int line;
  std::string problem;
};

TEST(ColumnFiles, RefuseFaultsNamingLineAndColumn) {
  const ColumnFault cases[] = {
      {"decimal comma between blanks", "# x\n1.5 0,98 0.01\n", {}, 2,
       "Spalte 2 (Fluss) hat ein Dezimalkomma: \"0,98\"; nur der Dezimalpunkt ist erlaubt"},
      {"decimal comma in a tab file", "1.5\t0.98\t0.01\n2,5\t0.97\t0.02\n", {}, 2,
       "Spalte 1 (Zeit) hat ein Dezimalkomma: \"2,5\"; nur der Dezimalpunkt ist erlaubt"},
      {"text in a later line", "1.5 0.98 0.01\n2.5 abc 0.01\n", {}, 2, "Spalte 2 (Fluss) ist keine Zahl: \"abc\""},
      {"a second header", "time flux\n1 2\nmore text\n", {}, 3, "Spalte 1 (Zeit) ist keine Zahl: \"more\""},
      {"a short line", "1.5 0.98 0.01\n2.5 0.97\n", {}, 2,
       "Spalte 3 (Flussfehler) fehlt: die Zeile hat nur 2 Spalten"},
      {"a chosen column beyond the line", "1.5 0.98\n", Columns(1, 2, 5), 1,
       "Spalte 5 (Flussfehler) fehlt: die Zeile hat nur 2 Spalten"},
      {"only one column after a header", "# c\nflux\n0.98\n", {}, 3,
       "nur eine Spalte; gebraucht werden Zeit und Fluss"},
      {"zero error", "1 2 0\n", {}, 1, "Flussfehler ist nach der Vergrößerung null"},
      // Commas separate the fields whatever the fields hold: the bad field is named.
      {"a text column chosen", "2024-01-01T00:00:00,1.0,0.01,ok,0.02\n", Columns(2, 4, 5), 1,
       "Spalte 4 (Fluss) ist keine Zahl: \"ok\""},
      {"a text time by default", "2024-01-01T00:00:00,1.0,0.01\n", {}, 1,
       "Spalte 1 (Zeit) ist keine Zahl: \"2024-01-01T00:00:00\""},
      {"nan between commas", "1.5,0.98,0.01\n2.5,nan,0.01\n", {}, 2, "Spalte 2 (Fluss) ist keine Zahl: \"nan\""},
      {"nan in the first point", "1.5,nan,0.01\n", {}, 1, "Spalte 2 (Fluss) ist keine Zahl: \"nan\""},
      {"an empty field", "1.5,,0.01\n", {}, 1, "Spalte 2 (Fluss) ist leer"},
      {"an empty field in a later line", "1.5,0.98,0.01\n2.5,0.97,\n", {}, 2, "Spalte 3 (Flussfehler) ist leer"},
      {"a comma at the end, its empty field chosen", "1.5,0.98,\n", Columns(1, 2, 3), 1,
       "Spalte 3 (Flussfehler) ist leer"},
      {"a second header line", "time,flux,err\nd,rel,rel\n1.5,0.98,0.01\n", {}, 2,
       "Spalte 1 (Zeit) ist keine Zahl: \"d\"; nur eine Kopfzeile vor dem ersten Punkt wird übersprungen "
       "(Zeile 1)"},
      {"a second header line with blanks", "time flux err\nd rel rel\n1.5 0.98 0.01\n", {}, 2,
       "Spalte 1 (Zeit) ist keine Zahl: \"d\"; nur eine Kopfzeile vor dem ersten Punkt wird übersprungen "
       "(Zeile 1)"},
      {"a byte order mark in a later line", "1.5,0.98,0.01\n\xEF\xBB\xBF" "2.5,0.97,0.02\n", {}, 2,
       "Spalte 1 (Zeit) ist keine Zahl: \"ï»¿2.5\""},
      {"columns chosen for a ; file", "1;2;3\n", Columns(1, 2, 3), 0,
       "die Wahl der Spalten gilt nur für Dateien, deren Spalten durch Komma, Tabulator oder Leerzeichen "
       "getrennt sind, nicht durch \";\""},
  };
  const TemporaryDirectory directory;
  for (const ColumnFault& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("fehler.txt", c.bytes);
    DataSet data;
    data.times[1] = 42;
    try {
      ReadMeasurements("fehler.txt", 1, data, c.options);
      ADD_FAILURE() << "no error";
    } catch (const MeasurementFileError& error) {
      EXPECT_EQ(error.Line(), c.line);
      EXPECT_EQ(ProblemText(error), c.problem);
    }
    EXPECT_EQ(data.pointCount, 0);
    EXPECT_EQ(data.times[1], 42);
  }
}

// Day starts and hours worked out by hand from the definitions (JD days begin at noon, MJD at
// midnight, RJD = JD - 2400000, BTJD = BJD - 2457000, BKJD = BJD - 2454833).
TEST(TimeSystems, ConvertToHoursSinceTheFirstDayToAMillisecond) {
  // For the systems that count days, hours = (time - dayStart) * 24. BTJD 1234.25 lies before the
  // noon-based half day 1234.5, so its day began at 1233.5 and 0.75 d give 18 h. MJD and plain
  // days begin at whole numbers: 57926.25 gives 0.25 d, which is 6 h. Hours, minutes and seconds
  // have the day start 0 and are only scaled: 754.5 min / 60 = 12.575 h.
  struct Case {
    const char* key;
    long double time, dayStart, hours;
  } cases[] = {
      {"h", 21.5L, 0, 21.5L},
      {"min", 754.5L, 0, 12.575L},
      {"s", 45270, 0, 12.575L},
      {"d", 3.25L, 3, 6},
      {"jd", 2457927.38889L, 2457926.5L, 21.33336L},  // 0.88889 d after 0 h of the 23rd
      {"jd", 2457927.0L, 2457926.5L, 12},             // noon
      {"jd", 2457927.5L, 2457927.5L, 0},              // midnight begins the next day
      {"jd", 2457927.49999L, 2457926.5L, 23.99976L},
      {"mjd", 57926.25L, 57926, 6},
      {"rjd", 57927.38889L, 57926.5L, 21.33336L},
      {"btjd", 1234.75L, 1234.5L, 6},
      {"btjd", 1234.25L, 1233.5L, 18},
      {"bkjd", 1000.6L, 1000.5L, 2.4L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(static_cast<double>(c.time)));
    const std::optional<TimeSystem> system = TimeSystemNamed(c.key);
    // An ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(system);
    EXPECT_EQ(TimeSystemKey(*system), c.key);
    EXPECT_EQ(DayStartOf(*system, c.time), c.dayStart);
    const long double hours = HoursOf(*system, c.time, c.dayStart);
    EXPECT_NEAR(static_cast<double>(hours), static_cast<double>(c.hours), static_cast<double>(kMillisecondInHours));
    // The way back must return the time in its own unit, to 1e-9. The difference is formed in long
    // double before the cast: doubles near 2457927 lie about 4.7e-10 apart, which would use up
    // much of the tolerance.
    EXPECT_NEAR(static_cast<double>(TimeOfHours(*system, hours, c.dayStart) - c.time), 0, 1e-9);
  }
  // The keys are matched exactly: "jd" is known but "JD" is not, and hours are called "h".
  EXPECT_FALSE(TimeSystemNamed("JD"));
  EXPECT_FALSE(TimeSystemNamed("hours"));
}

TEST(TimeSystems, HoursStayBitForBit) {
  // Compared without a tolerance: times already in hours must not take a detour through another
  // unit, which could change their last bits.
  for (long double t : {0.0L, 2.7499834404127967L, -0.5L, 1e300L})
    EXPECT_EQ(HoursOf(TimeSystem::kHours, t, 0), t);
}

// A JD/flux file as an archive gives it: comments, a header, two columns, 2000 points.
TEST(ObservedFileReader, JulianDateTwoColumnsWithAHeaderAnd2000Points) {
  const TemporaryDirectory directory;
  const long double dayStart = 2457926.5L;
  const SyntheticCurve c = MakeCurve(SampleEclipse(21.33336L), dayStart, 2000, 0.25L, 0.01L);
  std::string bytes = "# mutual event, times JD (UTC)\n#\nJD flux\n";
  for (std::size_t i = 0; i < c.hours.size(); ++i)
    bytes += Formatted("%.8Lf", dayStart + c.hours[i] / 24) + " " + Formatted("%.6Lf", c.fluxes[i]) + "\n";
  WriteBytes("ereignis.txt", bytes);
  const DataSet data = Read("ereignis.txt", InSystem(TimeSystem::kJd));
  ASSERT_EQ(data.pointCount, 2000);
  EXPECT_EQ(data.source.timeSystem, TimeSystem::kJd);
  EXPECT_EQ(data.source.dayStart, dayStart);
  EXPECT_TRUE(data.source.errorsFromScatter);
  EXPECT_EQ(NoteTexts(data.source), std::vector<std::string>{"Kopfzeile (Zeile 3) übersprungen: \"JD flux\""});
  for (int i = 1; i <= 2000; ++i) {
    // The file holds JD to 1e-8 d (0.86 ms): within a millisecond of the true hours.
    ASSERT_LT(std::fabs(data.times[i] - c.hours[i - 1]), kMillisecondInHours) << i;
    ASSERT_LT(std::fabs(data.fluxes[i] - c.fluxes[i - 1]), 5e-7L) << i;
  }
  EXPECT_EQ(MeasurementSourceLines(data.source).front(),
            "Zeiten der Messdatei in JD, gerechnet in h seit JD 2457926.5");
  EXPECT_EQ(TimeAxisTitle(data.source), "h seit JD 2457926.5");
}

// Minutes of the day in three columns, the third a model rather than an error.
TEST(ObservedFileReader, MinutesOfTheDayWithAModelColumn) {
  const TemporaryDirectory directory;
  const SyntheticCurve c = MakeCurve(SampleEclipse(2.75L), 0, 300, 0.2L, 0.01L);
  std::string bytes = "% minute flux model\n";
  for (std::size_t i = 0; i < c.hours.size(); ++i)
    bytes += Formatted("%.5Lf", c.hours[i] * 60) + "\t" + Formatted("%.6Lf", c.fluxes[i]) + "\t" +
             Formatted("%.6Lf", c.model[i]) + "\n";
  WriteBytes("minuten.dat", bytes);
  MeasurementReadOptions options = Columns(1, 2, 0);
  options.timeSystem = TimeSystem::kMinutes;
  options.timeSystemGiven = true;
  const DataSet data = Read("minuten.dat", options);
  ASSERT_EQ(data.pointCount, 300);
  EXPECT_TRUE(data.source.errorsFromScatter);
  for (int i = 1; i <= 300; ++i) {
    ASSERT_LT(std::fabs(data.times[i] - c.hours[i - 1]), kMillisecondInHours) << i;
    ASSERT_EQ(data.fluxErrors[i], 1) << i;  // until the scatter gives the error
  }
  // Without the choice the model column is taken as the errors: the model of a total eclipse with
  // Fs = 0 is 0 at its bottom, which no error may be.
  int bottom = 0;
  while (c.model[bottom] != 0) ++bottom;
  try {
    Read("minuten.dat", InSystem(TimeSystem::kMinutes));
    ADD_FAILURE() << "no error";
  } catch (const MeasurementFileError& error) {
    EXPECT_EQ(error.Line(), bottom + 2);  // after the comment line
    EXPECT_EQ(ProblemText(error), "Flussfehler ist nach der Vergrößerung null");
  }
}

// The window's bounds belong to it: a point exactly at T1 or T2 is kept, the nearest ones outside
// are left out. Times and bounds are binary fractions, so "exactly" holds by construction.
TEST(TimeWindow, KeepsThePointsExactlyAtItsBounds) {
  const TemporaryDirectory directory;
  WriteBytes("fenster.txt", "1.25 0.90 0.01\n1.5 0.91 0.01\n2 0.92 0.01\n2.5 0.93 0.01\n2.75 0.94 0.01\n");
  MeasurementReadOptions options;
  options.window = true;
  options.windowFrom = 1.5L;
  options.windowTo = 2.5L;
  const DataSet cut = Read("fenster.txt", options);
  ExpectPoints(cut, {{1.5L, 0.91L, 0.01L}, {2, 0.92L, 0.01L}, {2.5L, 0.93L, 0.01L}});
  EXPECT_EQ(NoteTexts(cut.source), std::vector<std::string>{"2 Punkte außerhalb des Zeitfensters weggelassen"});
  // A window that is a single instant keeps the one point at it.
  options.windowFrom = options.windowTo = 2;
  ExpectPoints(Read("fenster.txt", options), {{2, 0.92L, 0.01L}});
}

// Reduced BJD with commas, an error column, and a time window cutting one event out.
TEST(ObservedFileReader, ReducedJulianDatesWithAWindow) {
  const TemporaryDirectory directory;
  const long double dayStart = 57926.5L;
  const SyntheticCurve c = MakeCurve(SampleEclipse(10.5L), dayStart, 400, 1.0L, 0.01L);
  std::string bytes = "rjd,flux,flux_err\n";
  for (std::size_t i = 0; i < c.hours.size(); ++i)
    bytes += Formatted("%.8Lf", dayStart + c.hours[i] / 24) + "," + Formatted("%.6Lf", c.fluxes[i]) + ",0.01\n";
  WriteBytes("rbjd.csv", bytes);
  MeasurementReadOptions options = InSystem(TimeSystem::kRjd);
  const DataSet all = Read("rbjd.csv", options, 2);
  ASSERT_EQ(all.pointCount, 400);
  EXPECT_EQ(all.source.dayStart, dayStart);
  EXPECT_EQ(all.fluxErrors[1], 0.02L);
  for (int i = 1; i <= 400; ++i) ASSERT_LT(std::fabs(all.times[i] - c.hours[i - 1]), kMillisecondInHours) << i;

  // The window in the file's own system: 10 h to 11 h after the day start.
  options.window = true;
  options.windowFrom = dayStart + 10.0L / 24;
  options.windowTo = dayStart + 11.0L / 24;
  const DataSet cut = Read("rbjd.csv", options);
  int inside = 0;
  for (int i = 1; i <= 400; ++i)
    if (all.times[i] >= 10 - kMillisecondInHours && all.times[i] <= 11 + kMillisecondInHours) ++inside;
  EXPECT_NEAR(cut.pointCount, inside, 2);  // points at the edges are decided by their 8 decimals
  EXPECT_GT(cut.pointCount, 150);
  for (int i = 1; i <= cut.pointCount; ++i) {
    ASSERT_GE(cut.times[i], 10 - kMillisecondInHours);
    ASSERT_LE(cut.times[i], 11 + kMillisecondInHours);
  }
  EXPECT_EQ(NoteTexts(cut.source).back(), std::to_string(400 - cut.pointCount) +
                                         " Punkte außerhalb des Zeitfensters weggelassen");
}

TEST(LongSeries, HundredThousandPointsAreReadAndOneMoreIsRefused) {
  const TemporaryDirectory directory;
  std::string bytes;
  bytes.reserve(2500000);
  for (int i = 1; i <= kMaxPointCount; ++i) bytes += std::to_string(i) + " 1 0.5\n";
  WriteBytes("lang.txt", bytes);
  const DataSet data = Read("lang.txt");
  ASSERT_EQ(data.pointCount, kMaxPointCount);
  EXPECT_EQ(data.times[kMaxPointCount], kMaxPointCount);
  EXPECT_EQ(data.fluxErrors[kMaxPointCount], 0.5L);
  EXPECT_GE(data.measuredFluxes.size(), static_cast<std::size_t>(kMaxPointCount + 1));
  EXPECT_GE(data.firstFitModel.size(), static_cast<std::size_t>(kMaxPointCount + 1));

  WriteBytes("zu_lang.txt", bytes + "0 1 0.5\n");
  try {
    Read("zu_lang.txt");
    ADD_FAILURE() << "no error";
  } catch (const MeasurementFileError& error) {
    EXPECT_EQ(error.Line(), kMaxPointCount + 1);
    EXPECT_EQ(ProblemText(error), "mehr als 100000 Messpunkte");
  }
}

// ---------------------------------------------------------------- FITS light curves

SyntheticCurve TessCurve() {
  // BTJD 1683.5 is 0 h of the day; counts in e-/s.
  return MakeCurve(SampleEclipse(14.2L, 12000), 1683.5L, 600, 0.5L, 40);
}

TEST(FitsLightCurves, ReadsASpocTableDroppingFlaggedAndNanRows) {
  const TemporaryDirectory directory;
  const SyntheticCurve c = TessCurve();
  FitsCurveOptions options;
  options.flagged = {0, 10, 11};
  options.nanRows = {20, 599};
  for (const char* name : {"tess_lc.fits", "tess_lc.fits.gz"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteSpocFits(name, c, options));
    const DataSet data = Read(name);
    EXPECT_EQ(data.source.timeSystem, TimeSystem::kBtjd);
    EXPECT_EQ(data.source.dayStart, 1683.5L);
    EXPECT_FALSE(data.source.errorsFromScatter);
    ASSERT_EQ(data.pointCount, 600 - 5);
    int k = 0;
    for (int r = 0; r < 600; ++r) {
      if (r == 0 || r == 10 || r == 11 || r == 20 || r == 599) continue;
      ++k;
      // TIME is a double of BTJD: far below a millisecond.
      ASSERT_LT(std::fabs(data.times[k] - c.hours[r]), kMillisecondInHours) << r;
      // PDCSAP_FLUX is a float (E): to its 24 bits.
      ASSERT_LT(std::fabs(data.fluxes[k] - c.fluxes[r]), 0.01L) << r;
      ASSERT_EQ(data.fluxErrors[k], 40) << r;
    }
    EXPECT_EQ(NoteTexts(data.source),
              (std::vector<std::string>{
                  "FITS-Lichtkurve, Tabelle LIGHTCURVE, Spalten TIME, PDCSAP_FLUX, PDCSAP_FLUX_ERR: 600 Zeilen",
                  "3 Zeilen mit QUALITY ungleich 0 weggelassen",
                  "2 Zeilen mit NaN (oder Fehler nicht positiv) weggelassen"}));
  }
  // SAP_FLUX on request (the fixture writes it as 0.98 of the PDCSAP flux).
  MeasurementReadOptions sap;
  sap.sapFlux = true;
  const DataSet data = Read("tess_lc.fits", sap);
  EXPECT_NEAR(static_cast<double>(data.fluxes[1]), static_cast<double>(c.fluxes[1] * 0.98L), 0.01);
}

TEST(FitsLightCurves, RefusesWhatIsNoSpocLightCurve) {
  const TemporaryDirectory directory;
  const SyntheticCurve c = TessCurve();
  FitsCurveOptions noError;
  noError.leaveOut = "PDCSAP_FLUX_ERR";
  ASSERT_TRUE(WriteSpocFits("ohne_fehler.fits", c, noError));
  FitsCurveOptions otherReference;
  otherReference.referenceWhole = 2450000;
  ASSERT_TRUE(WriteSpocFits("anderer_bezug.fits", c, otherReference));
  WriteBytes("text.fits", "1;2;3\r\n");
  WriteBytes("kaputt.fits.gz", std::string("\x1f\x8b\x08\x00 not really gzip", 21));
  struct Case {
    const char* file;
    std::string problemStart;
  } cases[] = {
      {"ohne_fehler.fits", "LIGHTCURVE: Spalte PDCSAP_FLUX_ERR fehlt"},
      {"anderer_bezug.fits", "LIGHTCURVE: Zeitbezug BJDREFI + BJDREFF = 2450000 + 0.000000 ist weder"},
      {"text.fits", "ist keine lesbare FITS-Datei"},
      {"kaputt.fits.gz", "ist keine lesbare FITS-Datei"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    DataSet data;
    try {
      Read(k.file);
      ADD_FAILURE() << "no error";
    } catch (const MeasurementFileError& error) {
      EXPECT_EQ(error.FileName(), k.file);
      EXPECT_EQ(ProblemText(error).substr(0, k.problemStart.size()), k.problemStart) << ProblemText(error);
    }
  }
}

TEST(FitsLightCurves, AreRecognisedByContentWhateverTheName) {
  const TemporaryDirectory directory;
  ASSERT_TRUE(WriteSpocFits("kurve.fits", TessCurve()));
  // Renamed after writing, so that the content is a FITS table while the name says nothing of it.
  std::rename("kurve.fits", "kurve.dat");
  EXPECT_TRUE(IsFitsFile("kurve.dat"));
  EXPECT_EQ(Read("kurve.dat").pointCount, 600);
  // The word SIMPLE alone, with which a FITS header also begins, must not be enough to take a text
  // for a FITS file.
  WriteBytes("text.dat", "SIMPLE 1 2\n");
  EXPECT_FALSE(IsFitsFile("text.dat"));
  // A missing file gives false and no exception.
  EXPECT_FALSE(IsFitsFile("fehlt.dat"));
}


// What the reader says about a file it refuses: its Problem(), the file named by the error.
std::string RefusalOf(const std::string& name) {
  try {
    Read(name);
  } catch (const MeasurementFileError& error) {
    EXPECT_EQ(error.FileName(), name);
    return ProblemText(error);
  }
  return "(gelesen)";
}

// The column `name` replaced by one of the form `form` holding `values` (row after row).
void ReplaceColumn(fitsfile* f, int& status, const char* name, const char* form, const std::vector<double>& values) {
  int number = 0;
  std::string copy = name;
  fits_get_colnum(f, CASEINSEN, copy.data(), &number, &status);
  fits_delete_col(f, number, &status);
  fits_insert_col(f, number, copy.data(), const_cast<char*>(form), &status);
  std::vector<double> data = values;
  fits_write_col(f, TDOUBLE, number, 1, 1, static_cast<LONGLONG>(data.size()), data.data(), &status);
}

std::vector<double> Repeated(const std::vector<double>& perRow, int elements) {
  std::vector<double> out;
  for (double v : perRow)
    for (int k = 0; k < elements; ++k) out.push_back(v + k * 0.01);
  return out;
}

TEST(FitsLightCurves, RefusesCraftedKeysAndColumnsNamingThem) {
  const TemporaryDirectory directory;
  const SyntheticCurve c = TessCurve();
  std::vector<double> times, fluxes;
  for (std::size_t i = 0; i < c.hours.size(); ++i) {
    times.push_back(static_cast<double>(c.dayStart + c.hours[i] / 24));
    fluxes.push_back(static_cast<double>(c.fluxes[i]));
  }
  using Edit = std::function<void(fitsfile*, int&)>;
  auto key = [](const char* name, int type, auto value) {
    return Edit([=](fitsfile* f, int& status) mutable { fits_update_key(f, type, name, &value, nullptr, &status); });
  };
  auto text = [](const char* name, const char* value) {
    return Edit([=](fitsfile* f, int& status) {
      std::string copy = value;
      fits_update_key(f, TSTRING, name, copy.data(), nullptr, &status);
    });
  };
  auto both = [](double whole, double fraction) {
    return Edit([=](fitsfile* f, int& status) mutable {
      fits_update_key(f, TDOUBLE, "BJDREFI", &whole, nullptr, &status);
      fits_update_key(f, TDOUBLE, "BJDREFF", &fraction, nullptr, &status);
    });
  };
  auto replace = [](const char* name, const char* form, std::vector<double> values) {
    return Edit([=](fitsfile* f, int& status) { ReplaceColumn(f, status, name, form, values); });
  };
  const std::string neither = " ist weder der von TESS (2457000) noch der von Kepler (2454833)";
  struct Case {
    const char* file;
    Edit edit;
    std::string problem;
  } cases[] = {
      // Several values per row, complex values, text: read element by element they would be wrong.
      {"zeit_2d.fits", replace("TIME", "2D", Repeated(times, 2)),
       "LIGHTCURVE: Spalte TIME hat 2 Werte je Zeile (TFORM1 = \"2D\"), erwartet wird einer"},
      {"fluss_3e.fits", replace("PDCSAP_FLUX", "3E", Repeated(fluxes, 3)),
       "LIGHTCURVE: Spalte PDCSAP_FLUX hat 3 Werte je Zeile (TFORM2 = \"3E\"), erwartet wird einer"},
      {"fehler_2e.fits", replace("PDCSAP_FLUX_ERR", "2E", std::vector<double>(1200, 40)),
       "LIGHTCURVE: Spalte PDCSAP_FLUX_ERR hat 2 Werte je Zeile (TFORM3 = \"2E\"), erwartet wird einer"},
      {"qualitaet_2j.fits", replace("QUALITY", "2J", std::vector<double>(1200, 0)),
       "LIGHTCURVE: Spalte QUALITY hat 2 Werte je Zeile (TFORM6 = \"2J\"), erwartet wird einer"},
      {"zeit_komplex.fits", replace("TIME", "M", Repeated(times, 2)),
       "LIGHTCURVE: Spalte TIME hat komplexe Werte (TFORM1 = \"M\"), erwartet werden reelle"},
      {"fluss_komplex.fits", replace("PDCSAP_FLUX", "C", Repeated(fluxes, 2)),
       "LIGHTCURVE: Spalte PDCSAP_FLUX hat komplexe Werte (TFORM2 = \"C\"), erwartet werden reelle"},
      {"qualitaet_text.fits",
       Edit([](fitsfile* f, int& status) {
         char name[] = "QUALITY", form[] = "8A";
         fits_delete_col(f, 6, &status);
         fits_insert_col(f, 6, name, form, &status);
       }),
       "LIGHTCURVE: Spalte QUALITY hat keine Zahlen (TFORM6 = \"8A\"), erwartet wird eine je Zeile"},
      // A column twice, in any case of its name.
      {"zeit_zweimal.fits",
       Edit([](fitsfile* f, int& status) {
         char name[] = "time", form[] = "D";
         fits_insert_col(f, 7, name, form, &status);
       }),
       "LIGHTCURVE: Spalte TIME kommt mehrfach vor (Spalten 1 und 7)"},
      // The time reference: a fraction in BJDREFI counts, values that are no numbers are unreadable,
      // a fraction too small to change the sum still shows.
      {"bjdrefi_bruch.fits", key("BJDREFI", TDOUBLE, 2457000.7),
       "LIGHTCURVE: Zeitbezug BJDREFI + BJDREFF = 2457000.7 + 0.000000" + neither},
      {"bjdrefi_text.fits", text("BJDREFI", "abc"),
       "LIGHTCURVE: Schlüssel BJDREFI kann nicht gelesen werden: \"abc\" ist keine Zahl"},
      {"bjdrefi_riesig.fits", key("BJDREFI", TDOUBLE, 1e30),
       "LIGHTCURVE: Schlüssel BJDREFI kann nicht gelesen werden: \"1.0E+30\" liegt nicht zwischen -2147483647 "
       "und 2147483647"},
      {"bjdreff_text.fits", text("BJDREFF", "abc"),
       "LIGHTCURVE: Schlüssel BJDREFF kann nicht gelesen werden: \"abc\" ist keine Zahl"},
      {"bjdreff_winzig.fits", key("BJDREFF", TDOUBLE, 1e-300),
       "LIGHTCURVE: Zeitbezug BJDREFI + BJDREFF = 2457000 + 1e-300" + neither},
      {"bjdreff_halb.fits", key("BJDREFF", TDOUBLE, 0.5),
       "LIGHTCURVE: Zeitbezug BJDREFI + BJDREFF = 2457000 + 0.500000" + neither},
      // Decimals that add up to a reference while the doubles they are read as do not: the shown
      // texts alone would make the refusal look false, so the distance of the sum is said. The
      // distances are those of the exact sums of the doubles rounded to long double, worked out in
      // rational arithmetic (2456999.3 is 2456999.2999999998137..., 0.7 is 0.6999999999999999555...).
      {"bjdref_verteilt.fits", both(2456999.3, 0.7),
       "LIGHTCURVE: Zeitbezug BJDREFI + BJDREFF = 2456999.3 + 0.700000" + neither +
           ": die Summe liegt um 1.8621904018800706e-10 unter 2457000"},
      {"bjdref_kepler_verteilt.fits", both(2454832.7, 0.3),
       "LIGHTCURVE: Zeitbezug BJDREFI + BJDREFF = 2454832.7 + 0.300000" + neither +
           ": die Summe liegt um 1.8621904018800706e-10 über 2454833"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    ASSERT_TRUE(WriteSpocFits(k.file, c));
    ASSERT_TRUE(EditLightCurve(k.file, k.edit));
    EXPECT_EQ(RefusalOf(k.file), k.problem);
  }
  // A column 120 times: the first hundred are named, and that there are more.
  ASSERT_TRUE(WriteSpocFits("zeit_120mal.fits", c));
  ASSERT_TRUE(EditLightCurve("zeit_120mal.fits", [](fitsfile* f, int& status) {
    char name[] = "TIME", form[] = "D";
    for (int k = 0; k < 119; ++k) fits_insert_col(f, 7, name, form, &status);
  }));
  std::string numbers = "1";
  for (int column = 7; column <= 105; ++column) numbers += ", " + std::to_string(column);
  EXPECT_EQ(RefusalOf("zeit_120mal.fits"), "LIGHTCURVE: Spalte TIME kommt mehrfach vor (Spalten " + numbers + " und weitere)");
}

TEST(FitsLightCurves, RefusesRowsTheFileCannotHoldBeforeReadingThem) {
  const TemporaryDirectory directory;
  ASSERT_TRUE(WriteSpocFits("echt.fits", TessCurve()));
  const std::string bytes = ReadBytes("echt.fits");
  // Two header blocks, then 600 rows of 8 + 4 * 4 + 4 = 28 bytes filled up to whole blocks.
  ASSERT_EQ(bytes.size(), 2880u * 2 + 17280u);
  struct Case {
    const char* file;
    const char* rows;
  } cases[] = {{"billion.fits", "1000000000000"}, {"eine_zu_viel.fits", "618"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    const std::string patched = WithCardValue(bytes, "NAXIS2", k.rows);
    ASSERT_FALSE(patched.empty());
    WriteBytes(k.file, patched);
    EXPECT_EQ(RefusalOf(k.file), std::string("LIGHTCURVE: ") + k.rows +
                                     " Zeilen (NAXIS2) zu je 28 Bytes (NAXIS1) haben in der Datei keinen Platz, "
                                     "nach dem Kopf der Tabelle folgen nur 17280 Bytes");
  }
  // As many rows as the blocks hold are read: the filling of the last block holds zeros.
  WriteBytes("voll.fits", WithCardValue(bytes, "NAXIS2", "617"));
  EXPECT_EQ(Read("voll.fits").pointCount, 600);
}

// A gzipped table whose header claims `rows` rows of 28 bytes: the 600 rows written, then zeros.
void WriteExpandingGzip(const std::string& name, long long rows) {
  std::remove("klein.fits");
  ASSERT_TRUE(WriteSpocFits("klein.fits", TessCurve()));
  std::string bytes = WithCardValue(ReadBytes("klein.fits"), "NAXIS2", std::to_string(rows));
  ASSERT_FALSE(bytes.empty());
  bytes.resize(2880 * 2 + 600 * 28);
  gzFile out = gzopen(name.c_str(), "wb1");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
  const std::string zeros(1 << 20, '\0');
  long long left = rows * 28 - 600 * 28;
  left += (2880 - (2880 * 2 + rows * 28) % 2880) % 2880;
  while (left > 0) {
    const unsigned n = static_cast<unsigned>(std::min<long long>(left, static_cast<long long>(zeros.size())));
    ASSERT_EQ(gzwrite(out, zeros.data(), n), static_cast<int>(n));
    left -= n;
  }
  ASSERT_EQ(gzclose(out), Z_OK);
}

TEST(FitsLightCurves, RefusesAGzipThatExpandsBeyondTheBound) {
  const TemporaryDirectory directory;
  // 5 million rows: 140 MB expanded, beyond the 128 MiB bound; a few hundred KB on disk.
  WriteExpandingGzip("riesig.fits.gz", 5000000);
  EXPECT_LT(ReadBytes("riesig.fits.gz").size(), 2000000u);
  EXPECT_EQ(RefusalOf("riesig.fits.gz"), "ist zu groß: entpackt sind es mehr als 128 MiB");
  // 100,000 rows of zeros (2.8 MB expanded) are read: the written rows, the zero rows left out.
  // Zeros after the gzip member, as some tools pad, are ignored as gunzip does.
  WriteExpandingGzip("gross.fits.gz", 100000);
  WriteBytes("gross.fits.gz", ReadBytes("gross.fits.gz") + std::string(512, '\0'));
  const DataSet data = Read("gross.fits.gz");
  EXPECT_EQ(data.pointCount, 600);
  EXPECT_EQ(NoteTexts(data.source).at(0),
            "FITS-Lichtkurve, Tabelle LIGHTCURVE, Spalten TIME, PDCSAP_FLUX, PDCSAP_FLUX_ERR: 100000 Zeilen");
}

TEST(FitsLightCurves, ReadsATileCompressedTableAsThePlainOne) {
  const TemporaryDirectory directory;
  FitsCurveOptions options;
  options.flagged = {0, 7};
  options.nanRows = {300};
  const SyntheticCurve c = TessCurve();
  ASSERT_TRUE(WriteSpocFits("plain.fits", c, options));
  // fpack -table: the primary header as it is, the table compressed in tiles.
  fitsfile *in = nullptr, *out = nullptr;
  int status = 0;
  fits_open_diskfile(&in, "plain.fits", READONLY, &status);
  fits_create_diskfile(&out, "packed.fits", &status);
  fits_copy_hdu(in, out, 0, &status);
  char extension[] = "LIGHTCURVE";
  fits_movnam_hdu(in, BINARY_TBL, extension, 0, &status);
  fits_compress_table(in, out, &status);
  fits_close_file(out, &status);
  fits_close_file(in, &status);
  ASSERT_EQ(status, 0);
  {
    fitsfile* f = nullptr;
    int compressed = 0;
    fits_open_diskfile(&f, "packed.fits", READONLY, &status);
    fits_movnam_hdu(f, BINARY_TBL, extension, 0, &status);
    fits_read_key(f, TLOGICAL, "ZTABLE", &compressed, nullptr, &status);
    fits_close_file(f, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(compressed, 1) << "the fixture is a compressed table";
  }
  const DataSet plain = Read("plain.fits"), packed = Read("packed.fits");
  ASSERT_EQ(plain.pointCount, 597);
  ASSERT_EQ(packed.pointCount, plain.pointCount);
  for (int i = 1; i <= plain.pointCount; ++i) {
    ASSERT_EQ(packed.times[i], plain.times[i]) << i;
    ASSERT_EQ(packed.fluxes[i], plain.fluxes[i]) << i;
    ASSERT_EQ(packed.fluxErrors[i], plain.fluxErrors[i]) << i;
  }
  EXPECT_EQ(packed.source.timeSystem, TimeSystem::kBtjd);
  EXPECT_EQ(packed.source.notes, plain.source.notes);

  // What cannot be expanded, or would expand too far, is refused as a compressed table.
  const std::string packedBytes = ReadBytes("packed.fits");
  WriteBytes("ohne_groesse.fits", packedBytes);
  ASSERT_TRUE(EditLightCurve("ohne_groesse.fits", [](fitsfile* f, int& status) { fits_delete_key(f, "ZNAXIS2", &status); }));
  WriteBytes("ohne_form.fits", packedBytes);
  ASSERT_TRUE(EditLightCurve("ohne_form.fits", [](fitsfile* f, int& status) { fits_delete_key(f, "ZFORM1", &status); }));
  WriteBytes("negativ.fits", packedBytes);
  ASSERT_TRUE(EditLightCurve("negativ.fits", [](fitsfile* f, int& status) {
    LONGLONG rows = -1;
    fits_update_key(f, TLONGLONG, "ZNAXIS2", &rows, nullptr, &status);
  }));
  WriteBytes("zu_gross.fits", packedBytes);
  ASSERT_TRUE(EditLightCurve("zu_gross.fits", [](fitsfile* f, int& status) {
    LONGLONG rows = 5000000;
    fits_update_key(f, TLONGLONG, "ZNAXIS2", &rows, nullptr, &status);
  }));
  EXPECT_EQ(RefusalOf("ohne_groesse.fits").rfind("LIGHTCURVE: gepackte Tabelle (ZTABLE) ohne lesbare Größe (", 0), 0u)
      << RefusalOf("ohne_groesse.fits");
  EXPECT_EQ(RefusalOf("ohne_form.fits"), "LIGHTCURVE: gepackte Tabelle (ZTABLE) kann nicht entpackt werden (Schlüssel ZFORM1 fehlt)");
  WriteBytes("ohne_kachel.fits", packedBytes);
  ASSERT_TRUE(EditLightCurve("ohne_kachel.fits", [](fitsfile* f, int& status) { fits_delete_key(f, "ZTILELEN", &status); }));
  EXPECT_EQ(RefusalOf("ohne_kachel.fits"),
            "LIGHTCURVE: gepackte Tabelle (ZTABLE) kann nicht entpackt werden (Schlüssel ZTILELEN fehlt)");
  EXPECT_EQ(RefusalOf("negativ.fits"),
            "LIGHTCURVE: gepackte Tabelle (ZTABLE) ohne lesbare Größe: -1 Zeilen (ZNAXIS2) zu je 28 Bytes (ZNAXIS1)");
  EXPECT_EQ(RefusalOf("zu_gross.fits"),
            "LIGHTCURVE: gepackte Tabelle (ZTABLE) ist zu groß: entpackt wären es 5000000 Zeilen zu je 28 Bytes, "
            "mehr als 128 MiB");
}

TEST(FitsLightCurves, TheReferenceIsTheExactSumOfBjdrefiAndBjdreff) {
  const TemporaryDirectory directory;
  const SyntheticCurve c = TessCurve();
  struct Case {
    const char* file;
    double whole, fraction;
    TimeSystem system;
  } cases[] = {
      {"tess_geteilt.fits", 2456999, 1, TimeSystem::kBtjd},
      {"tess_halbe.fits", 2456999.5, 0.5, TimeSystem::kBtjd},
      {"kepler_geteilt.fits", 2454832, 1, TimeSystem::kBkjd},
      {"kepler_viertel.fits", 2454832.75, 0.25, TimeSystem::kBkjd},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    ASSERT_TRUE(WriteSpocFits(k.file, c));
    ASSERT_TRUE(EditLightCurve(k.file, [&](fitsfile* f, int& status) {
      double whole = k.whole, fraction = k.fraction;
      fits_update_key(f, TDOUBLE, "BJDREFI", &whole, nullptr, &status);
      fits_update_key(f, TDOUBLE, "BJDREFF", &fraction, nullptr, &status);
    }));
    const DataSet data = Read(k.file);
    EXPECT_EQ(data.source.timeSystem, k.system);
    ASSERT_EQ(data.pointCount, 600);
    EXPECT_EQ(data.source.dayStart, 1683.5L);
    EXPECT_LT(std::fabs(data.times[1] - c.hours[0]), kMillisecondInHours);
  }
}

TEST(FitsLightCurves, ReadsLongTablesBlockAfterBlock) {
  const TemporaryDirectory directory;
  // 9000 rows: more than two of the reader's blocks of rows; flags on either side of a block's end.
  const SyntheticCurve c = MakeCurve(SampleEclipse(14.2L, 12000), 1683.5L, 9000, 4, 40);
  FitsCurveOptions options;
  options.flagged = {4095, 4096, 8999};
  options.nanRows = {8191, 8192};
  ASSERT_TRUE(WriteSpocFits("lang.fits", c, options));
  const DataSet data = Read("lang.fits");
  ASSERT_EQ(data.pointCount, 9000 - 5);
  int k = 0;
  for (int r = 0; r < 9000; ++r) {
    if (r == 4095 || r == 4096 || r == 8999 || r == 8191 || r == 8192) continue;
    ++k;
    ASSERT_LT(std::fabs(data.times[k] - c.hours[r]), kMillisecondInHours) << r;
  }
  // A row's number in a later block is the row's own: the first 5000 rows are flagged, row 5001
  // is the first whose error the factor makes infinite.
  FitsCurveOptions late;
  for (int r = 0; r < 5000; ++r) late.flagged.push_back(r);
  ASSERT_TRUE(WriteSpocFits("spaet.fits", c, late));
  try {
    Read("spaet.fits", {}, 1e4931L);
    ADD_FAILURE() << "no error";
  } catch (const MeasurementFileError& error) {
    EXPECT_EQ(ProblemText(error), "LIGHTCURVE, Zeile 5001: Flussfehler ist nach der Vergrößerung null oder nicht endlich");
  }
}

}  // namespace
