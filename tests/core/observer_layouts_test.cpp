// Tests of files as observers' programs write them: UT time stamps as the time column (clock
// times, bracketed, ISO 8601 date-times, runs over midnight), columns chosen by the header's
// names, the preamble of lines before the header, text columns not read, magnitudes, and the
// flags of Kepler light curves (SAP_QUALITY). The video-timing layouts are made up here from a
// description of what such programs write: a PyMovie-like file (comment lines, a header of
// FrameNum, timeInfo, signal-..., appsum-...), a Tangra-like one (FrameNo, Time (UT), Signal,
// Background) and a Limovie-like one (lines of text, then rows with a bracketed UT stamp).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fits_light_curve.h"
#include "input_echo.h"
#include "light_curve_fixtures.h"
#include "measurement_reader.h"
#include "message_catalogue.h"
#include "test_support.h"
#include "time_stamps.h"
#include "time_system.h"

namespace {

// Returns the points by value, with the reader's defaults unless options are given. A
// MeasurementFileError is not caught here, and the tests further down rely on that when they call
// Read inside a try block.
DataSet Read(const std::string& name, const MeasurementReadOptions& options = {}) {
  DataSet data;
  ReadMeasurements(name, 1, data, options);
  return data;
}

// The three names go into columnNames in the order time, flux, error. The error name may be left
// out, and such cases expect the note "keine Fehlerspalte". A blank time name leaves that column
// free to be chosen by number, as the tests do with timeColumn.
MeasurementReadOptions Named(const std::string& time, const std::string& flux, const std::string& error = "") {
  MeasurementReadOptions options;
  options.columnNames = {time, flux, error};
  return options;
}

// 2024-01-01 counted from 1970-01-01: 54 years of 365 days and the 13 leap days 1972 ... 2020.
constexpr long long kNewYear2024 = 54 * 365 + 13;

// One file and what must come out of it. seconds and fluxes run in parallel, one entry per point
// expected, so a case that drops rows, like the one with a window, lists just the rows that stay.
struct StampCase {
  const char* name;
  std::string bytes;
  MeasurementReadOptions options;
  std::vector<long double> seconds;  // the times as seconds, exactly as written
  std::vector<long double> fluxes;
  bool dated;
  // Days from 1970-01-01 to the date of the first point; the undated cases expect 0 here.
  long long day;
  std::string timeLine;
};

// Seconds count from 0 h of the first point's day, and a clock time earlier than its predecessor
// means a new day. In "two midnights" 23:00 is 82800, 01:00 is 3600 + 86400 = 90000, 23:30 is
// 84600 + 86400 = 171000, and 00:10 is 600 + 2 * 86400 = 173400.
TEST(UtTimeStamps, AreSecondsCountedOnOverMidnight) {
  const std::string undated = "Zeiten der Messdatei in UT, s seit 0 h UT des ersten Punktes, gerechnet in h";
  // The limits lie on both sides of midnight on purpose. The stamps of its case unwrap to 86399,
  // 86399.9, 86400.1 and 86401, and the middle two stay. Were the window held against the bare
  // clock time, 00:00:00.1 would be 0.1 s and fall out.
  MeasurementReadOptions window;
  window.window = true;
  window.windowFrom = 86399.5L;
  window.windowTo = 86400.5L;
  // Plain numbers carry no sign of being UT, so this case has to name the system itself; in the
  // cases with stamps the reader finds kUt without being told.
  MeasurementReadOptions utNumbers;
  utNumbers.timeSystem = TimeSystem::kUt;
  utNumbers.timeSystemGiven = true;
  const StampCase cases[] = {
      {"clock times between commas", "03:25:10.0400,1.5,0.01\n03:25:10.0800,1.25,0.01\n", {},
       {12310.04L, 12310.08L}, {1.5L, 1.25L}, false, 0, undated},
      {"one-digit hours, tabs", "3:25:10\t1.5\t0.01\n", {}, {12310}, {1.5L}, false, 0, undated},
      {"bracketed between blanks, over midnight", "[23:59:59.9600] 1.5 0.01\n[00:00:00.0000] 1.25 0.01\n"
       "[00:00:00.0400] 1 0.01\n", {}, {86399.96L, 86400, 86400.04L}, {1.5L, 1.25L, 1}, false, 0, undated},
      {"two midnights", "23:00:00,1,0.1\n01:00:00,2,0.1\n23:30:00,3,0.1\n00:10:00,4,0.1\n", {},
       {82800, 90000, 171000, 173400}, {1, 2, 3, 4}, false, 0, undated},
      {"ISO date-times over midnight", "2024-01-01T23:59:59.5Z,1.5,0.01\n2024-01-02T00:00:00.5,1.25,0.01\n", {},
       {86399.5L, 86400.5L}, {1.5L, 1.25L}, true, kNewYear2024,
       "Zeiten der Messdatei in UT, s seit 0 h UT am 2024-01-01, gerechnet in h"},
      {"ISO date-times with a blank for the T, in a tab file",
       "2024-01-01 00:00:01\t1.5\t0.01\n", {}, {1}, {1.5L}, true, kNewYear2024,
       "Zeiten der Messdatei in UT, s seit 0 h UT am 2024-01-01, gerechnet in h"},
      {"a window in seconds of the unwrapped times",
       "23:59:59.0,1,0.1\n23:59:59.9,2,0.1\n00:00:00.1,3,0.1\n00:00:01.0,4,0.1\n", window, {86399.9L, 86400.1L},
       {2, 3}, false, 0, undated},
      {"stamps beside a text column not read", "12:00:00,ok,1.5,0.01\n12:00:01,bad,1.25,0.01\n",
       [] { MeasurementReadOptions o; o.timeColumn = 1; o.fluxColumn = 3; o.errorColumn = 4; return o; }(),
       {43200, 43201}, {1.5L, 1.25L}, false, 0, undated},
      {"--time ut with seconds as numbers", "12310.04 1.5 0.01\n", utNumbers, {12310.04L}, {1.5L}, false, 0,
       "Zeiten der Messdatei in UT, s seit 0 h UT des ersten Punktes, gerechnet in h"},
  };
  // Made once before the loop: each case writes its bytes under the same name, replacing those of
  // the case before.
  const TemporaryDirectory directory;
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("stempel.csv", c.bytes);
    const DataSet data = Read("stempel.csv", c.options);
    EXPECT_EQ(data.source.timeSystem, TimeSystem::kUt);
    EXPECT_EQ(data.source.utDateKnown, c.dated);
    EXPECT_EQ(data.source.utDay, c.day);
    // The line shown to the user names the date when the stamps carry one, and otherwise speaks of
    // the first point's day.
    EXPECT_EQ(TimeSystemLine(data.source), c.timeLine);
    // An ASSERT, since the loop below indexes by the expected count and would compare unrelated
    // entries if the reader had kept fewer points. On failure it leaves the test, so the cases
    // after it do not run.
    ASSERT_EQ(data.pointCount, static_cast<int>(c.seconds.size()));
    for (std::size_t i = 0; i < c.seconds.size(); ++i) {
      SCOPED_TRACE(i + 1);
      // Seconds to hours is the same product as for --time s.
      EXPECT_EQ(data.times[i + 1], HoursOf(TimeSystem::kSeconds, c.seconds[i], 0));
      // Points count from 1 in a DataSet while the expected vectors count from 0, hence i + 1 on
      // one side only. The comparison is exact, so the fluxes need the L suffix wherever a decimal
      // has no exact binary form.
      EXPECT_EQ(data.fluxes[i + 1], c.fluxes[i]);
    }
  }
}

