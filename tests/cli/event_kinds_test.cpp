// Event kinds and automatic start values: synthetic light curves of every kind, made here from
// their own geometry (a brute-force integration of the light a disk in front hides of a
// limb-darkened disk behind, independent of the program's model), over a table of depths,
// durations, cadences, noise levels and time systems; fitted through Evaluate from start values
// found by StartsForFile, with no start value given. The UT rows are written as files of
// bracketed clock times or ISO date-times (some passing midnight) and read as the program reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "batch_options.h"
#include "evaluation.h"
#include "evaluation_core.h"
#include "event_kinds.h"
#include "message_catalogue.h"
#include "measurement_reader.h"
#include "number_text.h"
#include "result_figure.h"
#include "spread_text.h"
#include "temporary_directory.h"
#include "test_support.h"
#include "time_system.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The fraction of a disk's light (radius 1, quadratic limb darkening u1, u2) that a dark disk of
// radius r whose centre is d away hides: the disk behind in annuli, each weighted by its
// intensity and by the part of its circumference inside the disk in front.
double HiddenFraction(double d, double r, double u1, double u2) {
  const int annuli = 4000;
  double hidden = 0, total = 0;
  for (int k = 0; k < annuli; ++k) {
    const double s = (k + 0.5) / annuli;  // radius of the annulus
    const double mu = std::sqrt(1 - s * s);
    const double intensity = 1 - u1 * (1 - mu) - u2 * (1 - mu) * (1 - mu);
    const double ring = 2 * kPi * s * intensity;
    total += ring;
    double inside = 0;  // the angle of the annulus inside the disk in front, over 2 pi
    if (d + s <= r) {
      inside = 1;
    } else if (std::fabs(d - s) < r && d > 0) {
      const double c = (s * s + d * d - r * r) / (2 * s * d);
      inside = std::acos(std::max(-1.0, std::min(1.0, c))) / kPi;
    }
    hidden += ring * inside;
  }
  return hidden / total;
}

enum class Kind { kEclipse, kTransit, kOccultation, kMutual };

// How a UT file writes its times: not as stamps (the series is handed over as numbers), as
// bracketed clock times "[hh:mm:ss.ssss]" as video-timing programs write them, or as ISO 8601
// date-times.
enum class Stamps { kNone, kBracketed, kIso };

struct Curve {
  Kind kind;
  TimeSystem system;
  double depth;      // the light lost at mid-event, relative to the light outside
  double duration;   // first to last contact, hours
  double cadence;    // spacing of the points, seconds
  double noise;      // of one point, relative to the light outside
  Stamps stamps = Stamps::kNone;  // for TimeSystem::kUt: how the file writes its times
  bool midnight = false;          // UT: the event at about midnight, the stamps passing it
};

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kEclipse: return "eclipse";
    case Kind::kTransit: return "transit";
    case Kind::kOccultation: return "occultation";
    case Kind::kMutual: return "mutual";
  }
  return "";
}

EventKind ProgramKind(Kind kind) {
  switch (kind) {
    case Kind::kEclipse: return EventKind::kEclipse;
    case Kind::kTransit: return EventKind::kTransit;
    case Kind::kOccultation: return EventKind::kOccultation;
    case Kind::kMutual: return EventKind::kMutual;
  }
  return EventKind::kEclipse;
}

// A series in the file's time system and the truth it was made from.
struct Made {
  DataSet data;
  double t0Hours = 0;  // the truth, in the hours the fit works in
  double t14Hours = 0, t23Hours = 0, depth = 0, k = 0, b = 0;  // transits
  double exposureHours = 0;  // occultations: each point integrates over its frame
};

// The first point's time in the file's system and a duration in its unit per hour.
double FirstTime(TimeSystem system) {
  switch (system) {
    case TimeSystem::kJd: return 2459500.61234;
    case TimeSystem::kBtjd: return 2384.27311;
    default: return 11000.0;  // seconds of day
  }
}

