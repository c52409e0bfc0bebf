// The figures of a batch evaluation, checked from the geometry the painter draws: frames and
// panels, every mark inside its panel with its bar cut at the frame, residuals equal to measurement
// minus model at the point's time, the model curve across the whole range, the contacts, the corner
// figure's percentile marks equal to the JSON's; the files as PNG, SVG (well-formed XML) and PDF,
// the same bytes for the same inputs and seed.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch_mode.h"
#include "figure_files.h"
#include "light_curve_fixtures.h"
#include "result_figure.h"
#include "temporary_directory.h"
#include "time_system.h"

namespace {

std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A noisy occultation-like curve of 2000 points: the sample's eclipse, noise of 0.04, and error
// bars of 0.08, wider than the room the flux range leaves above and below the extreme points.
void WriteNoisyCurve(const std::string& name) {
  const SyntheticCurve c = MakeCurve(SampleEclipse(2.75L), 0, 2000, 0.75L, 0.04L, 11);
  std::ofstream out(name, std::ios::binary);
  for (std::size_t i = 0; i < c.hours.size(); ++i)
    out << Formatted("%.6Lf", c.hours[i]) << ';' << Formatted("%.6Lf", c.fluxes[i]) << ";0.08\r\n";
}

// The sample copied into the current (temporary) folder, so that its result file lands there.
std::string Sample() {
  const std::string name = "messdaten_2014-04-21.csv";
  std::filesystem::copy_file(std::string(ECLIPSEFIT_DATA_DIR) + "/" + name, name,
                             std::filesystem::copy_options::overwrite_existing);
  return name;
}

struct Evaluated {
  BatchOptions options;
  std::unique_ptr<DataSet> data = std::make_unique<DataSet>();
  std::unique_ptr<CampaignResults> results = std::make_unique<CampaignResults>();
  FileEvaluation done;
};

// One evaluation as --batch runs it, with the figures asked for.
std::unique_ptr<Evaluated> Evaluate(const std::string& file, std::vector<std::string> extra = {}) {
  static bool prepared = false;
  if (!prepared) PrepareOffscreenScreen(1280, 1024);
  prepared = true;
  auto e = std::make_unique<Evaluated>();
  std::vector<std::string> arguments{"--batch", file, "--starts", "builtin", "--seed", "5", "--count", "60", "--json"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  e->options = ParseBatchOptions(arguments);
  e->done = EvaluateFile(e->options, 0, 5, *e->data, *e->results);
  return e;
}

LightCurveFigureInputs FigureInputs(const Evaluated& e) {
  LightCurveFigureInputs in;
  in.fileName = e.options.files[0];
  in.optimised = e.results->parameterMeans;
  in.t0Spread = e.results->parameterSpreads[kT0];
  return in;
}

// World value of a pixel, the mapping inverted from the frame and the limits.
long double WorldX(const FigureScale& s, double x) {
  return s.xMin + (x - s.frame.left) / (s.frame.right - s.frame.left) * (s.xMax - s.xMin);
}
long double WorldY(const FigureScale& s, double y) {
  return s.yMin + (s.frame.bottom - y) / (s.frame.bottom - s.frame.top) * (s.yMax - s.yMin);
}

void ExpectMarksInside(const FigurePanel& panel, const std::vector<long double>& values,
                       const PointArray& errors, int n) {
  const FigureScale& s = panel.scale;
  ASSERT_EQ(panel.marks.size(), static_cast<std::size_t>(n));
  const long double pixelY = (s.yMax - s.yMin) / (s.frame.bottom - s.frame.top);
  for (const FigureMark& m : panel.marks) {
    SCOPED_TRACE(m.point);
    EXPECT_TRUE(s.frame.Contains(m.x, m.y));
    EXPECT_TRUE(s.frame.Contains(m.x, m.barTop));
    EXPECT_TRUE(s.frame.Contains(m.x, m.barBottom));
    EXPECT_NEAR(static_cast<double>(WorldY(s, m.y)), static_cast<double>(values[m.point]),
                static_cast<double>(pixelY * 1e-6L));
    // A bar is cut exactly where its full length would leave the frame.
    EXPECT_EQ(m.cutTop, values[m.point] + errors[m.point] > s.yMax);
    EXPECT_EQ(m.cutBottom, values[m.point] - errors[m.point] < s.yMin);
    if (!m.cutTop) {
      EXPECT_NEAR(static_cast<double>(WorldY(s, m.barTop)),
                  static_cast<double>(values[m.point] + errors[m.point]), static_cast<double>(pixelY * 1e-6L));
    }
  }
}

struct Case {
  const char* name;
  bool noisy;
};

class LightCurveFigureTest : public ::testing::TestWithParam<Case> {};

TEST_P(LightCurveFigureTest, EveryDrawnPointLiesInsideItsPanelAndResidualsAreMeasurementMinusModel) {
  TemporaryDirectory directory;
  const std::string file = GetParam().noisy ? "rauschen.csv" : "messdaten_2014-04-21.csv";
  if (GetParam().noisy) {
    WriteNoisyCurve(file);
  } else {
    Sample();
  }
  const auto e = Evaluate(file, {"--figure", "lc.png", "--figure-start"});
  const DataSet& data = *e->data;
  const int n = data.pointCount;
  ASSERT_EQ(n, GetParam().noisy ? 2000 : 400);
  LightCurveFigureInputs in = FigureInputs(*e);
  in.withStart = true;
  in.start = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
  const LightCurveFigure f = ComposeLightCurveFigure(data, in);

  // Frames: inside the image, the residuals below the light curve, the same time range.
  const FigureFrame& top = f.top.scale.frame;
  const FigureFrame& bottom = f.bottom.scale.frame;
  EXPECT_GT(top.left, 0);
  EXPECT_LT(top.right, f.width);
  EXPECT_GT(top.top, 0);
  EXPECT_LT(top.bottom, bottom.top);
  EXPECT_LT(bottom.bottom, f.height);
  EXPECT_EQ(top.left, bottom.left);
  EXPECT_EQ(top.right, bottom.right);
  EXPECT_EQ(f.top.scale.xMin, f.bottom.scale.xMin);
  EXPECT_EQ(f.top.scale.xMax, f.bottom.scale.xMax);

  // Residuals: measurement minus the model at the point's own time, and their rms.
  long double squares = 0;
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(f.residuals[i], data.measuredFluxes[i] - ModelFlux(in.optimised, data.times[i])) << i;
    squares += f.residuals[i] * f.residuals[i];
  }
  EXPECT_EQ(f.rms, std::sqrt(squares / n));
  std::vector<long double> measured(data.measuredFluxes.begin(), data.measuredFluxes.begin() + n + 1);
  ExpectMarksInside(f.top, measured, data.fluxErrors, n);
  ExpectMarksInside(f.bottom, f.residuals, data.fluxErrors, n);
  EXPECT_NEAR(static_cast<double>(WorldY(f.bottom.scale, f.zeroY)), 0.0, 1e-12);
  for (const FigureMark& m : f.top.marks)
    EXPECT_NEAR(static_cast<double>(WorldX(f.top.scale, m.x)), static_cast<double>(data.times[m.point]), 1e-9);
  if (GetParam().noisy) {
    // The premise by construction: the error bars are wider than the room above the highest point.
    long double highest = data.measuredFluxes[1];
    for (int i = 2; i <= n; ++i) highest = std::max(highest, data.measuredFluxes[i]);
    ASSERT_LT(f.top.scale.yMax - highest, data.fluxErrors[1]);
    int cut = 0;
    for (const FigureMark& m : f.top.marks) cut += m.cutTop ? 1 : 0;
    EXPECT_GT(cut, 0);
  }

  // The model curve: one piece from the frame's left edge to its right, finely sampled, every
  // sample the model at its own time.
  ASSERT_EQ(f.modelCurve.size(), 1u);
  const auto& curve = f.modelCurve[0];
  EXPECT_DOUBLE_EQ(curve.front().first, top.left);
  EXPECT_DOUBLE_EQ(curve.back().first, top.right);
  EXPECT_GE(curve.size(), 2000u);
  const long double pixelY = (f.top.scale.yMax - f.top.scale.yMin) / (top.bottom - top.top);
  for (const auto& [x, y] : curve) {
    ASSERT_TRUE(top.Contains(x, y));
    EXPECT_NEAR(static_cast<double>(WorldY(f.top.scale, y)),
                static_cast<double>(ModelFlux(in.optimised, WorldX(f.top.scale, x))),
                static_cast<double>(pixelY * 1e-3L));
  }
  for (const auto& piece : f.startCurve)
    for (const auto& [x, y] : piece) EXPECT_TRUE(top.Contains(x, y));
  EXPECT_FALSE(f.startCurve.empty());

  // Contacts: t0 -+ tE/2 and t0 -+ tD/2 of the optimised model.
  long double tE = 0, tD = 0, fwhm = 0;
  EclipseDurations(in.optimised, tE, tD, fwhm);
  const long double t0 = in.optimised[kT0];
  const long double expected[] = {t0 - tE / 2, t0 - tD / 2, t0 + tD / 2, t0 + tE / 2};
  ASSERT_EQ(f.contactX.size(), 4u);
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(static_cast<double>(WorldX(f.top.scale, f.contactX[c])), static_cast<double>(expected[c]), 1e-9);

  // Readable axes: at least two labels each, every tick inside its frame's extent.
  for (const FigurePanel* panel : {&f.top, &f.bottom}) {
    int xLabels = 0, yLabels = 0;
    for (const FigureTick& t : panel->xTicks) {
      EXPECT_GE(t.position, panel->scale.frame.left - 1e-9);
      EXPECT_LE(t.position, panel->scale.frame.right + 1e-9);
      xLabels += t.label.empty() ? 0 : 1;
    }
    for (const FigureTick& t : panel->yTicks) {
      EXPECT_GE(t.position, panel->scale.frame.top - 1e-9);
      EXPECT_LE(t.position, panel->scale.frame.bottom + 1e-9);
      yLabels += t.label.empty() ? 0 : 1;
    }
    EXPECT_GE(xLabels, 2);
    EXPECT_GE(yLabels, 2);
  }
  EXPECT_EQ(f.title, "Lichtkurve " + file);
  EXPECT_EQ(f.bottom.xTitle, "UT in h");

  // The batch wrote this figure, as a PNG of the figure's size; drawing it again gives its bytes.
  const std::string written = Slurp("lc.png");
  EXPECT_EQ(written, LightCurveFigureBytes(f, "lc.png"));
  QImage image;
  ASSERT_TRUE(image.loadFromData(QByteArray(written.data(), static_cast<int>(written.size())), "PNG"));
  EXPECT_EQ(image.width(), f.width);
  EXPECT_EQ(image.height(), f.height);
}

INSTANTIATE_TEST_SUITE_P(Curves, LightCurveFigureTest,
                         ::testing::Values(Case{"sample", false}, Case{"noisy2000", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LightCurveFigure, ResidualsTakeTheModelOptionsOfTheFit) {
  DataSet data;
  data.pointCount = 3;
  const long double times[] = {0, 2.685L, 2.69L, 2.81L};  // in ingress and egress
  for (int i = 1; i <= 3; ++i) {
    data.times[i] = times[i];
    data.measuredFluxes[i] = 0.2L;
    data.fluxErrors[i] = 0.01L;
  }
  TemporaryDirectory directory;
  Evaluate(Sample());  // starts the graphics
  LightCurveFigureInputs in;
  in.optimised = SampleEclipse(2.75L);
  in.model.exposure = 0.05L;
  in.model.supersample = 5;
  in.model.u1 = 0.4L;
  const LightCurveFigure f = ComposeLightCurveFigure(data, in);
  for (int i = 1; i <= 3; ++i) {
    // The exposure's mean of the limb-darkened model, summed here by hand over its five times.
    long double sum = 0;
    for (int k = -2; k <= 2; ++k) sum += InstantModelFlux(in.model, in.optimised, times[i] + 0.01L * k);
    EXPECT_NEAR(static_cast<double>(f.residuals[i]), static_cast<double>(0.2L - sum / 5), 1e-15) << i;
    EXPECT_NE(f.residuals[i], 0.2L - ModelFlux(in.optimised, times[i])) << i;
  }
}

TEST(LightCurveFigure, WithoutAModelThePointsStillLieInsideTheirPanel) {
  // A campaign without a completed fit leaves means that are not numbers.
  DataSet data;
  data.pointCount = 3;
  for (int i = 1; i <= 3; ++i) {
    data.times[i] = i;
    data.measuredFluxes[i] = 10.0L * i;
    data.fluxErrors[i] = 1;
  }
  TemporaryDirectory directory;
  Evaluate(Sample());  // starts the graphics
  LightCurveFigureInputs in;
  for (int k = 1; k <= kParameterCount; ++k) in.optimised[k] = std::numeric_limits<long double>::quiet_NaN();
  const LightCurveFigure f = ComposeLightCurveFigure(data, in);
  EXPECT_TRUE(f.modelCurve.empty());
  EXPECT_TRUE(f.contactX.empty());
  ASSERT_EQ(f.top.marks.size(), 3u);
  for (const FigureMark& m : f.top.marks) EXPECT_TRUE(f.top.scale.frame.Contains(m.x, m.y));
  EXPECT_TRUE(f.bottom.marks.empty());  // no residuals without a model
  EXPECT_FALSE(LightCurveFigureBytes(f, "ohne.png").empty());
}

TEST(FigureFiles, SvgIsWellFormedXmlAndPdfHasItsHeaderWithTheSameBytesEveryTime) {
  TemporaryDirectory directory;
  const auto e = Evaluate(Sample(),
                          {"--figure", "lc.svg", "--corner", "corner.pdf"});
  const std::string svg = Slurp("lc.svg");
  QXmlStreamReader xml(QByteArray(svg.data(), static_cast<int>(svg.size())));
  int elements = 0;
  QString root;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && elements++ == 0) root = xml.name().toString();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(root.toStdString(), "svg");
  EXPECT_GT(elements, 100);

  const std::string pdf = Slurp("corner.pdf");
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  const CornerFigure corner = ComposeCornerFigure(e->options.inputs, *e->results, e->options.files[0]);
  EXPECT_EQ(pdf, CornerFigureBytes(corner, "corner.pdf"));
  EXPECT_EQ(CornerFigureBytes(corner, "again.pdf"), pdf);
  const LightCurveFigure f = ComposeLightCurveFigure(*e->data, FigureInputs(*e));
  EXPECT_EQ(LightCurveFigureBytes(f, "a.svg"), svg);
}

class CornerFigureTest : public ::testing::TestWithParam<Case> {};

TEST_P(CornerFigureTest, PercentileMarksAreTheJsonsNumbers) {
  TemporaryDirectory directory;
  const std::string file = GetParam().noisy ? "rauschen.csv" : Sample();
  if (GetParam().noisy) WriteNoisyCurve(file);
  // v held: its histogram and its scatters are left out.
  const auto e = Evaluate(file, {"--fix", "v", "--corner", "corner.png"});
  const CampaignResults& r = *e->results;
  const CornerFigure c = ComposeCornerFigure(e->options.inputs, r, file);
  EXPECT_EQ(Slurp("corner.png"), CornerFigureBytes(c, "corner.png"));

  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(e->done.standardOutput)).object();
  ASSERT_FALSE(json.isEmpty());
  const QJsonObject parameters = json["parameters"].toObject();
  const QJsonObject durations = json["durations"].toObject();
  const std::vector<std::string> expected{"t0", "p", "Rp", "Fs", "Fp", "m", "a", "tE", "tD", "FWHM"};
  std::vector<std::string> names;
  for (const CornerHistogram& h : c.histograms) {
    SCOPED_TRACE(h.name);
    names.push_back(h.name);
    const QString key = QString::fromStdString(h.name);
    const QJsonObject stats = (parameters.contains(key) ? parameters : durations)[key].toObject();
    ASSERT_FALSE(stats.isEmpty());
    EXPECT_EQ(static_cast<double>(h.median), stats["median"].toDouble());
    EXPECT_EQ(static_cast<double>(h.p16), stats["p16"].toDouble());
    EXPECT_EQ(static_cast<double>(h.p84), stats["p84"].toDouble());
    // The marks stand at those values, inside the histogram's frame.
    EXPECT_NEAR(static_cast<double>(WorldX(h.scale, h.medianX)), static_cast<double>(h.median),
                static_cast<double>((h.scale.xMax - h.scale.xMin) * 1e-9L));
    EXPECT_LE(h.p16X, h.medianX);
    EXPECT_LE(h.medianX, h.p84X);
    EXPECT_GE(h.p16X, h.scale.frame.left);
    EXPECT_LE(h.p84X, h.scale.frame.right);
    // Every defined value of the fits is counted in one bar.
    long double counted = 0;
    for (double y : h.barTop) counted += WorldY(h.scale, y);
    EXPECT_NEAR(static_cast<double>(counted), r.statisticsFitCount, 1e-6);
  }
  EXPECT_EQ(names, expected);
  // The free geometric parameters t0, p, Rp: three pairs, every point inside its frame.
  ASSERT_EQ(c.scatters.size(), 3u);
  for (const CornerScatter& s : c.scatters) {
    EXPECT_EQ(s.points.size(), static_cast<std::size_t>(r.statisticsFitCount));
    for (const auto& [x, y] : s.points) EXPECT_TRUE(s.scale.frame.Contains(x, y));
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, CornerFigureTest,
                         ::testing::Values(Case{"sample", false}, Case{"noisy2000", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every frame of the corner figure lies inside its image, with the caption above it and the tick
// labels below it: for sets of held parameters such that the rows of four histograms below the
// grid end with a full row and with rows of one, two and three, and the grid of the geometric
// parameters has none to four cells.
TEST(CornerFigure, EveryFrameWithItsTextsLiesInsideTheImage) {
  TemporaryDirectory directory;
  const auto e = Evaluate(Sample());
  ASSERT_GT(e->results->statisticsFitCount, 0);
  constexpr double kCaptionRoom = 17, kLabelRoom = 16;  // as the painter places them
  std::set<std::size_t> lastRowFill, gridSizes;
  const std::vector<std::vector<int>> heldSets = {
      {}, {kV}, {kV, kFs}, {kV, kFs, kFp}, {kV, kFs, kFp, kM}, {kT0, kV, kP, kRp}, {kV, kP, kRp, kA},
      {kP, kRp, kFs, kFp, kM, kA}};
  for (const std::vector<int>& held : heldSets) {
    EvaluationInputs inputs = e->options.inputs;
    std::string names;
    for (const int k : held) {
      inputs.held[k] = true;
      names += std::to_string(k) + " ";
    }
    for (const int size : {1200, 700}) {
      const CornerFigure c = ComposeCornerFigure(inputs, *e->results, e->options.files[0], size, size);
      SCOPED_TRACE("held " + names + "at " + std::to_string(size) + " px");
      std::size_t geometric = 0;
      for (int k = kT0; k <= kRp; ++k) geometric += ParameterFree(inputs, k) ? 1 : 0;
      const std::size_t others = c.histograms.size() - geometric;
      lastRowFill.insert(others % 4);
      gridSizes.insert(geometric);
      auto inside = [&c](const FigureFrame& f, double above, double below) {
        return f.left >= 0 && f.right <= c.width && f.top - above >= 0 && f.bottom + below <= c.height &&
               f.left < f.right && f.top < f.bottom;
      };
      for (const CornerHistogram& h : c.histograms)
        EXPECT_TRUE(inside(h.scale.frame, kCaptionRoom, kLabelRoom))
            << h.name << ": " << h.scale.frame.left << "," << h.scale.frame.top << " - " << h.scale.frame.right
            << "," << h.scale.frame.bottom;
      for (const CornerScatter& s : c.scatters) EXPECT_TRUE(inside(s.scale.frame, 0, 0));
      // No two histograms share room.
      for (std::size_t a = 0; a < c.histograms.size(); ++a)
        for (std::size_t b = a + 1; b < c.histograms.size(); ++b) {
          const FigureFrame& p = c.histograms[a].scale.frame;
          const FigureFrame& q = c.histograms[b].scale.frame;
          EXPECT_TRUE(p.right <= q.left || q.right <= p.left || p.bottom <= q.top || q.bottom <= p.top)
              << c.histograms[a].name << " and " << c.histograms[b].name;
        }
    }
  }
  EXPECT_EQ(lastRowFill, (std::set<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(gridSizes, (std::set<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(FigureOptions, RefusesNamesOfOtherKindsAndTheStartModelWithoutAFigure) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--batch", "a.csv", "--figure", "a.gif"}, "--figure: \"a.gif\" endet weder auf .png noch auf .svg oder .pdf"},
      {{"--batch", "a.csv", "--corner", "a.txt"}, "--corner: \"a.txt\" endet weder auf .png noch auf .svg oder .pdf"},
      {{"--batch", "a.csv", "--figure-start"}, "--figure-start: wirkt nur mit --figure"},
  };
  for (const auto& c : cases) {
    try {
      ParseBatchOptions(c.arguments);
      ADD_FAILURE() << c.message;
    } catch (const BatchOptionError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  EXPECT_TRUE(ParseBatchOptions({"--batch", "a.csv", "--figure", "A.PDF", "--figure-start"}).figureStart);
}

}  // namespace

namespace {

TEST(FigureTitle, DateOfTheDayTheHoursCountFrom) {
  const struct {
    TimeSystem system;
    long double dayStart;
    const char* date;
  } cases[] = {
      {TimeSystem::kJd, 2451544.5L, "2000-01-01"},   // the J2000 day, 0 h UT
      {TimeSystem::kJd, 2457926.5L, "2017-06-22"},
      {TimeSystem::kMjd, 0, "1858-11-17"},            // MJD's own origin
      {TimeSystem::kRjd, 51603.5L, "2000-02-29"},     // a leap day
      {TimeSystem::kBtjd, 1325.5L, "2018-07-26"},     // BJD 2458325.5
      {TimeSystem::kBkjd, -0.5L, "2009-01-01"},       // BJD 2454832.5
      {TimeSystem::kHours, 0, ""},
      {TimeSystem::kDays, 12, ""},
  };
  for (const auto& c : cases) {
    MeasurementSource source;
    source.timeSystem = c.system;
    source.dayStart = c.dayStart;
    EXPECT_EQ(DayStartDate(source), c.date) << static_cast<double>(c.dayStart);
  }
  // UT stamps: the date of ISO date-times (days since 1970-01-01), none for clock times alone.
  MeasurementSource ut;
  ut.timeSystem = TimeSystem::kUt;
  ut.utDay = 19723;  // 54 years of 365 days and 13 leap days after 1970-01-01
  EXPECT_EQ(DayStartDate(ut), "");
  ut.utDateKnown = true;
  EXPECT_EQ(DayStartDate(ut), "2024-01-01");
}

}  // namespace
