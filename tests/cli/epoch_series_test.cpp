// Epoch series through the built program: a synthetic TESS-like sector whose transits carry
// injected timing offsets, timed from nothing but --ephemeris and --kind transit; an eclipsing
// binary over several nights with primaries and secondaries; the timing table against the
// per-epoch JSON lines; the same bytes for any thread count; the options' refusals.
//
// The light curves are made here from their own geometry: the area two uniform disks overlap
// (the lens formula), independent of the program's model, with Gaussian noise of a fixed seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "built_program.h"
#include "temporary_directory.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The fraction of a uniform unit disk's light that a dark disk of radius r at distance d hides.
double Overlap(double d, double r) {
  if (d >= 1 + r) return 0;
  if (d <= r - 1) return 1;
  if (d <= 1 - r) return r * r;
  const double a = std::acos((d * d + r * r - 1) / (2 * d * r));
  const double b = std::acos((d * d + 1 - r * r) / (2 * d));
  const double area = r * r * a + b - 0.5 * std::sqrt((-d + r + 1) * (d + r - 1) * (d - r + 1) * (d + r + 1));
  return area / kPi;
}

// One event: mid-time, duration first to last contact, impact parameter, radius ratio and the
// light of the disk behind (the fraction of the total it gives).
struct Event {
  double mid, duration, b, k, light;
};

double Flux(const std::vector<Event>& events, double t) {
  double flux = 1;
  for (const Event& e : events) {
    const double halfChord = std::sqrt((1 + e.k) * (1 + e.k) - e.b * e.b);
    const double x = (t - e.mid) / (e.duration / 2) * halfChord;
    flux -= e.light * Overlap(std::sqrt(x * x + e.b * e.b), e.k);
  }
  return flux;
}

std::string Real(double x, int digits = 10) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, x);
  return buffer;
}

void WriteSeries(const std::string& name, const std::vector<double>& times, const std::vector<Event>& events,
                 double noise, std::mt19937_64& engine) {
  std::normal_distribution<double> gauss(0, noise);
  std::ofstream out(name);
  for (const double t : times) out << Real(t) << "," << Real(Flux(events, t) + gauss(engine), 7) << "," << Real(noise, 7) << "\n";
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The number after "key": in text from `from` on (NaN when there is none).
double NumberAfter(const std::string& text, const std::string& key, std::size_t from = 0) {
  const std::size_t at = text.find("\"" + key + "\":", from);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(text.c_str() + at + key.size() + 3, nullptr);
}

struct TableRow {
  long long epoch;
  std::string kind;
  double t0, spread, oc;
  int points, fits;
};

std::vector<TableRow> TableRows(const std::string& bytes) {
  std::vector<TableRow> rows;
  std::istringstream in(bytes);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "epoch,kind,t0,t0_spread,t0_p16,t0_p84,time_system,t0_absolute,absolute_system,oc_s,points,"
                  "completed_fits,chi2nu,beta,method\r");
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
    if (f.size() < 15) {
      ADD_FAILURE() << "short row " << line;
      continue;
    }
    rows.push_back({std::stoll(f[0]), f[1], std::stod(f[2]), std::stod(f[3]), std::stod(f[9]), std::stoi(f[10]),
                    std::stoi(f[11])});
  }
  return rows;
}

// The TESS-like sector: 27 days at 2 minutes from BTJD 1500, a day's downlink gap that swallows
// one of the 16 transits of P = 1.7 d, T0 at the eighth; each transit off the ephemeris by up to
// 40 s.
constexpr double kStart = 1500.0, kPeriod = 1.7;
constexpr double kT0 = kStart + 0.735 + 7 * kPeriod;
constexpr double kGapFrom = kStart + 13.9, kGapTo = kStart + 14.9;

struct Sector {
  std::map<long long, double> truth;  // injected mid-times by epoch
};