// The series written as a UT file of stamps, flux and error, and read back as the program reads
// it: the stamps of the hours' seconds to the ten-thousandth (the first time and the cadences are
// whole ten-thousandths, so that the times are those the curve was made at), ISO date-times from
// 2024-03-05 on (one midnight at most).
DataSet ReadAsStamps(const DataSet& made, Stamps stamps) {
  const TemporaryDirectory directory(TemporaryDirectory::kLeaveCurrent);
  std::string bytes = stamps == Stamps::kIso ? "time,flux,error\n" : "FrameNo,Time (UT),Signal,Error\n";
  for (int i = 1; i <= made.pointCount; ++i) {
    const long long t = std::llround(made.times[i] * 3600 * 10000);
    const std::string clock = ClockStamp(t);
    const std::string time = stamps == Stamps::kIso
                                 ? "2024-03-0" + std::to_string(5 + t / (86400LL * 10000)) + "T" + clock
                                 : std::to_string(i) + ",[" + clock + "]";
    char row[120];
    std::snprintf(row, sizeof row, ",%.9f,%.9f\n", static_cast<double>(made.fluxes[i]),
                  static_cast<double>(made.fluxErrors[i]));
    bytes += time + row;
  }
  const std::string name = directory.File("ut.csv");
  std::FILE* file = std::fopen(name.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  DataSet read;
  MeasurementReadOptions options;
  if (stamps == Stamps::kBracketed) options.columnNames = {"Time (UT)", "Signal", "Error"};
  ReadMeasurements(name, 1, read, options);
  read.measuredFluxes = read.fluxes;  // as the evaluation's start takes them
  return read;
}

Made MakeCurve(const Curve& c, unsigned seed, double u1 = 0, double u2 = 0) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0, 1);
  std::uniform_real_distribution<double> uniform(0, 1);
  Made m;
  const double span = 3 * c.duration;  // hours of data, the event somewhere in the middle third
  const double cadenceHours = c.cadence / 3600;
  const int n = static_cast<int>(span / cadenceHours);
  // UT: a quarter past three, or whole seconds before midnight so that it falls in the middle.
  const double first = c.system != TimeSystem::kUt ? FirstTime(c.system)
                       : c.midnight                 ? 86400 - std::floor(span / 2 * 3600)
                                                    : 11700.0;
  const long double dayStart = DayStartOf(c.system, first);
  const double firstHours = static_cast<double>(HoursOf(c.system, first, dayStart));
  m.t0Hours = firstHours + span * (0.4 + 0.2 * uniform(random));
  // The geometry of each kind, in radii of the body behind; w its speed per hour.
  double rFront = 1, b = 0, frontLight = 0, behindLight = 1;
  switch (c.kind) {
    case Kind::kEclipse:  // a total eclipse of a small star behind a larger bright one
      rFront = 2.5;
      b = 0.8;
      behindLight = c.depth;
      frontLight = 1 - c.depth;
      break;
    case Kind::kTransit:  // a dark planet in front of the limb-darkened star
      rFront = std::sqrt(c.depth);
      b = 0.3;
      m.k = rFront;
      m.b = b;
      break;
    case Kind::kOccultation:  // a point-like star behind a large body
      rFront = 40;
      b = 20;
      behindLight = c.depth;
      frontLight = 1 - c.depth;
      break;
    case Kind::kMutual:  // two bodies of one size, a partial event
      rFront = 1;
      b = 0.9;
      behindLight = 0.5;
      frontLight = 0.5;
      break;
  }
  const double w = 2 * std::sqrt((1 + rFront) * (1 + rFront) - b * b) / c.duration;
  if (c.kind == Kind::kTransit) {
    m.t14Hours = c.duration;
    m.t23Hours = 2 * std::sqrt((1 - rFront) * (1 - rFront) - b * b) / w;
    m.depth = HiddenFraction(b, rFront, u1, u2);
  }
  if (c.kind == Kind::kOccultation) m.exposureHours = cadenceHours;
  // The hidden fraction over a table of distances (the integration is slow), interpolated.
  const int table = 600;
  const double dMax = 1 + rFront;
  std::vector<double> hiddenAt(table + 1);
  if (c.kind != Kind::kOccultation)
    for (int k = 0; k <= table; ++k) hiddenAt[k] = HiddenFraction(dMax * k / table, rFront, u1, u2);
  auto hidden = [&](double t) {
    const double x = w * (t - m.t0Hours);
    const double d = std::sqrt(x * x + b * b);
    if (c.kind == Kind::kOccultation) {
      // The star's point is hidden while inside the front disk; the frame integrates over its
      // exposure: the share of the frame [t - e/2, t + e/2] between the contacts.
      const double half = std::sqrt(rFront * rFront - b * b) / w;
      const double from = t - m.exposureHours / 2, to = t + m.exposureHours / 2;
      const double inside = std::max(0.0, std::min(to, m.t0Hours + half) - std::max(from, m.t0Hours - half));
      return inside / m.exposureHours;
    }
    if (d >= dMax) return 0.0;
    const double at = d / dMax * table;
    const int k = std::min(table - 1, static_cast<int>(at));
    return hiddenAt[k] + (at - k) * (hiddenAt[k + 1] - hiddenAt[k]);
  };
  m.data.MakeRoomFor(n);
  m.data.pointCount = n;
  m.data.source.timeSystem = c.system;
  m.data.source.dayStart = dayStart;
  for (int i = 1; i <= n; ++i) {
    const double t = firstHours + (i - 1) * cadenceHours;
    const double flux = frontLight + behindLight * (1 - hidden(t)) + c.noise * gauss(random);
    m.data.times[i] = t;
    m.data.fluxes[i] = m.data.measuredFluxes[i] = flux;
    m.data.fluxErrors[i] = c.noise;
  }
  if (c.stamps != Stamps::kNone) {
    const DataSet read = ReadAsStamps(m.data, c.stamps);
    EXPECT_EQ(read.pointCount, n);
    EXPECT_EQ(read.source.timeSystem, TimeSystem::kUt);
    EXPECT_EQ(read.source.utDateKnown, c.stamps == Stamps::kIso);
    int moved = 0;  // points whose time the stamps did not keep
    for (int i = 1; i <= n && i <= read.pointCount; ++i)
      if (std::fabs(read.times[i] - m.data.times[i]) > 1e-9) ++moved;
    EXPECT_EQ(moved, 0);
    if (c.midnight) {  // the stamps pass midnight, and the reader counts them on
      EXPECT_LT(read.times[1], 24);
      EXPECT_GT(read.times[read.pointCount], 24);
    }
    m.data = read;
  }
  return m;
}

