// The built program on files as observers bring them, with nothing but the file and the kind:
// a point-like star occulted in a video-timing CSV (a PyMovie-like layout: comment lines, a header,
// a frame column, bracketed UT stamps, further signal columns), the README's recipe of each kind
// on a file written here, and odd files a new user brings (a UT run that jumps backwards, one
// malformed stamp, empty fields), whose refusals name file, line and field.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "light_curve_fixtures.h"
#include "program_json.h"
#include "program_runner.h"
#include "test_support.h"

#ifndef ECLIPSEFIT_EXECUTABLE
#error "ECLIPSEFIT_EXECUTABLE must name the built program"
#endif
#ifndef ECLIPSEFIT_README
#error "ECLIPSEFIT_README must name the README with the recipes"
#endif

namespace {

// The decimals at which a spread has two significant digits (0.0016 -> 4, 0.012 -> 3).
int TwoDigitDecimals(double spread) {
  int decimals = 0;
  double scaled = spread;
  while (scaled < 9.95) {  // 9.95 and above round to 10: two digits at these decimals
    scaled *= 10;
    ++decimals;
  }
  return decimals;
}

// A point-like star occulted by a body moving across it: the light drops to (1 - depth) from D to
// R. Each frame integrates over its exposure, [t - e/2, t + e/2] around its stamp, so the frames
// astride D and R show the part of the frame outside the chord.
struct Video {
  long long firstStamp;  // ten-thousandths of a second since 0 h UT
  int frames;
  double frameSeconds;
  double d, r;           // seconds since 0 h UT of the first stamp's day (counted on past midnight)
  double depth, noise;   // relative to the unocculted signal of 1000
  bool iso = false;      // ISO 8601 date-times from 2024-03-05 on in place of bracketed clock times
};

std::string VideoCsv(const Video& v, unsigned seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0, 1);
  std::string bytes =
      "# PyMovie-like output\n# source: occultation.avi\n"
      "FrameNum,timeInfo,signal-target,appsum-target,avgbkg-target,stdbkg-target,nmaskpixels-target\n";
  const long long step = std::llround(v.frameSeconds * 10000);
  for (int i = 0; i < v.frames; ++i) {
    const long long stamp = v.firstStamp + i * step;
    const double t = stamp / 10000.0;
    const double from = t - v.frameSeconds / 2, to = t + v.frameSeconds / 2;
    const double hidden = std::max(0.0, std::min(to, v.r) - std::max(from, v.d)) / v.frameSeconds;
    const double signal = 1000 * (1 - v.depth * hidden) + 1000 * v.noise * gauss(random);
    char row[200];
    const std::string time = v.iso ? "2024-03-0" + std::to_string(5 + stamp / (86400LL * 10000)) + "T" + ClockStamp(stamp)
                                   : "[" + ClockStamp(stamp) + "]";
    std::snprintf(row, sizeof row, "%d.0,%s,%.2f,%.1f,12.50,3.10,21\n", 100 + i, time.c_str(), signal,
                  signal + 480.5);
    bytes += row;
  }
  return bytes;
}

// The report's line of a quantity in the result file (Windows-1252, CR LF) from its name.
std::string ReportLine(const std::string& result, const std::string& start) {
  const std::size_t at = result.find(start);
  if (at == std::string::npos) return "";
  return result.substr(at, result.find("\r\n", at) - at);
}