Sector WriteSector(const std::string& name, unsigned seed) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> offset(-40, 40);
  Sector sector;
  std::vector<Event> events;
  for (long long e = -7; e <= 8; ++e) {
    const double mid = kT0 + e * kPeriod + offset(engine) / 86400;
    if (e != 1) sector.truth[e] = mid;
    events.push_back({mid, 0.1, 0.3, 0.1, 1});
  }
  std::vector<double> times;
  for (int i = 0; i < 27 * 720; ++i) {
    const double t = kStart + i / 720.0;
    if (t < kGapFrom || t >= kGapTo) times.push_back(t);
  }
  WriteSeries(name, times, events, 1e-3, engine);
  return sector;
}

std::vector<std::string> SectorArguments(const std::string& file, const std::string& threads) {
  return {"--batch", file, "--time", "btjd", "--kind", "transit", "--ephemeris", Real(kT0, 6) + "," + Real(kPeriod, 6),
          "--count", "60", "--seed", "11", "--json", "--threads", threads, "--timings", "timings.csv"};
}

}  // namespace

TEST(EpochSeries, TessSectorEveryTransitTimedFromTheEphemerisAlone) {
  TemporaryDirectory dir;
  int epochs = 0, within = 0;
  for (const unsigned seed : {1u, 2u, 3u}) {
    const std::string file = "sector" + std::to_string(seed) + ".csv";
    const Sector sector = WriteSector(file, seed);
    const ProgramResult run = RunEclipsefit(SectorArguments(file, "2"));
    // Every epoch is evaluated; a campaign that fails at one of its fits (exit status 1, its
    // message said) leaves its epoch out of the table and counts here as missed.
    ASSERT_TRUE(run.status == 0 || (run.status == 1 && Contains(run.err, "fehlgeschlagen!"))) << run.err;
    std::size_t evaluated = 0;
    for (const std::string& line : Lines(run.out)) evaluated += Contains(line, "\"epoch\":{") ? 1 : 0;
    EXPECT_EQ(evaluated, sector.truth.size());
    const std::vector<TableRow> rows = TableRows(ReadFile("timings.csv"));
    ASSERT_GE(rows.size(), sector.truth.size() - 1) << run.err;
    std::map<long long, TableRow> byEpoch;
    for (const TableRow& row : rows) {
      EXPECT_EQ(row.kind, "primary");
      EXPECT_EQ(row.fits, 60);
      EXPECT_GT(row.spread, 0);
      EXPECT_TRUE(sector.truth.count(row.epoch)) << row.epoch;
      byEpoch[row.epoch] = row;
    }
    for (const auto& [epoch, mid] : sector.truth) {
      ++epochs;
      const auto row = byEpoch.find(epoch);
      if (row != byEpoch.end() && std::fabs(row->second.t0 - mid) <= 3 * row->second.spread) ++within;
    }
    // The refit against the ephemeris the mid-times were injected about: the offsets' own line
    // (a least-squares line through offsets of +-40 s) lies within a few tens of seconds of it,
    // so the truth here is the injected times' weighted line, fitted in the test.
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    const std::string& refit = lines.back();
    ASSERT_TRUE(Contains(refit, "\"ephemerisRefit\":{\"fitted\":true,\"epochs\":" + std::to_string(rows.size())))
        << refit;
    double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [epoch, row] : byEpoch) {
      const double mid = sector.truth.at(epoch);
      const double w = 1 / (row.spread * row.spread);
      const double x = static_cast<double>(epoch), y = (mid - kT0 - x * kPeriod) * 86400;
      s += w, sx += w * x, sy += w * y, sxx += w * x * x, sxy += w * x * y;
    }
    const double slope = (s * sxy - sx * sy) / (s * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / s;
    const double trueT0 = kT0 + intercept / 86400, trueP = kPeriod + slope / 86400;
    EXPECT_LE(std::fabs(NumberAfter(refit, "t0") - trueT0), 3 * NumberAfter(refit, "t0Error")) << refit;
    EXPECT_LE(std::fabs(NumberAfter(refit, "period") - trueP), 3 * NumberAfter(refit, "periodError"))
        << refit << " true P " << Real(trueP, 9);
    // And the ephemeris itself, which the offsets scatter about.
    EXPECT_LE(std::fabs(NumberAfter(refit, "t0") - kT0), 3 * NumberAfter(refit, "t0Error") + 40.0 / 86400) << refit;
  }
  std::printf("t0 within 3 spreads of the injected mid-time: %d of %d epochs\n", within, epochs);
  EXPECT_GE(within * 100, 95 * epochs) << within << " of " << epochs;
}