struct Fitted {
  bool usable = false;
  FileStarts starts;
  EvaluationInputs inputs;  // as run, in hours
  CampaignResults results;
};

// The evaluation as batch mode runs it: the kind's start values from the data, then Evaluate.
Fitted Fit(const Made& made, const KindOptions& kind, const std::string& ld = "", int count = 20,
           double u1 = 0, double u2 = 0) {
  EvaluationInputs in;
  in.measurementFileName = "synthetisch.csv";
  in.variationCount = count;
  in.errorMagnificationFactor = 1;
  in.varySlope = true;
  in.varyQuadratic = false;
  in.slopeAnswer = "j";
  in.quadraticAnswer = "n";
  if (!ld.empty()) {
    in.limbDarkeningText = ld;
    in.model.u1 = u1;
    in.model.u2 = u2;
  }
  if (made.exposureHours > 0) {
    // The frame time in the file's unit, as --exposure takes it.
    in.exposureText = "frame";
    in.model.exposure = SpanOfHours(made.data.source.timeSystem, made.exposureHours);
  }
  Fitted f;
  f.starts = StartsForFile(in, kind, made.data);
  f.inputs = InputsInHours(f.starts.inputs, made.data.source);
  MethodSettings method;
  const EvaluationResult result = Evaluate(RequestOf(f.inputs, made.data, method, 17, 2));
  f.usable = result.Usable();
  f.results = *result.campaign;
  KindDurations(kind, f.results);
  return f;
}

const TimeSystem kSystems[] = {TimeSystem::kJd, TimeSystem::kBtjd, TimeSystem::kSeconds};