// A file that must be refused. line counts every line of the file from 1, comments and headers
// included; it is 0 where the complaint concerns the file as a whole, such as a missing header.
struct Fault {
  const char* name;
  std::string bytes;
  MeasurementReadOptions options;
  int line;
  std::string problem;
};

// Shared by the tests of time stamps and of column names. Each case must throw
// MeasurementFileError with exactly this line and text; an exception of another type is not caught
// here and fails the calling test.
void ExpectRefusals(const std::vector<Fault>& cases) {
  const TemporaryDirectory directory;
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("fehler.csv", c.bytes);
    // Declared outside the try block, and the reader called directly instead of through Read, so
    // that the data can still be looked at after the exception. A new one for each case keeps
    // points from one case out of the next.
    DataSet data;
    try {
      ReadMeasurements("fehler.csv", 1, data, c.options);
      // Reached only when the reader accepts the file. It records a failure without leaving the
      // loop, so the remaining cases are still tried.
      ADD_FAILURE() << "no error";
    } catch (const MeasurementFileError& error) {
      EXPECT_EQ(error.Line(), c.line);
      EXPECT_EQ(ProblemText(error), c.problem);
    }
    // A refused file must leave no points behind, even when good rows came first: in the case with
    // 25:00:00 the row of 23:00:00 has already been read by then.
    EXPECT_EQ(data.pointCount, 0);
  }
}

