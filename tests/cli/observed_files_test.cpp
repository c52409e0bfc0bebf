// The command line on light curves as observers and archives give them: a JD/flux file with a
// header and no errors, minutes of the day with a model column, reduced JD with a time window, a
// TESS light curve as FITS. Each is a synthetic eclipse of known mid-time; the batch run's t0, in
// the file's own time system, must find it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "light_curve_fixtures.h"
#include "program_json.h"
#include "program_runner.h"
#include "test_support.h"

#ifndef ECLIPSEFIT_EXECUTABLE
#error "ECLIPSEFIT_EXECUTABLE must name the built program"
#endif

namespace {

// What a run must report for one synthetic curve. The tests brace-initialise it in the order
// system, dayStart, t0, sigma, so reordering the fields would silently swap the numbers.
struct Truth {
  const char* system;
  // The file's time at which the program's hours begin to count, 0 for minutes of the day.
  long double dayStart;
  long double t0;  // in the file's system
  // 0 stands for a file with its own error column; ExpectTruthFound then demands that the JSON has
  // no "fluxErrors" at all.
  long double sigma;  // the noise, for files without errors
};

// The run's t0 in the file's system against the truth: within four of the campaign's spreads
// (and the spread itself small: a tenth of the eclipse's 0.14 h would say nothing).
void ExpectTruthFound(const QJsonObject& json, const Truth& truth) {
  const QJsonObject time = json["time"].toObject();
  EXPECT_EQ(time["system"].toString().toStdString(), truth.system);
  // Exact equality is fine here because the day starts used (0, 1683.5, 57926.5, 2457926.5) are
  // whole or half numbers, which a double holds without rounding.
  EXPECT_EQ(time["dayStart"].toDouble(), static_cast<double>(truth.dayStart));
  const QJsonObject t0 = time["t0"].toObject();
  const double mean = t0["mean"].toDouble(), spread = t0["spread"].toDouble();
  EXPECT_GT(spread, 0);
  // The extra 1e-9 covers rounding: near JD 2457926.5 neighbouring doubles are about 4.7e-10 days
  // apart.
  EXPECT_LT(std::fabs(mean - static_cast<double>(truth.t0)), 4 * spread + 1e-9)
      << "t0 " << mean << " ± " << spread << ", truth " << static_cast<double>(truth.t0);
  // t0 in hours and in the file's system say the same.
  const double hours = json["parameters"].toObject()["t0"].toObject()["mean"].toDouble();
  // Minutes count straight from 0 h, so 2.75 h is 165; any other system is taken as days, dayStart
  // + hours / 24. Seconds have no branch here, which is why the UT tests below make their own
  // checks. The tolerance of 1e-8 days is about 0.9 ms, some twenty steps of a double at a full
  // JD.
  const double perHour = std::string(truth.system) == "min" ? 60 : 1.0 / 24;
  const double fromHours = std::string(truth.system) == "min" ? hours * 60 : truth.dayStart + hours * perHour;
  EXPECT_NEAR(mean, fromHours, 1e-8);
  if (truth.sigma > 0) {
    // Without an error column the program must estimate sigma from the scatter. Such an estimate
    // varies by about 1/sqrt(2n), 1.6 % for 2000 points and 3.5 % for 400, so a much tighter limit
    // than 6 % would reject sound results.
    const QJsonObject errors = json["fluxErrors"].toObject();
    EXPECT_EQ(errors["source"].toString(), "scatter");
    EXPECT_NEAR(errors["sigma"].toDouble(), static_cast<double>(truth.sigma), 0.06 * static_cast<double>(truth.sigma));
  } else {
    EXPECT_FALSE(json.contains("fluxErrors"));
  }
}

// Shared tail of most runs: both trend terms start at 0 and are held there, the seed is fixed so
// that a run can be repeated, and --json gives the output that JsonOf reads.
const std::vector<std::string> kFixedTrends = {"--m", "0", "--a", "0", "--vary-slope", "n", "--vary-quadratic", "n",
                                               "--count", "30", "--seed", "11", "--json"};

// Puts a test's own arguments before the shared ones. The parameter is a copy, so the caller's
// list stays as it was.
std::vector<std::string> Arguments(std::vector<std::string> first) {
  first.insert(first.end(), kFixedTrends.begin(), kFixedTrends.end());
  return first;
}

TEST(ObservedFiles, JulianDatesWithAHeaderAndNoErrors) {
  const TemporaryDirectory directory;
  // Julian days begin at noon, so the .5 marks 0 h. The eclipse at 21.33336 h falls at JD
  // 2457927.38889, and the run starts from 2457927.3885, about 34 s too early, so the fit has to
  // move t0 to pass.
  const long double dayStart = 2457926.5L;
  const SyntheticCurve c = MakeCurve(SampleEclipse(21.33336L), dayStart, 2000, 0.25L, 0.01L);
  std::string bytes = "# mutual event, times JD (UTC)\nJD flux\n";
  for (std::size_t i = 0; i < c.hours.size(); ++i)
    bytes += Formatted("%.8Lf", dayStart + c.hours[i] / 24) + "  " + Formatted("%.6Lf", c.fluxes[i]) + "\n";
  WriteBytes("ereignis.txt", bytes);
  const ProgramResult run = RunProgramUnder(
      ECLIPSEFIT_EXECUTABLE, Arguments({"--batch", "ereignis.txt", "--time", "jd", "--t0", "2457927.3885",
                                        "--v", "10", "--p", "0.7", "--rp", "0.07", "--fp", "0.39",
                                        "--fits", "fits.csv"}));
  ASSERT_EQ(run.status, 0) << run.err;
  // The whole of standard error is compared, so one further warning for this file would fail the
  // test too.
  EXPECT_EQ(run.err, "eclipsefit: Datei \"ereignis.txt\": Kopfzeile (Zeile 2) übersprungen: \"JD flux\"\n"
                     "eclipsefit: Datei \"ereignis.txt\": Spalten: Zeit 1 \"JD\", Fluss 2 \"flux\", keine Fehlerspalte\n");
  const QJsonObject json = JsonOf(run);
  EXPECT_EQ(json["inputs"].toObject()["points"].toInt(), 2000);
  ExpectTruthFound(json, {"jd", dayStart, dayStart + 21.33336L / 24, 0.01L});

  // The fits file: t0 in JD beside the hours, and the day.
  const std::string fits = ReadBytes("fits.csv");
  ASSERT_EQ(fits.substr(0, fits.find('\n')), "k,t0,v,p,Rp,Fs,Fp,m,a,tE,tD,FWHM,chi2,t0_jd,dayStart_jd");
  // The second line of the file, without its line end: from behind the first newline up to the
  // next one.
  const std::string first = fits.substr(fits.find('\n') + 1, fits.find('\n', fits.find('\n') + 1) - fits.find('\n') - 1);
  std::vector<std::string> fields;
  // Splits at commas. The last field has no comma after it: substr cuts the overlong length at the
  // end of the string, and the loop leaves only after storing that field.
  for (std::size_t from = 0;;) {
    const std::size_t comma = first.find(',', from);
    fields.push_back(first.substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // An ASSERT, since the lines below index fields 13 and 14 and must not run on a shorter row.
  ASSERT_EQ(fields.size(), 15u);
  EXPECT_EQ(fields[14], "2457926.5");
  // Field 1 is t0 in hours and field 13 the same t0 in JD. Both are read as long double, because
  // 1e-9 days is only about two steps of a double at this size.
  EXPECT_NEAR(std::stold(fields[13]) - (dayStart + std::stold(fields[1]) / 24), 0, 1e-9L);

  // The result file tells the system, the header and the errors' origin.
  const std::string result = ReadBytes("res.txt");
  // The result file is Latin-1 with CRLF line ends, unlike the messages on standard error, so ü is
  // the single byte FC. The literal is split behind it because the following "be" would be read as
  // more hex digits of the escape.
  for (const char* line : {"Zeiten der Messdatei in JD, gerechnet in h seit JD 2457926.5\r\n",
                           "Kopfzeile (Zeile 2) \xFC" "bersprungen: \"JD flux\"\r\n"
                           "Spalten: Zeit 1 \"JD\", Fluss 2 \"flux\", keine Fehlerspalte\r\n",
                           "Flussfehler aus der Streuung: sigma = "})
    EXPECT_NE(result.find(line), std::string::npos) << line;
}

TEST(ObservedFiles, MinutesOfTheDayWithAModelColumn) {
  const TemporaryDirectory directory;
  // 2.75 h is minute 165, the truth expected below; the start value 165.05 lies 3 s late.
  const SyntheticCurve c = MakeCurve(SampleEclipse(2.75L), 0, 400, 0.25L, 0.01L);
  std::string bytes = "% minute flux model\n";
  for (std::size_t i = 0; i < c.hours.size(); ++i)
    bytes += Formatted("%.5Lf", c.hours[i] * 60) + "\t" + Formatted("%.6Lf", c.fluxes[i]) + "\t" +
             Formatted("%.6Lf", c.model[i]) + "\n";
  WriteBytes("minuten.dat", bytes);
  // --columns 1,2 leaves out the model column, which would otherwise be taken for the flux errors.
  // The file then counts as one without errors, hence the sigma of 0.01 in the expected truth.
  const ProgramResult run = RunProgramUnder(
      ECLIPSEFIT_EXECUTABLE, Arguments({"--batch", "minuten.dat", "--columns", "1,2", "--time", "min",
                                        "--t0", "165.05", "--v", "10", "--p", "0.7", "--rp", "0.07",
                                        "--fp", "0.39"}));
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectTruthFound(JsonOf(run), {"min", 0, 165, 0.01L});
}

TEST(ObservedFiles, ReducedJulianDatesWithAWindow) {
  const TemporaryDirectory directory;
  const long double dayStart = 57926.5L;
  // Two hours of data; the window keeps the hour around the eclipse at noon (12 h after 0 h).
  const SyntheticCurve c = MakeCurve(SampleEclipse(12), dayStart, 800, 1, 0.01L);
  std::string bytes = "rjd,flux,flux_err\n";
  int inside = 0;
  // The window is 0.02 days or 0.48 h long, 14.4 min to each side of the mid-time 57927.0.
  const long double from = 57926.99L, to = 57927.01L;
  for (std::size_t i = 0; i < c.hours.size(); ++i) {
    const std::string time = Formatted("%.8Lf", dayStart + c.hours[i] / 24);
    // Counts the time as written, rounded to 8 decimals, and not the unrounded hours: a point that
    // rounding moves over a bound is then counted as the program reads it. Both bounds belong to
    // the window.
    if (std::stold(time) >= from && std::stold(time) <= to) ++inside;
    bytes += time + "," + Formatted("%.6Lf", c.fluxes[i]) + ",0.01\n";
  }
  WriteBytes("rjd.csv", bytes);
  const ProgramResult run = RunProgramUnder(
      ECLIPSEFIT_EXECUTABLE, Arguments({"--batch", "rjd.csv", "--time", "rjd", "--window", "57926.99,57927.01",
                                        "--t0", "57927.0003", "--v", "10", "--p", "0.7", "--rp", "0.07",
                                        "--fp", "0.39"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject json = JsonOf(run);
  EXPECT_EQ(json["inputs"].toObject()["points"].toInt(), inside);
  // Makes sure that the window drops something; otherwise the check of the point count would also
  // pass with --window ignored.
  EXPECT_LT(inside, 800);
  ExpectTruthFound(json, {"rjd", dayStart, 57927, 0});
  EXPECT_NE(run.err.find(std::to_string(800 - inside) + " Punkte außerhalb des Zeitfensters weggelassen"),
            std::string::npos) << run.err;
}

// A clock time "hh:mm:ss.ssss" of hours since 0 h, modulo a day.
std::string ClockTime(long double hours) {
  // Hours must not be negative, as only whole days too many are taken off: 24.05 h is 86580 s,
  // leaves 180 s and prints as 00:03:00.0000.
  long double seconds = hours * 3600;
  while (seconds >= 86400) seconds -= 86400;
  // Counts ten-thousandths of a second. Rounding once, before the split, lets the carry reach the
  // minutes: 59.99996 s becomes 600000 units and prints as 00:01:00.0000, where rounding the
  // seconds alone would print 60.
  const long long tenths = std::llround(seconds * 10000);
  const long long whole = tenths / 10000;
  return Formatted("%02.0Lf", static_cast<long double>(whole / 3600)) + ":" +
         Formatted("%02.0Lf", static_cast<long double>(whole / 60 % 60)) + ":" +
         Formatted("%02.0Lf", static_cast<long double>(whole % 60)) + "." +
         Formatted("%04.0Lf", static_cast<long double>(tenths % 10000));
}

// A video-timing CSV as a Tangra-like program writes it (frame number, UT stamp, signal,
// background), over midnight: read with nothing but the columns' names, t0 found in seconds of the
// first point's day, the exposure given in seconds.
TEST(ObservedFiles, VideoTimingCsvWithUtStampsOverMidnight) {
  const TemporaryDirectory directory;
  // Mid-eclipse is three minutes past midnight. As the seconds run on from the first point's day,
  // t0 must come out as 86580 and not as 180.
  const SyntheticCurve c = MakeCurve(SampleEclipse(24.05L), 0, 1000, 0.25L, 0.01L);
  std::string bytes = "FrameNo,Time (UT),Signal,Background\n";
  for (std::size_t i = 0; i < c.hours.size(); ++i)
    bytes += std::to_string(i + 1) + "," + ClockTime(c.hours[i]) + "," + Formatted("%.6Lf", c.fluxes[i]) + ",31\n";
  WriteBytes("video.csv", bytes);
  // The same columns by name and by number. Either way the frame number and the background must
  // stay out of the fit.
  for (const char* columns : {"Time (UT),Signal", "2,3"}) {
    SCOPED_TRACE(columns);
    const ProgramResult run = RunProgramUnder(
        ECLIPSEFIT_EXECUTABLE, Arguments({"--batch", "video.csv", "--columns", columns, "--t0", "86590", "--v",
                                          "10", "--p", "0.7", "--rp", "0.07", "--fp", "0.39", "--exposure", "0.04s"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject json = JsonOf(run);
    const QJsonObject time = json["time"].toObject();
    EXPECT_EQ(time["system"].toString().toStdString(), "ut");
    // The stamps carry only a clock time, so there is no date to report.
    EXPECT_FALSE(time.contains("date"));
    const QJsonObject t0 = time["t0"].toObject();
    const double mean = t0["mean"].toDouble(), spread = t0["spread"].toDouble();
    EXPECT_GT(spread, 0);
    EXPECT_LT(std::fabs(mean - 24.05 * 3600), 4 * spread) << mean << " ± " << spread;
    // The exposure reaches the model in hours: 0.04 s.
    EXPECT_NEAR(json["inputs"].toObject()["exposure"].toObject()["length"].toDouble(), 0.04 / 3600, 1e-15);
    const std::string result = ReadBytes("videores.txt");
    for (const char* line : {"Zeiten der Messdatei in UT, s seit 0 h UT des ersten Punktes, gerechnet in h\r\n",
                             "Belichtungszeit = 0.04s\r\n"})
      EXPECT_NE(result.find(line), std::string::npos) << line;
    // Removed so that the second pass reads the file of its own run and not the one left by the
    // first.
    std::remove("videores.txt");
  }
}

// ISO 8601 date-times: the date is kept for the JSON and the figure.
TEST(ObservedFiles, IsoDateTimesKeepTheirDate) {
  const TemporaryDirectory directory;
  // 12.5 h is 45000 s of the day, the mid-time checked below; the run starts 10 s late at 45010.
  const SyntheticCurve c = MakeCurve(SampleEclipse(12.5L), 0, 600, 0.25L, 0.01L);
  std::string bytes = "# ISO stamps\ntime,flux,err\n";
  for (std::size_t i = 0; i < c.hours.size(); ++i)
    bytes += "2024-03-05T" + ClockTime(c.hours[i]) + "Z," + Formatted("%.6Lf", c.fluxes[i]) + ",0.01\n";
  WriteBytes("iso.csv", bytes);
  const ProgramResult run = RunProgramUnder(
      ECLIPSEFIT_EXECUTABLE, Arguments({"--batch", "iso.csv", "--columns", "time,flux,err", "--t0", "45010", "--v",
                                        "10", "--p", "0.7", "--rp", "0.07", "--fp", "0.39"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject time = JsonOf(run)["time"].toObject();
  EXPECT_EQ(time["system"].toString().toStdString(), "ut");
  EXPECT_EQ(time["date"].toString().toStdString(), "2024-03-05");
  const QJsonObject t0 = time["t0"].toObject();
  // The comparison is strict, so a spread of 0 fails as well.
  EXPECT_LT(std::fabs(t0["mean"].toDouble() - 45000), 4 * t0["spread"].toDouble());
  EXPECT_NE(ReadBytes("isores.txt").find("Zeiten der Messdatei in UT, s seit 0 h UT am 2024-03-05, gerechnet in h\r\n"),
            std::string::npos);
}

// A third column that is no error (a model column, errors a hundred times too small) is named
// in a hint by the direct fit's reduced chi²; a true error column gives none.
TEST(ObservedFiles, AnErrorColumnThatCannotBeErrorsIsNamed) {
  const TemporaryDirectory directory;
  const SyntheticCurve c = MakeCurve(SampleEclipse(2.75L), 0, 400, 0.25L, 0.01L);
  struct Case {
    const char* name;
    // Gives the third column's value for row i. A std::function lets lambdas with and without a
    // capture stand in one table.
    std::function<long double(std::size_t)> third;
    std::string hint;  // "" for none
  } cases[] = {
      {"a model column", [&](std::size_t i) { return 0.5L + c.model[i]; },
       "Spalte 3 \"model\" ist viel größer als die Streuung und kann nicht der Fehler der Flüsse sein; ohne "
       "Fehlerspalte (--columns ZEIT,FLUSS) kommen die Fehler aus der Streuung, oder die Spalte berichtigen."},
      {"errors a hundred times too small", [](std::size_t) { return 0.0001L; },
       "Spalte 3 \"model\" ist viel kleiner als die Streuung und kann nicht der Fehler der Flüsse sein; ohne "
       "Fehlerspalte (--columns ZEIT,FLUSS) kommen die Fehler aus der Streuung, oder die Spalte berichtigen."},
      {"true errors", [](std::size_t) { return 0.01L; }, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The third column is called "model" in every case, even when it holds errors, so both hints
    // name it so. Errors of 0.0001 against a noise of 0.01 give a reduced chi² near 100² = 10000,
    // true errors one near 1.
    std::string bytes = "hours,flux,model\n";
    for (std::size_t i = 0; i < c.hours.size(); ++i)
      bytes += Formatted("%.6Lf", c.hours[i]) + "," + Formatted("%.6Lf", c.fluxes[i]) + "," +
               Formatted("%.6Lf", k.third(i)) + "\n";
    WriteBytes("spalten.csv", bytes);
    // The arguments are spelled out instead of using Arguments, because the hint is looked for in
    // the plain text output and --json must stay away.
    const ProgramResult run = RunProgramUnder(
        ECLIPSEFIT_EXECUTABLE, {"--batch", "spalten.csv", "--t0", "2.751", "--v", "10", "--p", "0.7", "--rp", "0.07",
                                "--fp", "0.39", "--m", "0", "--a", "0", "--vary-slope", "n", "--vary-quadratic", "n",
                                "--count", "10", "--seed", "3"});
    const std::size_t at = run.out.find("Hinweis: chi²(reduziert) des direkten Fits = ");
    if (k.hint.empty()) {
      EXPECT_EQ(at, std::string::npos) << run.out;
    } else {
      ASSERT_NE(at, std::string::npos) << run.out << run.err;
      // Only the hint's own line is searched, so the text has to follow the chi² value there and
      // not somewhere later in the output.
      const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
      EXPECT_NE(line.find(": " + k.hint), std::string::npos) << line;
    }
    std::remove("spaltenres.txt");
  }
}

TEST(ObservedFiles, TessLightCurveAsFits) {
  const TemporaryDirectory directory;
  const long double dayStart = 1683.5L;
  // The flux level is 12000 here, so --fp starts at 4700, close to 0.39 × 12000 = 4680.
  // Mid-eclipse is 1683.5 + 14.2 / 24 = 1684.09167, some 14 s after the start value.
  const SyntheticCurve c = MakeCurve(SampleEclipse(14.2L, 12000), dayStart, 600, 0.5L, 40);
  FitsCurveOptions options;
  options.flagged = {3, 4};
  options.nanRows = {100};
  ASSERT_TRUE(WriteSpocFits("tess2019_lc.fits.gz", c, options));
  const ProgramResult run = RunProgramUnder(
      ECLIPSEFIT_EXECUTABLE, Arguments({"--batch", "tess2019_lc.fits.gz", "--t0", "1684.0915", "--v", "10",
                                        "--p", "0.7", "--rp", "0.07", "--fp", "4700"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject json = JsonOf(run);
  // 600 rows less the two flagged ones and the one with NaN. The message checked below counts just
  // the two flagged rows.
  EXPECT_EQ(json["inputs"].toObject()["points"].toInt(), 597);
  // No --time is given, so the system btjd has to come from the file itself. The sigma of 0 says
  // that the file brings its own errors.
  ExpectTruthFound(json, {"btjd", dayStart, dayStart + 14.2L / 24, 0});
  EXPECT_NE(run.err.find("2 Zeilen mit QUALITY ungleich 0 weggelassen"), std::string::npos) << run.err;
}

TEST(ObservedFiles, ABatchGoesOnAfterAFitsFileClaimingRowsItCannotHold) {
  const TemporaryDirectory directory;
  const long double dayStart = 1683.5L;
  const SyntheticCurve c = MakeCurve(SampleEclipse(14.2L, 12000), dayStart, 600, 0.5L, 40);
  ASSERT_TRUE(WriteSpocFits("gut.fits", c));
  // A header of 10^12 rows in a file of 23 KB: refused before anything is allocated for them.
  const std::string claimed = WithCardValue(ReadBytes("gut.fits"), "NAXIS2", "1000000000000");
  // An empty string would mean that the card was not replaced; the file written from it would then
  // be refused for another reason than its row count.
  ASSERT_FALSE(claimed.empty());
  WriteBytes("riesig.fits", claimed);
  // The bad file comes first, so a result for gut.fits proves that the batch went on after the
  // refusal.
  const ProgramResult run = RunProgramUnder(
      ECLIPSEFIT_EXECUTABLE, Arguments({"--batch", "riesig.fits", "gut.fits", "--t0", "1684.0915", "--v", "10",
                                        "--p", "0.7", "--rp", "0.07", "--fp", "4700"}));
  // One refused file sets the status to 2 although the other is fitted, and standard output must
  // still be JSON that parses.
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("eclipsefit: Datei \"riesig.fits\": LIGHTCURVE: 1000000000000 Zeilen (NAXIS2) zu je 28 "
                         "Bytes (NAXIS1) haben in der Datei keinen Platz"),
            std::string::npos)
      << run.err;
  const QJsonObject json = JsonOf(run);
  EXPECT_EQ(json["inputs"].toObject()["points"].toInt(), 600);
  ExpectTruthFound(json, {"btjd", dayStart, dayStart + 14.2L / 24, 0});
}

TEST(ObservedFiles, RefusedOptionsAndFilesNameTheProblem) {
  const TemporaryDirectory directory;
  // This file is itself faulty because of its decimal comma. The option cases must nevertheless
  // report the option first; the run after the loop, with valid options, gets to the comma.
  WriteBytes("zwei.txt", "1.0 0,5\n");
  WriteBytes("semikolon.csv", "1;2;3\r\n");
  struct Case {
    std::vector<std::string> arguments;
    // The first line of standard error with its newline, as the comparison below keeps it.
    std::string message;
  } cases[] = {
      {{"--batch", "zwei.txt", "--time", "jd2000"},
       "eclipsefit: --time: \"jd2000\" ist keines von h, min, s, d, jd, mjd, rjd, btjd, bkjd, ut\n"},
      {{"--batch", "zwei.txt", "--columns", "1,1"}, "eclipsefit: --columns: \"1,1\" nennt eine Spalte zweimal\n"},
      {{"--batch", "zwei.txt", "--columns", "0,2"}, "eclipsefit: --columns: \"0,2\": Spalten werden ab 1 gezählt\n"},
      {{"--batch", "zwei.txt", "--window", "3,2"}, "eclipsefit: --window: \"3,2\": T1 muss kleiner als T2 sein\n"},
      {{"--batch", "zwei.txt", "--window", "1.5"},
       "eclipsefit: --window: \"1.5\" hat nicht die Form T1,T2 (zwei Zeiten mit Dezimalpunkt)\n"},
      {{"--batch", "zwei.txt", "--flux", "kepler"}, "eclipsefit: --flux: \"kepler\" ist weder pdcsap noch sap\n"},
  };
  for (const Case& c : cases) {
    // The last argument is the refused value, which tells the cases apart in a failure report.
    SCOPED_TRACE(c.arguments.back());
    const ProgramResult run = RunProgramUnder(ECLIPSEFIT_EXECUTABLE, c.arguments);
    EXPECT_EQ(run.status, 2);
    // Only the first line is compared, so more text may follow. Without any newline, npos + 1
    // wraps to 0 and the empty string fails the comparison.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.message);
  }
  // A decimal comma: the file is refused naming line and column, and nothing is written.
  const ProgramResult run = RunProgramUnder(ECLIPSEFIT_EXECUTABLE, {"--batch", "zwei.txt", "--seed", "1"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "eclipsefit: Datei \"zwei.txt\", Zeile 1: Spalte 2 (Fluss) hat ein Dezimalkomma: "
                     "\"0,5\"; nur der Dezimalpunkt ist erlaubt\n");
  EXPECT_FALSE(std::filesystem::exists("res.txt"));
  EXPECT_FALSE(std::filesystem::exists("test.txt"));
}

}  // namespace