// The table: per kind two depths, two durations, two cadences and two noise levels, each
// combination in one of the three time systems in turn.
std::vector<Curve> Table() {
  std::vector<Curve> table;
  int system = 0;
  for (const Kind kind : {Kind::kEclipse, Kind::kTransit, Kind::kOccultation, Kind::kMutual}) {
    const bool occultation = kind == Kind::kOccultation;
    const double depths[] = {kind == Kind::kTransit ? 0.01 : occultation ? 0.6 : 0.3,
                             kind == Kind::kTransit ? 0.02 : occultation ? 0.9 : 0.5};
    const double durations[] = {occultation ? 8.0 / 3600 : 2.0, occultation ? 20.0 / 3600 : 4.0};
    const double cadences[] = {occultation ? 0.04 : 120, occultation ? 0.1 : 300};
    for (const double depth : depths)
      for (const double duration : durations)
        for (const double cadence : cadences)
          for (const double noise : {kind == Kind::kTransit ? 0.0005 : 0.005, kind == Kind::kTransit ? 0.001 : 0.01}) {
            table.push_back({kind, kSystems[system % 3], depth, duration, cadence, noise});
            ++system;
          }
  }
  // The same combinations once more as UT files, bracketed clock times and ISO date-times in turn,
  // every second pair of them with the event at midnight.
  const std::size_t numbers = table.size();
  for (std::size_t k = 0; k < numbers; ++k) {
    Curve ut = table[k];
    ut.system = TimeSystem::kUt;
    ut.stamps = k % 2 == 0 ? Stamps::kBracketed : Stamps::kIso;
    ut.midnight = k % 4 >= 2;
    table.push_back(ut);
  }
  return table;
}

TEST(AutomaticStarts, RecoverT0WithinThreeSpreadsOfAtLeast95PercentOfTheCurves) {
  const std::vector<Curve> table = Table();
  int recovered = 0, total = 0;
  int utRecovered = 0, utTotal = 0;
  std::string misses;
  for (std::size_t c = 0; c < table.size(); ++c) {
    const Curve& curve = table[c];
    const Made made = MakeCurve(curve, 1000 + static_cast<unsigned>(c), curve.kind == Kind::kTransit ? 0.4 : 0,
                                curve.kind == Kind::kTransit ? 0.25 : 0);
    KindOptions kind;
    kind.kind = ProgramKind(curve.kind);
    Fitted fitted;
    bool refused = false;
    try {
      fitted = curve.kind == Kind::kTransit ? Fit(made, kind, "0.4,0.25", 20, 0.4, 0.25) : Fit(made, kind);
    } catch (const StartValueError&) {
      refused = true;
    }
    ++total;
    if (curve.system == TimeSystem::kUt) ++utTotal;
    // Every start value was found from the data.
    if (!refused) {
      for (int j = 1; j <= kParameterCount; ++j) {
        if (curve.kind == Kind::kTransit && j == kFs) continue;
        EXPECT_TRUE(fitted.starts.found[j]) << c << " " << j;
      }
    }
    const long double t0 = fitted.results.parameterMeans[kT0];
    const long double spread = fitted.results.parameterSpreads[kT0];
    const bool ok = !refused && fitted.usable && std::fabs(t0 - made.t0Hours) <= 3 * spread;
    if (ok) {
      ++recovered;
      if (curve.system == TimeSystem::kUt) ++utRecovered;
    } else {
      char line[200];
      std::snprintf(line, sizeof line, "\n  %zu %s system %d%s depth %g duration %g h cadence %g s noise %g: %s", c,
                    KindName(curve.kind), static_cast<int>(curve.system),
                    curve.stamps == Stamps::kNone ? "" : curve.stamps == Stamps::kIso ? " ISO" : " bracketed",
                    curve.depth, curve.duration,
                    curve.cadence, curve.noise,
                    refused ? "refused" : !fitted.usable ? "not usable"
                                                         : ("off by " + std::to_string(static_cast<double>(
                                                                            (t0 - made.t0Hours) / spread)) +
                                                            " spreads")
                                                               .c_str());
      misses += line;
    }
  }
  std::printf("t0 recovered within 3 spreads: %d of %d curves, %d of %d UT files%s\n", recovered, total,
              utRecovered, utTotal, misses.c_str());
  EXPECT_EQ(utTotal, total / 2);
  EXPECT_GE(recovered, 0.95 * total) << misses;
  EXPECT_GE(utRecovered, 0.95 * utTotal) << misses;
}