// The first point settles what kind of time the column holds, and later rows are held to it: with
// stamps or without, with a date or without. Several messages therefore point back to the first
// point, by its line number where the date is the difference.
TEST(UtTimeStamps, RefusalsNameLineColumnAndText) {
  MeasurementReadOptions jd;
  jd.timeSystem = TimeSystem::kJd;
  jd.timeSystemGiven = true;
  TimeStamp ignored;
  // ParseTimeStamp returns the reason for a refusal, and an empty text on success. The expected
  // messages are put together from that reason, so this test checks that the reader passes it on
  // after the column's name, not how it is worded.
  const std::string badHour = ParseTimeStamp("25:00:00", ignored);
  // Without a reason the expected message would end after its colon and the case would prove
  // little, so the test stops here.
  ASSERT_FALSE(badHour.empty());
  ExpectRefusals({
      {"an hour beyond 23 after good stamps", "# c\n23:00:00,1,0.1\n25:00:00,1,0.1\n", {}, 3,
       "Spalte 1 (Zeit) ist kein UT-Zeitstempel wie die des ersten Punktes: " + badHour},
      {"a number among stamps", "23:00:00,1,0.1\n82800.5,1,0.1\n", {}, 2,
       "Spalte 1 (Zeit) ist kein UT-Zeitstempel wie die des ersten Punktes: " +
           ParseTimeStamp("82800.5", ignored)},
      {"an empty time among stamps", "23:00:00,1,0.1\n,1,0.1\n", {}, 2, "Spalte 1 (Zeit) ist leer"},
      {"a date-time after clock times", "23:00:00,1,0.1\n2024-01-01T23:00:01,1,0.1\n", {}, 2,
       "Spalte 1 (Zeit) ist ein Zeitstempel mit Datum: \"2024-01-01T23:00:01\"; der des ersten Punktes "
       "(Zeile 1) hat keines"},
      {"a clock time after date-times", "x,y,z\n2024-01-01T23:00:00,1,0.1\n23:00:01,1,0.1\n", {}, 3,
       "Spalte 1 (Zeit) ist ein Zeitstempel ohne Datum: \"23:00:01\"; der des ersten Punktes (Zeile 2) hat eines"},
      {"stamps with --time jd", "23:00:00,1,0.1\n", jd, 1,
       "Spalte 1 (Zeit) hält UT-Zeitstempel (\"23:00:00\"), --time sagt aber jd; UT-Zeitstempel werden in "
       "Sekunden gezählt (--time ut oder ohne --time)"},
  });
}

// times, fluxes and errors run in parallel, one entry per point.
struct NamedCase {
  const char* name;
  std::string bytes;
  MeasurementReadOptions options;
  std::vector<long double> times, fluxes, errors;  // errors of 1: from the scatter
  // All notes in their order, not just the one on the columns; a note too many fails the case as
  // well.
  std::vector<std::string> notes;
};