TEST(EpochSeries, TableRowsAgreeWithTheEpochsJsonLinesAndThreadsChangeNoByte) {
  TemporaryDirectory dir;
  WriteSector("sector.csv", 5);
  const ProgramResult one = RunEclipsefit(SectorArguments("sector.csv", "1"));
  ASSERT_LE(one.status, 1) << one.err;
  const std::string table = ReadFile("timings.csv");
  const std::string result = ReadFile("sectorres.txt");
  std::remove("sectorres.txt");
  const ProgramResult four = RunEclipsefit(SectorArguments("sector.csv", "4"));
  EXPECT_EQ(four.status, one.status);
  EXPECT_EQ(four.out, one.out);
  EXPECT_EQ(four.err, one.err);
  EXPECT_EQ(ReadFile("timings.csv"), table);
  EXPECT_EQ(ReadFile("sectorres.txt"), result);

  const std::vector<TableRow> rows = TableRows(table);
  std::vector<std::string> epochLines;
  for (const std::string& line : Lines(one.out))
    if (Contains(line, "\"epoch\":{") && Contains(line, "\"failure\":null")) epochLines.push_back(line);
  ASSERT_EQ(epochLines.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string& line = epochLines[r];
    const std::size_t member = line.find("\"epoch\":{");
    EXPECT_EQ(static_cast<long long>(NumberAfter(line, "number", member)), rows[r].epoch);
    EXPECT_TRUE(Contains(line.substr(member), "\"kind\":\"" + rows[r].kind + "\""));
    EXPECT_NEAR(NumberAfter(line, "t0", member), rows[r].t0, 1e-9);
    EXPECT_NEAR(NumberAfter(line, "t0Spread", member), rows[r].spread, 1e-15);
    EXPECT_NEAR(NumberAfter(line, "ocSeconds", member), rows[r].oc, 1e-6);
    // The campaign's own t0 in the file's time system is the table's.
    const std::size_t time = line.find("\"time\":{");
    EXPECT_NEAR(NumberAfter(line, "mean", line.find("\"t0\":", time)), rows[r].t0, 1e-9);
    EXPECT_EQ(static_cast<int>(NumberAfter(line, "points")), rows[r].points);
    EXPECT_EQ(static_cast<int>(NumberAfter(line, "completedFits")), rows[r].fits);
  }
  // A results block per epoch in the result file, and the refitted ephemeris after them.
  std::size_t blocks = 0;
  for (std::size_t at = result.find("Epoche "); at != std::string::npos; at = result.find("Epoche ", at + 1))
    if (at == 0 || result[at - 1] == '\n') ++blocks;
  EXPECT_EQ(blocks, 15u);
  EXPECT_TRUE(Contains(result, "Ephemeride aus " + std::to_string(rows.size()) + " Mittenzeiten: T0 = "))
      << result.substr(result.size() - 300);
}