TEST(AutomaticStarts, ATransitWithLimbDarkeningGivesT14T23DepthKAndBWithinThreeSpreads) {
  // A deep, well sampled transit, so that b is measured: k = 0.12, b = 0.3, T14 = 3 h.
  const Curve curve{Kind::kTransit, TimeSystem::kBtjd, 0.0144, 3.0, 60, 0.0004};
  for (unsigned seed : {7u, 8u, 9u}) {
    SCOPED_TRACE(seed);
    const Made made = MakeCurve(curve, seed, 0.4, 0.25);
    KindOptions kind;
    kind.kind = EventKind::kTransit;
    const Fitted fitted = Fit(made, kind, "0.4,0.25", 40, 0.4, 0.25);
    ASSERT_TRUE(fitted.usable);
    // Fs held at 0: the dark planet.
    EXPECT_TRUE(fitted.inputs.held[kFs]);
    EXPECT_EQ(fitted.results.parameterMeans[kFs], 0);
    const std::vector<KindQuantity> q = KindQuantities(kind, fitted.inputs, made.data, fitted.results);
    ASSERT_EQ(q.size(), 5u);
    const double days = 24;  // BTJD durations are in days
    const struct {
      const char* key;
      double truth;
    } truths[] = {{"depth", made.depth}, {"k", made.k}, {"b", made.b}, {"T14", made.t14Hours / days},
                  {"T23", made.t23Hours / days}};
    for (std::size_t k = 0; k < q.size(); ++k) {
      SCOPED_TRACE(truths[k].key);
      EXPECT_EQ(q[k].key, truths[k].key);
      EXPECT_GT(q[k].spread, 0);
      EXPECT_LE(std::fabs(q[k].mean - truths[k].truth), 3 * q[k].spread)
          << q[k].mean << " vs " << truths[k].truth << " spread " << q[k].spread;
    }
    // The eclipse formulas give tD = 0 for Rp > 1; the geometry's T23 is the campaign's tD now.
    EXPECT_NEAR(fitted.results.tDMean, made.t23Hours, 3 * fitted.results.tDSpread);
  }
}

TEST(AutomaticStarts, AGivenT0OutsideTheDataIsRefusedWithTheRangeInTheFilesSystem) {
  const Made made = MakeCurve({Kind::kEclipse, TimeSystem::kJd, 0.3, 2.0, 120, 0.005}, 3);
  EvaluationInputs in;
  in.measurementFileName = "a.csv";
  in.startValues[kT0] = 2459400;
  in.startValueTexts[kT0] = "2459400";
  KindOptions kind;
  kind.given[kT0] = true;
  try {
    StartsForFile(in, kind, made.data);
    FAIL() << "not refused";
  } catch (const StartValueError& error) {
    EXPECT_EQ(error.Message().id, "start.t0_outside");
    const std::string text = Text(error.Message());
    EXPECT_NE(text.find("t0 = 2459400 liegt außerhalb der Messzeiten 2459500.61"), std::string::npos) << text;
    EXPECT_NE(text.find("(JD)"), std::string::npos) << text;
  }
  // With --starts builtin nothing is looked at: today's behaviour.
  kind.builtinStarts = true;
  EXPECT_NO_THROW(StartsForFile(in, kind, made.data));
}