TEST(ColumnNames, ChooseTheColumnsOfTheHeaderLine) {
  // Time by number and flux by name: for the header "a b c" this gives columns 3 and 2, so the row
  // "1 2 3" is read as time 3 and flux 2.
  MeasurementReadOptions mixed = Named("", "b");
  mixed.timeColumn = 3;
  // Names match without regard to case, but an exact spelling wins: "Time" picks column 2 of
  // "time,Time,flux". The notes quote the header as it stands in the file, with a tab written as
  // \x09, and give each column's number beside its name.
  const NamedCase cases[] = {
      {"names in another order", "err,flux,time\n0.01,1.5,7\n", Named("time", "flux", "err"), {7}, {1.5L}, {0.01L},
       {"Kopfzeile (Zeile 1) übersprungen: \"err,flux,time\"",
        "Spalten: Zeit 3 \"time\", Fluss 2 \"flux\", Fehler 1 \"err\""}},
      {"upper and lower case, blanks in a name", "JD\tRel Flux\n2.5\t0.98\n", Named("jd", "rel flux"), {2.5L},
       {0.98L}, {1}, {"Kopfzeile (Zeile 1) übersprungen: \"JD\\x09Rel Flux\"",
        "Spalten: Zeit 1 \"JD\", Fluss 2 \"Rel Flux\", keine Fehlerspalte"}},
      {"the exact spelling before another case", "time,Time,flux\n1,2,3\n", Named("Time", "flux"), {2}, {3}, {1},
       {"Kopfzeile (Zeile 1) übersprungen: \"time,Time,flux\"",
        "Spalten: Zeit 2 \"Time\", Fluss 3 \"flux\", keine Fehlerspalte"}},
      {"names in double quotes", "\"time\",\"flux\"\n1,0.5\n", Named("time", "flux"), {1}, {0.5L}, {1},
       {"Kopfzeile (Zeile 1) übersprungen: \"\"time\",\"flux\"\"", "Spalten: Zeit 1 \"time\", Fluss 2 \"flux\", keine Fehlerspalte"}},
      {"a number beside a name", "a b c\n1 2 3\n", mixed, {3}, {2}, {1},
       {"Kopfzeile (Zeile 1) übersprungen: \"a b c\"", "Spalten: Zeit 3 \"c\", Fluss 2 \"b\", keine Fehlerspalte"}},
      {"a preamble of text and numbers before the header",
       "Reduction of 2024 Jan 01\nsite 12.5 E\ntime flux\n1 0.5\n", Named("time", "flux"), {1}, {0.5L}, {1},
       {"Zeilen 1 bis 2 vor der Kopfzeile übersprungen", "Kopfzeile (Zeile 3) übersprungen: \"time flux\"",
        "Spalten: Zeit 1 \"time\", Fluss 2 \"flux\", keine Fehlerspalte"}},
      {"one line before the header", "Run 7\ntime flux\n1 0.5\n", Named("time", "flux"), {1}, {0.5L}, {1},
       {"Zeile 1 vor der Kopfzeile übersprungen", "Kopfzeile (Zeile 2) übersprungen: \"time flux\"",
        "Spalten: Zeit 1 \"time\", Fluss 2 \"flux\", keine Fehlerspalte"}},
      {"text fields in columns not read", "id,time,note,flux\nA,1,cloudy,0.5\nB,2,,0.25\n",
       Named("time", "flux"), {1, 2}, {0.5L, 0.25L}, {1, 1},
       {"Kopfzeile (Zeile 1) übersprungen: \"id,time,note,flux\"",
        "Spalten: Zeit 2 \"time\", Fluss 4 \"flux\", keine Fehlerspalte"}},
  };
  const TemporaryDirectory directory;
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("namen.txt", c.bytes);
    const DataSet data = Read("namen.txt", c.options);
    // Stops before the loop, which would otherwise compare points the reader never stored.
    ASSERT_EQ(data.pointCount, static_cast<int>(c.times.size()));
    for (std::size_t i = 0; i < c.times.size(); ++i) {
      EXPECT_EQ(data.times[i + 1], c.times[i]);
      EXPECT_EQ(data.fluxes[i + 1], c.fluxes[i]);
      // A file without an error column gives each point the error 1, a placeholder until the
      // errors are taken from the scatter.
      EXPECT_EQ(data.fluxErrors[i + 1], c.errors[i]);
    }
    EXPECT_EQ(NoteTexts(data.source), c.notes);
  }
}

TEST(ColumnNames, RefusalsNameTheHeadersNames) {
  // "FLUX" fits both "flux" and "Flux" and neither exactly, so it is refused as ambiguous; with
  // one exact match the name would be accepted. In the case of a name beside a number, "a" is
  // column 1, which timeColumn already holds.
  ExpectRefusals({
      {"a name the header lacks", "# c\ntime,flux,err\n1,2,3\n", Named("time", "FLUX_ERR"), 2,
       "die Kopfzeile nennt keine Spalte \"FLUX_ERR\"; ihre Namen: \"time\", \"flux\", \"err\""},
      {"a name twice in the header", "t,flux,Flux\n1,2,3\n", Named("t", "FLUX"), 1,
       "die Kopfzeile nennt die Spalte \"FLUX\" mehrmals; ihre Namen: \"t\", \"flux\", \"Flux\""},
      {"no header at all", "1,2,3\n", Named("time", "flux"), 0,
       "keine Kopfzeile nennt die Spalte \"time\": die Datei hat keine Zeile aus Namen vor ihren Punkten"},
      {"a name and a number for the same column", "a,b\n1,2\n",
       [] { MeasurementReadOptions o = Named("", "a"); o.timeColumn = 1; return o; }(), 1,
       "die Namen von --columns treffen dieselbe Spalte; die Namen der Kopfzeile: \"a\", \"b\""},
      {"names for a ; file", "1;2;3\n", Named("a", "b"), 0,
       "die Wahl der Spalten gilt nur für Dateien, deren Spalten durch Komma, Tabulator oder Leerzeichen "
       "getrennt sind, nicht durch \";\""},
  });
}