// An eclipsing binary of P = 0.8 d on three nights in JD: the first holds a primary, the second a
// secondary, the third a primary and the start of a secondary that the night's end cuts off.
TEST(EpochSeries, EclipsingBinaryOverSeveralNightsGivesPrimariesAndSecondaries) {
  TemporaryDirectory dir;
  const double t0 = 2459000.3, period = 0.8;
  std::vector<Event> events;
  for (int e = 0; e <= 12; ++e) {
    events.push_back({t0 + e * period, 0.09, 0.2, 0.8, 0.7});
    events.push_back({t0 + (e + 0.5) * period, 0.09, 0.2, 1.25, 0.3});
  }
  std::mt19937_64 engine(9);
  auto night = [&](const std::string& name, double from, double to) {
    std::vector<double> times;
    for (double t = from; t < to; t += 60.0 / 86400) times.push_back(t);
    WriteSeries(name, times, events, 2e-3, engine);
  };
  night("n1.csv", t0 + 2 * period - 0.2, t0 + 2 * period + 0.2);            // primary 2
  night("n2.csv", t0 + 5.5 * period - 0.2, t0 + 5.5 * period + 0.2);        // secondary 5
  night("n3.csv", t0 + 9 * period - 0.2, t0 + 9.5 * period - 0.02);         // primary 9, secondary 9 cut
  const ProgramResult run = RunEclipsefit({"--batch", "n1.csv", "n2.csv", "n3.csv", "--time", "jd", "--ephemeris",
                                           Real(t0, 4) + "," + Real(period, 4), "--secondary", "--count", "40",
                                           "--seed", "3", "--timings", "eb.csv", "--fits", "{name}_fits.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<TableRow> rows = TableRows(ReadFile("eb.csv"));
  ASSERT_EQ(rows.size(), 3u) << run.err;
  EXPECT_EQ(rows[0].epoch, 2);
  EXPECT_EQ(rows[0].kind, "primary");
  EXPECT_EQ(rows[1].epoch, 5);
  EXPECT_EQ(rows[1].kind, "secondary");
  EXPECT_EQ(rows[2].epoch, 9);
  EXPECT_EQ(rows[2].kind, "primary");
  for (const TableRow& row : rows) {
    const double truth = t0 + (row.epoch + (row.kind == "secondary" ? 0.5 : 0)) * period;
    EXPECT_LE(std::fabs(row.t0 - truth), 3 * row.spread) << row.epoch << " " << row.kind;
    EXPECT_LE(std::fabs(row.oc), 3 * row.spread * 86400);
  }
  // The cut secondary is named and left out.
  EXPECT_TRUE(Contains(run.err, "Datei \"n3.csv\": Epoche 9 (sekundär")) << run.err;
  EXPECT_TRUE(Contains(run.err, "ausgelassen")) << run.err;
  // JD: the absolute times are the JD themselves.
  const std::vector<std::string> table = Lines(ReadFile("eb.csv"));
  for (std::size_t l = 1; l < table.size(); ++l) {
    std::vector<std::string> f;
    std::stringstream fields(table[l]);
    for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
    ASSERT_GE(f.size(), 9u);
    EXPECT_EQ(f[6], "JD");
    EXPECT_EQ(f[7], f[2]);
    EXPECT_EQ(f[8], "JD");
  }
  // The fits of the third night's epoch in its file, with the epoch in front.
  const std::string fits = ReadFile("n3_fits.csv");
  EXPECT_EQ(fits.compare(0, 11, "epoch,kind,"), 0) << fits.substr(0, 80);
  EXPECT_EQ(Lines(fits).size(), 41u);
  EXPECT_EQ(Lines(fits)[1].compare(0, 12, "9,primary,1,"), 0) << Lines(fits)[1];
}

TEST(EpochSeries, OptionsThatNeedOrExcludeTheEphemerisAreRefused) {
  TemporaryDirectory dir;
  std::ofstream("a.csv") << "1,1,0.1\n2,1,0.1\n3,1,0.1\n";
  const struct {
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {{"--secondary"}, "--secondary: wirkt nur zusammen mit --ephemeris"},
      {{"--timings", "t.csv"}, "--timings: wirkt nur zusammen mit --ephemeris"},
      {{"--oc-figure", "oc.png"}, "--oc-figure: wirkt nur zusammen mit --ephemeris"},
      {{"--shared-shape"}, "--shared-shape: wirkt nur zusammen mit --ephemeris"},
      {{"--epoch-window", "2"}, "--epoch-window: wirkt nur zusammen mit --ephemeris"},
      {{"--ephemeris", "1.5"}, "--ephemeris: \"1.5\" hat nicht die Form T0,P"},
      {{"--ephemeris", "1.5,-2"}, "--ephemeris: Periode \"-2\" ist nicht größer als 0"},
      {{"--ephemeris", "1.5,2", "--t0", "3"}, "--t0: nicht zusammen mit --ephemeris"},
      {{"--ephemeris", "1.5,2", "--starts", "builtin"}, "--starts: builtin nicht zusammen mit --ephemeris"},
      {{"--ephemeris", "1.5,2", "--secondary-phase", "1"}, "--secondary-phase: \"1\" liegt nicht zwischen 0 und 1"},
      {{"--ephemeris", "1.5,2", "--epoch-window", "0"}, "--epoch-window: \"0\" liegt nicht über 0"},
      {{"--ephemeris", "1.5,2", "--figure", "f.png"}, "--figure: \"f.png\": mit --ephemeris gibt es ein Bild je Epoche, der Name braucht {epoch}"},
      {{"--ephemeris", "1.5,2", "--oc-figure", "oc.gif"}, "--oc-figure: \"oc.gif\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--batch", "a.csv"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProgramResult run = RunEclipsefit(arguments);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
  }
}

TEST(EpochSeries, OcFigureIsWrittenInEachFormat) {
  TemporaryDirectory dir;
  WriteSector("sector.csv", 4);
  for (const std::string ending : {"png", "svg", "pdf"}) {
    std::vector<std::string> arguments = SectorArguments("sector.csv", "2");
    arguments.push_back("--oc-figure");
    arguments.push_back("oc." + ending);
    const ProgramResult run = RunEclipsefit(arguments);
    ASSERT_LE(run.status, 1) << run.err;
    const std::string bytes = ReadFile("oc." + ending);
    ASSERT_GT(bytes.size(), 1000u) << ending;
    if (ending == "png") EXPECT_EQ(bytes.compare(1, 3, "PNG"), 0);
    if (ending == "pdf") EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
    if (ending == "svg") {
      EXPECT_TRUE(Contains(bytes, "O-C der Mittenzeiten"));
      // 15 filled marks, each a circle of the primaries' colour.
      EXPECT_TRUE(Contains(bytes, "<svg"));
    }
  }
}

// --shared-shape: the geometry fitted once on every epoch's points folded onto epoch 0, reported
// as such first, then held at that fit's means in every epoch's fit of t0, fluxes and trends.
TEST(EpochSeries, SharedShapeIsFittedOnceAndHeldInEveryEpoch) {
  TemporaryDirectory dir;
  const Sector sector = WriteSector("sector.csv", 6);
  std::vector<std::string> arguments = SectorArguments("sector.csv", "2");
  arguments.push_back("--shared-shape");
  const ProgramResult run = RunEclipsefit(arguments);
  ASSERT_LE(run.status, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 17u);
  const std::string& shared = lines[0];
  ASSERT_TRUE(Contains(shared, "\"sharedShape\":{\"kind\":\"primary\",\"epochs\":15}")) << shared.substr(0, 200);
  EXPECT_FALSE(Contains(shared, "\"epoch\":{"));
  const std::size_t sharedParameters = shared.find("\"parameters\":{");
  int epochLines = 0, within = 0;
  const std::vector<TableRow> rows = TableRows(ReadFile("timings.csv"));
  for (std::size_t l = 1; l + 1 < lines.size(); ++l) {
    const std::string& line = lines[l];
    ASSERT_TRUE(Contains(line, "\"epoch\":{")) << line.substr(0, 200);
    ++epochLines;
    EXPECT_TRUE(Contains(line, "\"held\":{\"t0\":false,\"v\":true,\"p\":true,\"Rp\":true,\"Fs\":true,\"Fp\":false"));
    // Held at the shared fit's means: the start value and every fit's value are those means.
    for (const std::string name : {"v", "p", "Rp"}) {
      const double mean = NumberAfter(shared, "mean", shared.find("\"" + name + "\":{", sharedParameters));
      EXPECT_DOUBLE_EQ(NumberAfter(line, name, line.find("\"start\":{")), mean) << name;
      const std::size_t own = line.find("\"" + name + "\":{", line.find("\"parameters\":{"));
      EXPECT_DOUBLE_EQ(NumberAfter(line, "mean", own), mean) << name;
      // The statistics of n equal values: a spread of rounding only.
      EXPECT_LE(NumberAfter(line, "spread", own), 1e-15 * mean) << name;
    }
  }
  EXPECT_EQ(epochLines, 15);
  for (const TableRow& row : rows)
    if (std::fabs(row.t0 - sector.truth.at(row.epoch)) <= 3 * row.spread) ++within;
  EXPECT_GE(within, 14) << within << " of " << rows.size();
  const std::string result = ReadFile("sectorres.txt");
  EXPECT_EQ(result.compare(0, 25, "Gemeinsame Form der 15 Ep"), 0) << result.substr(0, 100);
}

// The folded points of the shared shape go to a file of their own beside the chi² log: one that is
// there already (left by a run that was stopped, or somebody's own) is never replaced; the run is
// refused naming it and saying it may be deleted, and nothing is evaluated.
TEST(EpochSeries, SharedShapeNeverReplacesAFileOfItsName) {
  TemporaryDirectory dir;
  WriteSector("sector.csv", 6);
  {
    std::ofstream own(".sector_primary_shared.csv", std::ios::binary);
    own << "somebody's own\n";
  }
  std::vector<std::string> arguments = SectorArguments("sector.csv", "2");
  arguments.push_back("--shared-shape");
  const ProgramResult run = RunEclipsefit(arguments);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_TRUE(Contains(run.err, "\".sector_primary_shared.csv\" gibt es schon")) << run.err;
  EXPECT_TRUE(Contains(run.err, "kann sie gelöscht werden")) << run.err;
  EXPECT_EQ(ReadFile(".sector_primary_shared.csv"), "somebody's own\n");
  EXPECT_TRUE(Lines(run.out).empty()) << run.out.substr(0, 200);
}

// The posterior's draws are an output of each epoch like its figures: with --samples naming
// {epoch}, every epoch writes its own file (and none goes to the name as written); a name without
// {epoch} is refused as a figure's is, since every epoch would replace the one before.
TEST(EpochSeries, PosteriorSamplesAreWrittenPerEpoch) {
  TemporaryDirectory dir;
  // Three transits of the sector's geometry, 2 minutes apart, a day before the first one.
  std::mt19937_64 engine(5);
  std::vector<Event> events;
  for (int e = 0; e < 3; ++e) events.push_back({kT0 + e * kPeriod, 0.1, 0.3, 0.1, 1});
  std::vector<double> times;
  for (double t = kT0 - 0.8; t < kT0 + 2 * kPeriod + 0.8; t += 1 / 720.0) times.push_back(t);
  WriteSeries("three.csv", times, events, 1e-3, engine);
  const std::vector<std::string> base = {"--batch", "three.csv", "--time", "btjd", "--kind", "transit",
                                         "--ephemeris", Real(kT0, 6) + "," + Real(kPeriod, 6), "--method",
                                         "posterior", "--noise", "white", "--seed", "3", "--json", "--threads", "2"};
  std::vector<std::string> arguments = base;
  arguments.insert(arguments.end(), {"--samples", "s{epoch}.csv"});
  const ProgramResult run = RunEclipsefit(arguments);
  ASSERT_LE(run.status, 1) << run.err;
  std::vector<std::string> draws;
  for (const std::string epoch : {"0", "1", "2"}) {
    draws.push_back(ReadFile("s" + epoch + ".csv"));
    EXPECT_EQ(draws.back().compare(0, 5, "k,t0,"), 0) << epoch << ": " << draws.back().substr(0, 40);
  }
  EXPECT_NE(draws[0], draws[1]);
  EXPECT_NE(draws[1], draws[2]);
  EXPECT_FALSE(std::ifstream("s{epoch}.csv").good());

  arguments = base;
  arguments.insert(arguments.end(), {"--samples", "s.csv"});
  const ProgramResult refused = RunEclipsefit(arguments);
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "--samples: \"s.csv\": mit --ephemeris gibt es eine Stichprobendatei je Epoche, "
                                    "der Name braucht {epoch}"))
      << refused.err;
  EXPECT_FALSE(std::ifstream("s.csv").good());
}