TEST(AutomaticStarts, APointLikeIngressWithoutExposureIsRefusedNamingTheExposure) {
  Made made = MakeCurve({Kind::kOccultation, TimeSystem::kSeconds, 0.8, 10.0 / 3600, 0.04, 0.02}, 5);
  EvaluationInputs in;
  in.measurementFileName = "video.csv";
  KindOptions kind;
  kind.kind = EventKind::kOccultation;
  try {
    StartsForFile(in, kind, made.data);
    FAIL() << "not refused";
  } catch (const StartValueError& error) {
    EXPECT_EQ(error.Message().id, "start.ingress_short");
    const std::string text = Text(error.Message());
    EXPECT_NE(text.find("--exposure"), std::string::npos) << text;
    EXPECT_NE(text.find("(0.040 s)"), std::string::npos) << text;
  }
  // With the frame time the same curve is fitted, and D and R come out within 3 spreads.
  const Fitted fitted = Fit(made, kind, "", 30);
  ASSERT_TRUE(fitted.usable);
  const std::vector<KindQuantity> q = KindQuantities(kind, fitted.inputs, made.data, fitted.results);
  ASSERT_GE(q.size(), 3u);
  const double half = std::sqrt(40.0 * 40 - 20 * 20) / (2 * std::sqrt(41.0 * 41 - 20 * 20) / (10.0 / 3600));
  const double d = (made.t0Hours - half) * 3600, r = (made.t0Hours + half) * 3600;
  EXPECT_EQ(q[0].key, "D");
  EXPECT_LE(std::fabs(q[0].mean - d), 3 * q[0].spread) << q[0].mean << " " << d << " " << q[0].spread;
  EXPECT_LE(std::fabs(q[1].mean - r), 3 * q[1].spread) << q[1].mean << " " << r << " " << q[1].spread;
  // The report's lines give them in seconds and as UT clock times.
  const std::vector<std::string> lines = KindReportLines(kind, fitted.inputs, made.data, fitted.results);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_NE(lines[1].find("Verschwinden D = "), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(", UT 03:0"), std::string::npos) << lines[1];
}

// "12340.0 ± 0.0 s" tells nothing: an occultation's times and durations, in seconds and in UT
// stamps, are shown in the figure's title and the corner's captions with the digits their spreads
// need and the file's unit, the figure's axis in seconds.
TEST(NumbersToCopy, AnOccultationsFigureAndCornerShowItsSecondsWithTheDigitsOfTheirSpreads) {
  for (const Stamps stamps : {Stamps::kNone, Stamps::kBracketed}) {
    SCOPED_TRACE(static_cast<int>(stamps));
    Curve curve{Kind::kOccultation, stamps == Stamps::kNone ? TimeSystem::kSeconds : TimeSystem::kUt,
                0.8, 10.0 / 3600, 0.04, 0.02};
    curve.stamps = stamps;
    const Made made = MakeCurve(curve, 21);
    KindOptions kind;
    kind.kind = EventKind::kOccultation;
    const Fitted fitted = Fit(made, kind, "", 30);
    ASSERT_TRUE(fitted.usable);
    const long double t0Spread = fitted.results.parameterSpreads[kT0] * 3600;
    ASSERT_GT(t0Spread, 0);
    ASSERT_LT(t0Spread, 0.05);  // a spread that "%.1f" prints as 0.0
    const KindFigureTexts texts = KindFigure(kind, fitted.inputs, made.data, fitted.results);
    EXPECT_EQ(texts.subtitle.find("\xC2\xB1 0.0 "), std::string::npos) << texts.subtitle;
    EXPECT_EQ(texts.subtitle.find("\xC2\xB1 0 "), std::string::npos) << texts.subtitle;
    const std::string t0 = "t0 = " + ValueWithSpreadText(fitted.results.parameterMeans[kT0] * 3600,
                                                          t0Spread, 6);
    EXPECT_EQ(texts.subtitle.rfind(t0, 0), 0u) << texts.subtitle << " / " << t0;
    EXPECT_EQ(texts.axisTitle, "UT in s");
    // The corner: t0 and the durations in seconds, two significant digits of their spreads.
    const CornerFigure corner = ComposeCornerFigure(fitted.inputs, fitted.results, "video.csv", 1200, 1200,
                                                    &made.data.source);
    int shown = 0;
    for (const CornerHistogram& h : corner.histograms) {
      const bool time = h.name == "t0", duration = h.name == "tE" || h.name == "tD" || h.name == "FWHM";
      if (!time && !duration) continue;
      SCOPED_TRACE(h.caption);
      ++shown;
      // The histogram over seconds: its median is the seconds' median.
      std::vector<long double> values(1, 0);
      for (int f = 1; f <= fitted.results.statisticsFitCount; ++f)
        values.push_back(time ? fitted.results.fitted[f][kT0] * 3600
                              : 3600 * (h.name == "tE" ? fitted.results.tE[f]
                                        : h.name == "tD" ? fitted.results.tD[f] : fitted.results.fwhm[f]));
      std::sort(values.begin() + 1, values.end());
      EXPECT_GE(h.median, values[1]);
      EXPECT_LE(h.median, values.back());
      const std::string unit = time ? (stamps == Stamps::kNone ? " s" : " UT") : " s";
      ASSERT_GE(h.caption.size(), unit.size());
      EXPECT_EQ(h.caption.substr(h.caption.size() - unit.size()), unit);
      // "+0.0012 -0.0011": the smaller of the two has two digits at most one place further right.
      const std::size_t plus = h.caption.find(" +"), minus = h.caption.find(" -", plus);
      ASSERT_NE(minus, std::string::npos);
      const std::string median = h.caption.substr(h.caption.find(" = ") + 3, plus - h.caption.find(" = ") - 3);
      const std::string up = h.caption.substr(plus + 2, minus - plus - 2);
      const int decimals = SpreadDecimals((h.p84 - h.p16) / 2, 6);
      EXPECT_EQ(median, DecimalText(h.median, decimals));
      EXPECT_EQ(up, DecimalText(h.p84 - h.median, decimals));
      EXPECT_GE(decimals, 3);  // spreads of ms: "0.0" would say nothing
      EXPECT_NE(std::stold(up), 0);
    }
    EXPECT_EQ(shown, 4);
    // Without the file's units the corner stays in hours, as the eclipse kind's always was.
    const CornerFigure hours = ComposeCornerFigure(fitted.inputs, fitted.results, "video.csv");
    for (const CornerHistogram& h : hours.histograms)
      if (h.name == "t0") EXPECT_LT(h.median, 24 * 1.1L);
  }
}