// ---------------------------------------------------------------- video-timing layouts

struct VideoCase {
  const char* name;
  std::string bytes;
  MeasurementReadOptions options;
  std::string columns;  // the note naming the columns read
};

// Three frames at 0.04 s from 03:25:10.0000 UT, fluxes 1000, 400 and 1000: whichever program's
// layout, the same points come out.
TEST(VideoTimingLayouts, ReadWithNothingButTheColumns) {
  // Comment lines stand before the header here, and the columns after the signal are numbers too;
  // none of these may be taken for errors.
  const std::string pyMovie =
      "# PyMovie-like output\n# source: occultation.avi\n# date: 2024-01-01\n"
      "FrameNum,timeInfo,signal-target,appsum-target,avgbkg-target,signal-comp,appsum-comp\n"
      "101.0,[03:25:10.0000],1000.0,1200.5,12.5,800.25,900.0\n"
      "102.0,[03:25:10.0400],400.0,600.5,12.5,801.0,901.0\n"
      "103.0,[03:25:10.0800],1000.0,1200.5,12.5,799.5,899.0\n";
  // The name "Time (UT)" contains a blank, which splits nothing because the file is separated by
  // commas.
  const std::string tangra =
      "FrameNo,Time (UT),Signal,Background\n"
      "101,03:25:10.000,1000,31\n102,03:25:10.040,400,30\n103,03:25:10.080,1000,32\n";
  // Columns are set apart by runs of blanks of varying length, each run counting as one separator.
  // Two lines of text precede the header.
  const std::string limovie =
      "Limovie-like light curve\n"
      "Object: 2024 occultation, aperture 5 px\n"
      "no.  time                 star   sky   comment\n"
      "1    [03:25:10.0000]      1000   52    ok\n"
      "2    [03:25:10.0400]      400    51    dip\n"
      "3    [03:25:10.0800]      1000   53    ok\n";
  // Leaves the error column unset; the cases expect that no errors are read then, although numbers
  // follow the flux.
  auto numbered = [](int time, int flux) {
    MeasurementReadOptions o;
    o.timeColumn = time;
    o.fluxColumn = flux;
    return o;
  };
  // The case cut with substr starts at "no.", which drops the two lines of text and keeps one
  // header line, as needed when no names are given. With a text field after the stamp the flux
  // moves on to the first number, column 4.
  const VideoCase cases[] = {
      {"PyMovie-like by name", pyMovie, Named("timeInfo", "signal-target"),
       "Spalten: Zeit 2 \"timeInfo\", Fluss 3 \"signal-target\", keine Fehlerspalte"},
      {"PyMovie-like by number", pyMovie, numbered(2, 3),
       "Spalten: Zeit 2 \"timeInfo\", Fluss 3 \"signal-target\", keine Fehlerspalte"},
      {"Tangra-like by name", tangra, Named("Time (UT)", "Signal"),
       "Spalten: Zeit 2 \"Time (UT)\", Fluss 3 \"Signal\", keine Fehlerspalte"},
      {"Tangra-like by number", tangra, numbered(2, 3),
       "Spalten: Zeit 2 \"Time (UT)\", Fluss 3 \"Signal\", keine Fehlerspalte"},
      {"Limovie-like by name", limovie, Named("time", "star"),
       "Spalten: Zeit 2 \"time\", Fluss 3 \"star\", keine Fehlerspalte"},
      // Without --columns: a frame number first and the stamps second are a video-timing layout,
      // the stamps the time, the first number after them the flux, the rest no errors.
      {"PyMovie-like without columns", pyMovie, {},
       "Spalten: Zeit 2 \"timeInfo\", Fluss 3 \"signal-target\", keine Fehlerspalte"},
      {"Tangra-like without columns", tangra, {}, "Spalten: Zeit 2 \"Time (UT)\", Fluss 3 \"Signal\", keine Fehlerspalte"},
      {"Limovie-like rows under one header without columns", limovie.substr(limovie.find("no.")), {},
       "Spalten: Zeit 2 \"time\", Fluss 3 \"star\", keine Fehlerspalte"},
      {"a text field between the stamps and the signal", "frame time note star\n101 [03:25:10.0000] ok 1000\n"
       "102 [03:25:10.0400] dip 400\n103 [03:25:10.0800] ok 1000\n", {},
       "Spalten: Zeit 2 \"time\", Fluss 4 \"star\", keine Fehlerspalte"},
  };
  const TemporaryDirectory directory;
  for (const VideoCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("video.csv", c.bytes);
    const DataSet data = Read("video.csv", c.options);
    EXPECT_EQ(data.source.timeSystem, TimeSystem::kUt);
    // Background or sky values next to the flux, such as 31 or 52, must not end up as its errors.
    EXPECT_TRUE(data.source.errorsFromScatter);
    // back() on an empty vector is undefined, so the test stops first if there are no notes.
    ASSERT_FALSE(data.source.notes.empty());
    // Only the last note is compared, because the notes before it on skipped lines differ from
    // layout to layout.
    EXPECT_EQ(NoteTexts(data.source).back(), c.columns);
    ASSERT_EQ(data.pointCount, 3);
    // 03:25:10 is 3 * 3600 + 25 * 60 + 10 = 12310 s.
    const long double seconds[] = {12310, 12310.04L, 12310.08L}, fluxes[] = {1000, 400, 1000};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(data.times[i + 1], HoursOf(TimeSystem::kSeconds, seconds[i], 0));
      EXPECT_EQ(data.fluxes[i + 1], fluxes[i]);
    }
  }
  // A number in the second column keeps the columns 1, 2, 3 as always, stamps or not further on.
  WriteBytes("zahlen.csv", "101,0.5,0.01,[03:25:10.0000]\n102,0.4,0.01,[03:25:10.0400]\n");
  const DataSet numbers = Read("zahlen.csv");
  EXPECT_EQ(NoteTexts(numbers.source).back(), "Spalten: Zeit 1, Fluss 2, Fehler 3");
  // The stamps stand in column 4, which is not read, so they must not switch the time system to
  // UT.
  EXPECT_EQ(numbers.source.timeSystem, TimeSystem::kHours);
  // Stamps after a frame number with nothing numeric after them: refused at the flux, as before.
  WriteBytes("ohne_fluss.csv", "101,[03:25:10.0000],ok\n");
  try {
    // The result is dropped on purpose; the call is there for its exception. With no number after
    // the stamp the row does not count as a video layout, so the usual columns hold and the flux
    // is sought in column 2, where the stamp stands.
    Read("ohne_fluss.csv");
    ADD_FAILURE() << "no error";
  } catch (const MeasurementFileError& error) {
    EXPECT_EQ(error.Line(), 1);
    // The id stays the same when the catalogue's wording changes; the text is checked separately.
    EXPECT_EQ(error.Message().id, "column.flux_not_a_number");
    EXPECT_EQ(Text(error.Message()), "Spalte 2 (Fluss) ist keine Zahl: \"[03:25:10.0000]\"");
  }
  // The Limovie-like preamble is more than one header line: by number it is refused as before, at
  // its second line; only names find the header below a preamble.
  WriteBytes("limovie.txt", limovie);
  try {
    Read("limovie.txt", numbered(2, 3));
    ADD_FAILURE() << "no error";
  } catch (const MeasurementFileError& error) {
    EXPECT_EQ(error.Line(), 2);
  }
}