TEST(VideoOccultation, APointLikeStarGivesDAndRWithinThreeSpreadsAsUtClockTimes) {
  // 25 frames per second, a chord of 9.37 s, the star losing 80 % of its light, 3 % noise per
  // frame: each of D and R is fixed by the one frame astride it to a few ms, far below a frame.
  // The truth lies off the frames' grid, at a different phase of a frame in each case; the
  // last run passes midnight, its stamps restarting at 00:00.
  struct Case {
    unsigned seed;
    long long firstStamp;
    double dAfterFirst;  // seconds
    bool iso;
  } cases[] = {
      {1, 3 * 36000000LL + 25 * 600000LL, 20.6718, false},
      {2, 3 * 36000000LL + 25 * 600000LL, 21.0133, false},
      {3, 21 * 36000000LL + 2 * 600000LL + 70000, 19.9951, false},
      {4, 23 * 36000000LL + 59 * 600000LL + 40 * 10000LL, 14.0287, false},  // D at 23:59:54, R at 00:00:03
      {5, 23 * 36000000LL + 59 * 600000LL + 40 * 10000LL, 14.0287, true},   // the same with dates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    const TemporaryDirectory directory;
    Video v{c.firstStamp, 1200, 0.04, 0, 0, 0.8, 0.03, c.iso};
    v.d = c.firstStamp / 10000.0 + c.dAfterFirst;
    v.r = v.d + 9.37;
    WriteBytes("video.csv", VideoCsv(v, c.seed));
    const ProgramResult run = RunProgramUnder(
        ECLIPSEFIT_EXECUTABLE,
        {"--batch", "video.csv", "--kind", "occultation", "--exposure", "0.04s", "--seed", "5", "--count", "40",
         "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The columns found with nothing said: the stamps after the frame numbers, the signal after them.
    EXPECT_NE(run.err.find("Spalten: Zeit 2 \"timeInfo\", Fluss 3 \"signal-target\", keine Fehlerspalte"),
              std::string::npos) << run.err;
    const QJsonObject json = JsonOf(run);
    EXPECT_EQ(json["time"].toObject()["system"].toString(), "ut");
    const QJsonObject q = json["event"].toObject()["quantities"].toObject();
    const std::string result = ReadBytes("videores.txt");
    const struct {
      const char* key;
      double truth;
      const char* line;
    } events[] = {{"D", v.d, "Verschwinden D = "}, {"R", v.r, "Wiedererscheinen R = "}};
    for (const auto& e : events) {
      SCOPED_TRACE(e.key);
      const QJsonObject o = q[e.key].toObject();
      const double mean = o["mean"].toDouble(), spread = o["spread"].toDouble();
      EXPECT_GT(spread, 0);
      EXPECT_LT(spread, 0.01);  // well below the frame time: the frame astride the contact counts
      EXPECT_LE(std::fabs(mean - e.truth), 3 * spread) << mean << " ± " << spread << ", truth " << e.truth;
      std::printf("case %u %s = %.4f ± %.4f s, truth %.4f: %+.2f spreads\n", c.seed, e.key, mean, spread, e.truth,
                  (mean - e.truth) / spread);
      // The UT clock of the mean, with the digits two significant digits of the spread need.
      const int decimals = TwoDigitDecimals(spread);
      const std::string clock = o["clock"].toString().toStdString();
      EXPECT_EQ(o["clockScale"].toString(), "UT");
      ASSERT_EQ(clock.size(), 8u + (decimals > 0 ? 1 + decimals : 0)) << clock;
      const double seconds = std::stoi(clock.substr(0, 2)) * 3600.0 + std::stoi(clock.substr(3, 2)) * 60.0 +
                             std::stod(clock.substr(6));
      EXPECT_NEAR(seconds, std::fmod(mean, 86400.0), 0.5 * std::pow(10.0, -decimals) + 1e-9) << clock;
      // The same clock in the result file's line, after the value in seconds with its spread.
      const std::string line = ReportLine(result, e.line);
      // With dates, the day of each: D before midnight, R after it.
      const std::string date = !c.iso ? "" : mean < 86400 ? "2024-03-05" : "2024-03-06";
      EXPECT_EQ(o["date"].toString().toStdString(), date);
      EXPECT_NE(line.find(", UT " + (date.empty() ? "" : date + " ") + clock), std::string::npos) << line;
      EXPECT_EQ(line.find("\xB1 0.0 "), std::string::npos) << line;
    }
    if (c.firstStamp > 23 * 36000000LL) {
      EXPECT_GT(q["R"].toObject()["mean"].toDouble(), 86400);  // counted on past midnight
      EXPECT_EQ(q["R"].toObject()["clock"].toString().left(6), "00:00:");
    }
  }
}

// The README's recipes: the lines of the block after its heading "Recipes: one per event kind",
// run as they stand (with a seed and --json added, to read the answer) on a file of each kind
// written here with a known mid-time.
std::vector<std::vector<std::string>> ReadmeRecipes() {
  std::ifstream in(ECLIPSEFIT_README);
  std::string line;
  bool block = false, found = false;
  std::vector<std::vector<std::string>> recipes;
  while (std::getline(in, line)) {
    if (line.rfind("## Recipes: one per event kind", 0) == 0) found = true;
    if (!found) continue;
    if (line.rfind("```", 0) == 0) {
      if (block) break;
      block = true;
      continue;
    }
    if (!block || line.rfind("eclipsefit ", 0) != 0) continue;
    std::istringstream words(line);
    std::vector<std::string> recipe;
    for (std::string word; words >> word;) recipe.push_back(word);
    recipes.push_back(recipe);
  }
  return recipes;
}

TEST(ObserverRecipes, TheReadmesRecipeOfEachKindFindsTheEvent) {
  const std::vector<std::vector<std::string>> recipes = ReadmeRecipes();
  ASSERT_EQ(recipes.size(), 4u);
  struct Truth {
    std::string file, kind;
    double t0Hours;  // since the day start of the file's system (hours UT: since 0 h)
  };
  std::vector<Truth> truths;
  const TemporaryDirectory directory;
  // A transit in a TESS light curve: a dark planet of k = 0.1 at b = 0.3 across a uniform star of
  // 12000 e/s (the program's transit: the star of radius 1/k behind the unit planet, p = b/k), T14 3 h.
  {
    const SyntheticCurve c = MakeCurve(MakeParameterVector(14.2L, 7.0553L, 3, 10, 0, 12000, 0, 0), 1683.5L, 2000,
                                       4, 40, 11);
    ASSERT_TRUE(WriteSpocFits("tess_lc.fits", c));
    truths.push_back({"tess_lc.fits", "transit", 14.2});
  }
  // An occultation in a video-timing CSV.
  {
    Video v{3 * 36000000LL + 25 * 600000LL, 1200, 0.04, 0, 0, 0.8, 0.03};
    v.d = v.firstStamp / 10000.0 + 20.6718;
    v.r = v.d + 9.37;
    WriteBytes("video.csv", VideoCsv(v, 9));
    truths.push_back({"video.csv", "occultation", (v.d + v.r) / 2 / 3600});
  }
  // An eclipsing binary in JD: the sample's eclipse, a header and errors.
  {
    const long double dayStart = 2459500.5L;
    const SyntheticCurve c = MakeCurve(SampleEclipse(21.3L), dayStart, 800, 0.25L, 0.01L, 12);
    std::string bytes = "JD flux error\n";
    for (std::size_t i = 0; i < c.hours.size(); ++i)
      bytes += Formatted("%.8Lf", dayStart + c.hours[i] / 24) + " " + Formatted("%.6Lf", c.fluxes[i]) + " 0.01\n";
    WriteBytes("binary.txt", bytes);
    truths.push_back({"binary.txt", "eclipse", 21.3});
  }
  // A mutual event of two moons of one size, a partial event (p = 0.9), in hours UT.
  {
    const SyntheticCurve c = MakeCurve(MakeParameterVector(2.75L, 3, 0.9L, 1, 0.5L, 0.5L, 0, 0), 0, 600, 1.5L,
                                       0.004L, 13);
    std::string bytes;
    for (std::size_t i = 0; i < c.hours.size(); ++i)
      bytes += Formatted("%.6Lf", c.hours[i]) + "," + Formatted("%.6Lf", c.fluxes[i]) + ",0.004\n";
    WriteBytes("mutual.csv", bytes);
    truths.push_back({"mutual.csv", "mutual", 2.75});
  }
  for (std::size_t r = 0; r < recipes.size(); ++r) {
    std::vector<std::string> arguments(recipes[r].begin() + 1, recipes[r].end());
    const std::string joined = [&] {
      std::string text;
      for (const std::string& a : arguments) text += " " + a;
      return text;
    }();
    SCOPED_TRACE(joined);
    ASSERT_GE(arguments.size(), 4u);
    EXPECT_EQ(arguments[0], "--batch");
    const Truth& truth = truths[r];
    EXPECT_EQ(arguments[1], truth.file);  // the recipes in the order transit, occultation, binary, mutual
    const auto kind = std::find(arguments.begin(), arguments.end(), "--kind");
    ASSERT_NE(kind, arguments.end());
    ASSERT_NE(kind + 1, arguments.end());
    EXPECT_EQ(*(kind + 1), truth.kind);
    // Nothing given that the search has to find: no start value, no column, no held parameter.
    for (const char* option : {"--t0", "--v", "--p", "--rp", "--fs", "--fp", "--columns", "--fix", "--starts"})
      EXPECT_EQ(std::find(arguments.begin(), arguments.end(), option), arguments.end()) << option;
    arguments.insert(arguments.end(), {"--seed", "17", "--count", "40", "--json"});
    const ProgramResult run = RunProgramUnder(ECLIPSEFIT_EXECUTABLE, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject json = JsonOf(run);
    const QJsonObject t0 = json["parameters"].toObject()["t0"].toObject();
    const double mean = t0["mean"].toDouble(), spread = t0["spread"].toDouble();
    EXPECT_GT(spread, 0);
    EXPECT_LE(std::fabs(mean - truth.t0Hours), 3 * spread) << mean << " ± " << spread << " h, truth " << truth.t0Hours;
    // Every start value was found from the data (the transit holds Fs at 0, the occultation p and Rp).
    const QJsonObject found = json["event"].toObject()["startsFound"].toObject();
    EXPECT_TRUE(found["t0"].toBool());
    EXPECT_TRUE(found["v"].toBool());
    if (truth.kind == "transit") {
      const QJsonObject q = json["event"].toObject()["quantities"].toObject();
      for (const auto& [key, value] : {std::pair<const char*, double>{"k", 0.1}, {"b", 0.3}, {"depth", 0.01}}) {
        const QJsonObject o = q[key].toObject();
        EXPECT_LE(std::fabs(o["mean"].toDouble() - value), 3 * o["spread"].toDouble() + 1e-12)
            << key << " " << o["mean"].toDouble() << " ± " << o["spread"].toDouble();
      }
    }
  }
}

// Odd files as a new user brings them, in the PyMovie-like layout: each refusal names the file, the
// line and the column, writes nothing, and exits with 2; empty fields in columns not read are
// no trouble.
TEST(ObserverFiles, OddVideoFilesAreRefusedNamingFileLineAndColumn) {
  Video v{3 * 36000000LL + 25 * 600000LL, 600, 0.04, 0, 0, 0.8, 0.03};
  v.d = v.firstStamp / 10000.0 + 10.3;
  v.r = v.d + 5;
  const std::string good = VideoCsv(v, 4);
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < good.size();) {
    const std::size_t end = good.find('\n', from);
    lines.push_back(good.substr(from, end - from));
    from = end + 1;
  }
  // Line 3 is the header; line 4 the first frame at 03:25:00.0000, frame k (from 0) on line 4 + k.
  auto changed = [&](int line, int column, const std::string& field) {
    std::vector<std::string> copy = lines;
    std::string& text = copy[static_cast<std::size_t>(line) - 1];
    std::size_t from = 0;
    for (int c = 1; c < column; ++c) from = text.find(',', from) + 1;
    const std::size_t to = text.find(',', from);
    text.replace(from, to - from, field);
    std::string bytes;
    for (const std::string& l : copy) bytes += l + "\n";
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
    std::string message;  // "": read and fitted
  } cases[] = {
      {"a jump backwards", changed(204, 2, "[03:25:05.0000]"),
       "eclipsefit: Datei \"video.csv\", Zeile 204: Spalte 2 (Zeit) \"[03:25:05.0000]\" liegt vor dem Zeitstempel "
       "\"[03:25:07.9600]\" der Zeile 203; Uhrzeiten ohne Datum werden in ihrer Folge über Mitternacht gezählt und "
       "müssen der Zeit nach folgen (ein Sprung zurück ist ein Fehler der Zeitstempel)\n"},
      {"a letter O for a zero", changed(304, 2, "[03:25:1O.0000]"),
       "eclipsefit: Datei \"video.csv\", Zeile 304: Spalte 2 (Zeit) ist kein UT-Zeitstempel wie die des ersten "
       "Punktes: Zeitstempel \"[03:25:1O.0000]\": die Sekunden brauchen zwei Ziffern (hh:mm:ss)\n"},
      {"an empty stamp", changed(100, 2, ""), "eclipsefit: Datei \"video.csv\", Zeile 100: Spalte 2 (Zeit) ist leer\n"},
      {"an empty signal", changed(101, 3, ""), "eclipsefit: Datei \"video.csv\", Zeile 101: Spalte 3 (Fluss) ist leer\n"},
      {"empty fields in columns not read", changed(150, 5, "") , ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryDirectory directory;
    WriteBytes("video.csv", c.bytes);
    const ProgramResult run = RunProgramUnder(
        ECLIPSEFIT_EXECUTABLE,
        {"--batch", "video.csv", "--kind", "occultation", "--exposure", "0.04s", "--seed", "2", "--count", "10"});
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(ReadBytes("videores.txt").find("Wiedererscheinen R = "), std::string::npos);
      continue;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(directory.Names(), std::vector<std::string>{"video.csv"});  // nothing written
  }
}

}  // namespace