// A day-based file: the corner's t0 is the time in BTJD (the day start added to the days since it),
// its durations in days, and the figure's title gives t0 in BTJD with the spread's digits.
TEST(NumbersToCopy, ATransitsCornerGivesT0InBtjdAndItsDurationsInDays) {
  const Curve curve{Kind::kTransit, TimeSystem::kBtjd, 0.0144, 3.0, 120, 0.0005};
  const Made made = MakeCurve(curve, 31);
  KindOptions kind;
  kind.kind = EventKind::kTransit;
  const Fitted fitted = Fit(made, kind, "", 20);
  ASSERT_TRUE(fitted.usable);
  const CornerFigure corner =
      ComposeCornerFigure(fitted.inputs, fitted.results, "tess.csv", 1200, 1200, &made.data.source);
  std::vector<long double> t0(1, 0);
  for (int f = 1; f <= fitted.results.statisticsFitCount; ++f)
    t0.push_back(made.data.source.dayStart + fitted.results.fitted[f][kT0] / 24);
  std::sort(t0.begin() + 1, t0.end());
  int shown = 0;
  for (const CornerHistogram& h : corner.histograms) {
    SCOPED_TRACE(h.caption);
    if (h.name == "t0") {
      ++shown;
      const std::size_t at = h.caption.find(" = ") + 3;
      const long double median = std::stold(h.caption.substr(at, h.caption.find(" +") - at));
      EXPECT_GE(median, t0[1] - 1e-6L);
      EXPECT_LE(median, t0.back() + 1e-6L);
      EXPECT_GT(median, 2384);  // the time itself, not hours or days since the day start
      EXPECT_EQ(h.caption.substr(h.caption.size() - 5), " BTJD");
    }
    if (h.name == "tE") {
      ++shown;
      EXPECT_EQ(h.caption.substr(h.caption.size() - 2), " d");
      const std::size_t at = h.caption.find(" = ") + 3;
      EXPECT_NEAR(static_cast<double>(std::stold(h.caption.substr(at, h.caption.find(" +") - at))), 3.0 / 24,
                  0.01);  // T14 of 3 h in days
    }
  }
  EXPECT_EQ(shown, 2);
  const KindFigureTexts texts = KindFigure(kind, fitted.inputs, made.data, fitted.results);
  const std::string expected =
      "t0 = " + ValueWithSpreadText(made.data.source.dayStart + fitted.results.parameterMeans[kT0] / 24,
                                    fitted.results.parameterSpreads[kT0] / 24, 6) + " BTJD";
  EXPECT_EQ(texts.subtitle.rfind(expected, 0), 0u) << texts.subtitle << " / " << expected;
}