// ---------------------------------------------------------------- magnitudes

TEST(Magnitudes, BecomeFluxesWithTheirErrors) {
  const TemporaryDirectory directory;
  // m = -2.5 log10 F: magnitudes 0, 5 and -2.5 are the fluxes 1, 0.01 and 10. dF = 0.4 ln 10 F dm,
  // 0.4 ln 10 = 0.92103403719761827360719658187374568 (to 35 digits).
  const long double scale = 0.92103403719761827360719658187374568L;
  // Fainter means a larger magnitude, so the signs matter: 5 gives 10^-2 = 0.01 and -2.5 gives
  // 10^1 = 10.
  WriteBytes("mag.txt", "1 0 0.1\n2 5 0.2\n3 -2.5 0.05\n");
  MeasurementReadOptions options;
  options.magnitudes = true;
  const DataSet data = Read("mag.txt", options);
  ASSERT_EQ(data.pointCount, 3);
  // These errors are still in magnitudes; the loop turns them into flux errors. For the second
  // point that is 0.921 * 0.01 * 0.2, about 0.00184.
  const long double fluxes[] = {1, 0.01L, 10}, errors[] = {0.1L, 0.2L, 0.05L};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    const long double flux = data.fluxes[i + 1], error = data.fluxErrors[i + 1];
    // A relative bound of about 3.5e-18, scaled by the expected flux so that 0.01 is held as
    // tightly as 10. Exact equality would ask too much of a computed power.
    EXPECT_LE(std::fabs(flux - fluxes[i]), 32 * fluxes[i] * 1.0842e-19L) << static_cast<double>(flux);
    const long double expected = scale * fluxes[i] * errors[i];
    EXPECT_LE(std::fabs(error - expected), 32 * expected * 1.0842e-19L) << static_cast<double>(error);
  }
  // The note on magnitudes follows the one on the columns, and names the error formula only when
  // errors were read.
  EXPECT_EQ(NoteTexts(data.source),
            (std::vector<std::string>{"Spalten: Zeit 1, Fluss 2, Fehler 3",
                                      "Flüsse aus Magnituden: F = 10^(-0.4 m), Fehler 0.4 ln10 F sigma(m)"}));
  // Without errors only the fluxes change; the scatter gives the errors later.
  WriteBytes("mag2.txt", "1 0\n2 5\n");
  const DataSet two = Read("mag2.txt", options);
  EXPECT_TRUE(two.source.errorsFromScatter);
  EXPECT_EQ(two.fluxes[1], 1);
  // The placeholder must stay untouched: converted like a real error, 1 at flux 1 would become
  // 0.921.
  EXPECT_EQ(two.fluxErrors[1], 1);
  EXPECT_EQ(NoteTexts(two.source), (std::vector<std::string>{"Spalten: Zeit 1, Fluss 2, keine Fehlerspalte",
                                                             "Flüsse aus Magnituden: F = 10^(-0.4 m)"}));
}

// ---------------------------------------------------------------- Kepler's flags

TEST(FitsLightCurves, KeplersSapQualityDropsFlaggedRowsLikeTessQuality) {
  const TemporaryDirectory directory;
  // 300 rows, as the expected note and the count of points below show.
  const SyntheticCurve c = MakeCurve(SampleEclipse(14.2L, 12000), 1000.5L, 300, 0.5L, 40);
  FitsCurveOptions kepler;
  // The flag column bears Kepler's name instead of QUALITY, and the zero point 2454833 is that of
  // BKJD. Read gets no options, so the reader has to find both in the file itself.
  kepler.qualityName = "SAP_QUALITY";
  kepler.referenceWhole = 2454833;
  kepler.flagged = {3, 4, 250};
  // If the file could not be written, the reader's failure below would point to the wrong cause.
  ASSERT_TRUE(WriteSpocFits("kplr_llc.fits", c, kepler));
  const DataSet data = Read("kplr_llc.fits");
  EXPECT_EQ(data.source.timeSystem, TimeSystem::kBkjd);
  ASSERT_EQ(data.pointCount, 300 - 3);
  // hours counts from 0, so with no rows dropped point 4 would be hours[3]; the two gone before it
  // shift this to hours[5]. The third flagged row, 250, shows only in the count.
  EXPECT_LT(std::fabs(data.times[4] - c.hours[5]), 1e-6L);  // rows 3 and 4 are gone
  EXPECT_EQ(NoteTexts(data.source),
            (std::vector<std::string>{
                "FITS-Lichtkurve, Tabelle LIGHTCURVE, Spalten TIME, PDCSAP_FLUX, PDCSAP_FLUX_ERR: 300 Zeilen",
                "3 Zeilen mit SAP_QUALITY ungleich 0 weggelassen"}));
}

}  // namespace