TEST(AutomaticStarts, AFailedFitFromAT0AwayFromTheEventSaysWhereTheEventIs) {
  const Made made = MakeCurve({Kind::kEclipse, TimeSystem::kBtjd, 0.4, 2.0, 120, 0.003}, 11);
  EvaluationInputs in;
  in.measurementFileName = "a.csv";
  const long double first = TimeOfHours(TimeSystem::kBtjd, made.data.times[1], made.data.source.dayStart);
  const std::string given = DecimalText(first + 0.01L, 5);
  ParseAnswerReal(given, in.startValues[kT0]);
  in.startValueTexts[kT0] = given;
  KindOptions kind;
  kind.given[kT0] = true;
  const FileStarts starts = StartsForFile(in, kind, made.data);
  ASSERT_TRUE(starts.event.found);
  EXPECT_FALSE(starts.found[kT0]);
  EXPECT_TRUE(starts.found[kV]);
  const std::string line = EventElsewhereLine(starts, made.data.source);
  // The event's centre in BTJD, to the hundredth of its width.
  const double centre = static_cast<double>(TimeOfHours(TimeSystem::kBtjd, made.t0Hours, made.data.source.dayStart));
  char expected[40];
  std::snprintf(expected, sizeof expected, "um %.2f", centre);
  EXPECT_NE(line.find(expected), std::string::npos) << line << " / " << expected;
  EXPECT_NE(line.find("t0 = " + given), std::string::npos) << line;
  // A given t0 on the event says nothing.
  FileStarts near = starts;
  near.inputs.startValues[kT0] = centre;
  EXPECT_EQ(EventElsewhereLine(near, made.data.source), "");
}

TEST(KindOptions, TheCommandLineTakesKindsAndRefusesWhatDoesNotFit) {
  const BatchOptions o = ParseBatchOptions({"--batch", "a.csv", "--kind", "transit", "--period", "3.5", "--t0", "1"});
  EXPECT_EQ(o.kind.kind, EventKind::kTransit);
  EXPECT_EQ(o.kind.period, 3.5L);
  EXPECT_FALSE(o.kind.builtinStarts);
  EXPECT_TRUE(o.kind.given[kT0]);
  EXPECT_FALSE(o.kind.given[kV]);
  EXPECT_TRUE(ParseBatchOptions({"--batch", "a.csv", "--starts", "builtin"}).kind.builtinStarts);
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } refused[] = {
      {{"--batch", "a.csv", "--kind", "bedeckung"}, "--kind: \"bedeckung\" ist keines von eclipse, transit"},
      {{"--batch", "a.csv", "--starts", "auto2"}, "--starts: \"auto2\" ist weder auto noch builtin"},
      {{"--batch", "a.csv", "--period", "3"}, "--period: wirkt nur mit --kind transit"},
      {{"--batch", "a.csv", "--kind", "transit", "--period", "-3"}, "--period: \"-3\" ist nicht größer als 0"},
      {{"--batch", "a.csv", "--kind", "transit", "--shadow-speed", "3"}, "--shadow-speed: wirkt nur mit --kind occultation"},
      {{"--batch", "a.csv", "--kind", "transit", "--fs", "0.1"}, "--fs: gilt nicht mit --kind transit"},
  };
  for (const auto& c : refused) {
    try {
      ParseBatchOptions(c.arguments);
      ADD_FAILURE() << c.message;
    } catch (const BatchOptionError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }
}

}  // namespace
