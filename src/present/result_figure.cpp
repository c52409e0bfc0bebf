// The figures' geometry: panels, mappings, marks cut at their frames, model curves, residuals,
// contacts, ticks, and the corner figure's histograms and scatters.
#include "result_figure.h"

#include "event_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "evaluation_core.h"
#include "modul_graf.h"
#include "parameter_names.h"
#include "input_echo.h"
#include "message_catalogue.h"

#include "spread_text.h"
#include "time_stamps.h"
#include "time_system.h"

namespace {

// A text of printf's formatting (only the basic conversions of exact values: the same bytes on
// every processor).
template <typename... Args>
std::string Printed(const char* format, Args... args) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Limits with room around them; a range without extent gets one of `unit` on either side.
void Widen(long double& low, long double& high, long double margin, long double unit) {
  if (!(high > low)) {
    low -= unit;
    high += unit;
    return;
  }
  const long double room = (high - low) * margin;
  low -= room;
  high += room;
}

// Ticks of a readable axis along x or y of `scale` with labels in the format of the screen plot
// (FormatReal's 8.3): ChooseAxisTicks from a step far too fine, so that the axis takes the finest
// 1-2-5 step whose ticks and labels stand apart. Every second tick, counted from 0, is labelled.
std::vector<FigureTick> Ticks(bool xAxis, const FigureScale& s) {
  constexpr long double kLabelFormat = 8.3L;
  const AxesState saved = Axes();
  std::vector<FigureTick> ticks;
  try {
    SetScreenWindow(static_cast<int>(s.frame.left), static_cast<int>(s.frame.right),
                    static_cast<int>(s.frame.top), static_cast<int>(s.frame.bottom));
    SetWorldWindow(s.xMin, s.xMax, s.yMin, s.yMax);
    const long double from = xAxis ? s.xMin : s.yMin;
    const long double to = xAxis ? s.xMax : s.yMax;
    const AxisTicks chosen = ChooseAxisTicks(xAxis, 0, from, to, (to - from) / 100000, kLabelFormat);
    const long double first = std::ceil(from / chosen.step);
    for (long double n = first; n * chosen.step <= to && ticks.size() < 200; n += 1) {
      const long double t = n * chosen.step;
      const bool labelled = std::fmod(std::fabs(n), 2.0L) == 0;
      std::string label = labelled ? AxisLabel(t, chosen, kLabelFormat) : std::string();
      label.erase(0, label.find_first_not_of(' '));
      ticks.push_back({xAxis ? s.X(t) : s.Y(t), label});
    }
  } catch (const std::exception&) {
    ticks.clear();  // an axis without a usable step goes without ticks
  }
  Axes() = saved;
  return ticks;
}

// The value with the decimals a time system's unit deserves.
std::string TimeText(TimeSystem system, long double value) {
  const char* format = IsDayBased(system) ? "%.6Lf" : (system == TimeSystem::kSeconds || system == TimeSystem::kUt) ? "%.1Lf"
                                                    : system == TimeSystem::kMinutes ? "%.3Lf"
                                                                                     : "%.5Lf";
  return Printed(format, value);
}

}  // namespace

double FigureScale::X(long double x) const {
  return static_cast<double>(frame.left + (x - xMin) / (xMax - xMin) * (frame.right - frame.left));
}

double FigureScale::Y(long double y) const {
  return static_cast<double>(frame.bottom - (y - yMin) / (yMax - yMin) * (frame.bottom - frame.top));
}


LightCurveFigure ComposeLightCurveFigure(const DataSet& data, const LightCurveFigureInputs& in) {
  LightCurveFigure f;
  f.width = in.width;
  f.height = in.height;
  const int n = data.pointCount;
  const MeasurementSource& source = data.source;

  // Panels: title rows, the light curve, the residuals below it, the time axis's labels and title.
  const double left = 110, right = in.width - 30.0;
  const double top = 80, axisRoom = 80, gap = 16;
  const double panels = in.height - top - axisRoom - gap;
  const double topHeight = std::floor(panels * 0.7);
  f.top.scale.frame = {left, top, right, top + topHeight};
  f.bottom.scale.frame = {left, top + topHeight + gap, right, in.height - axisRoom};

  // Time range over the points; flux range over the points and the optimised model across it.
  long double tMin = 0, tMax = 24;
  if (n > 0) {
    tMin = tMax = data.times[1];
    for (int i = 2; i <= n; ++i) {
      tMin = std::min(tMin, data.times[i]);
      tMax = std::max(tMax, data.times[i]);
    }
  }
  Widen(tMin, tMax, 0.02L, 0.5L);
  const int samples = std::max(in.curveSamples, 2);
  std::vector<long double> sampleTimes(samples + 1), model(samples + 1), start(samples + 1);
  for (int k = 0; k <= samples; ++k) {
    sampleTimes[k] = tMin + (tMax - tMin) * k / samples;
    model[k] = OptionsModelFlux(in.model, in.optimised, sampleTimes[k]);
    if (in.withStart) start[k] = OptionsModelFlux(in.model, in.start, sampleTimes[k]);
  }
  long double fMin = INFINITY, fMax = -INFINITY;
  for (int i = 1; i <= n; ++i) {
    fMin = std::min(fMin, data.measuredFluxes[i]);
    fMax = std::max(fMax, data.measuredFluxes[i]);
  }
  for (const long double m : model)
    if (std::isfinite(m)) {
      fMin = std::min(fMin, m);
      fMax = std::max(fMax, m);
    }
  if (!std::isfinite(fMin) || !std::isfinite(fMax)) fMin = fMax = 0;
  Widen(fMin, fMax, 0.06L, 1);
  FigureScale& ts = f.top.scale;
  ts.xMin = tMin;
  ts.xMax = tMax;
  ts.yMin = fMin;
  ts.yMax = fMax;

  // Residuals at the points' own times, with the model the fit used there.
  f.residuals.assign(static_cast<std::size_t>(n) + 1, 0);
  long double sumSquares = 0, rMax = 0;
  for (int i = 1; i <= n; ++i) {
    f.residuals[i] = data.measuredFluxes[i] - OptionsModelFlux(in.model, in.optimised, data.times[i]);
    sumSquares += f.residuals[i] * f.residuals[i];
    if (std::isfinite(f.residuals[i])) rMax = std::max(rMax, std::fabs(f.residuals[i]));
  }
  f.rms = n > 0 ? std::sqrt(sumSquares / n) : 0;
  FigureScale& bs = f.bottom.scale;
  bs.xMin = tMin;
  bs.xMax = tMax;
  bs.yMax = rMax > 0 ? rMax * 1.15L : 1;
  bs.yMin = -bs.yMax;
  f.zeroY = bs.Y(0);

  // Marks with bars cut at their frame; a centre outside its frame (not finite) is left out.
  auto mark = [](const FigureScale& s, int i, long double t, long double value, long double error,
                 std::vector<FigureMark>& out) {
    FigureMark m;
    m.point = i;
    m.x = s.X(t);
    m.y = s.Y(value);
    if (!s.frame.Contains(m.x, m.y)) return;
    const double high = s.Y(value + std::fabs(error)), low = s.Y(value - std::fabs(error));
    m.cutTop = !(high >= s.frame.top);
    m.cutBottom = !(low <= s.frame.bottom);
    m.barTop = m.cutTop ? s.frame.top : high;
    m.barBottom = m.cutBottom ? s.frame.bottom : low;
    out.push_back(m);
  };
  for (int i = 1; i <= n; ++i) {
    mark(ts, i, data.times[i], data.measuredFluxes[i], data.fluxErrors[i], f.top.marks);
    mark(bs, i, data.times[i], f.residuals[i], data.fluxErrors[i], f.bottom.marks);
  }

  // Curves: pieces of consecutive samples inside the frame.
  auto curve = [&ts, &sampleTimes](const std::vector<long double>& values,
                                   std::vector<std::vector<std::pair<double, double>>>& out) {
    std::vector<std::pair<double, double>> piece;
    for (std::size_t k = 0; k < values.size(); ++k) {
      const double x = ts.X(sampleTimes[k]), y = ts.Y(values[k]);
      if (ts.frame.Contains(x, y)) {
        piece.emplace_back(x, y);
        continue;
      }
      if (piece.size() >= 2) out.push_back(piece);
      piece.clear();
    }
    if (piece.size() >= 2) out.push_back(piece);
  };
  curve(model, f.modelCurve);
  if (in.withStart) curve(start, f.startCurve);

  // Contacts of the optimised model: first and fourth at t0 ∓ tE/2, second and third at t0 ∓ tD/2.
  // With contactsFromGeometry those of the event geometry, right for any Rp.
  long double tE = 0, tD = 0, fwhm = 0;
  EclipseDurations(in.optimised, tE, tD, fwhm);
  const long double t0 = in.optimised[kT0];
  if (in.contactsFromGeometry) {
    const EventDurations d = Durations(in.optimised);
    tE = d.tE;
    tD = d.tD;
  }
  const std::pair<long double, const char*> contacts[] = {
      {t0 - tE / 2, "1"}, {t0 - tD / 2, "2"}, {t0 + tD / 2, "3"}, {t0 + tE / 2, "4"}};
  for (const auto& [time, label] : contacts) {
    if (!std::isfinite(time) || time < tMin || time > tMax) continue;
    f.contactX.push_back(ts.X(time));
    f.contactLabels.push_back(label);
  }

  // Texts.
  const std::string bare = in.fileName.substr(in.fileName.rfind('/') + 1);
  f.title = Text(Say("figure.title", {{"file", bare}}));
  const TimeSystem system = source.timeSystem;
  const std::string systemName = system == TimeSystem::kHours ? "UT" : TimeSystemLabel(system);
  // What a campaign without a completed fit leaves undefined is left out and said so.
  const long double t0Shown = TimeOfHours(system, t0, source.dayStart);
  const long double spreadShown = SpanOfHours(system, in.t0Spread);
  if (!std::isfinite(t0Shown)) {
    f.subtitle = Text(Say("figure.no_t0"));
  } else if (!std::isfinite(spreadShown)) {
    f.subtitle = Text(Say("figure.t0_no_spread",
                          {{"t0", TimeText(system, t0Shown)}, {"unit", SpanUnit(system)}, {"system", systemName}}));
  } else {
    f.subtitle = Text(Say("figure.t0", {{"t0", TimeText(system, t0Shown)},
                                        {"spread", TimeText(system, spreadShown)},
                                        {"unit", SpanUnit(system)},
                                        {"system", systemName}}));
  }
  const std::string date = DayStartDate(source);
  if (!date.empty()) f.subtitle += Text(Say("figure.date", {{"date", date}}));
  f.subtitle += Text(Say("figure.points", {{"count", std::to_string(n)}}));
  if (!in.title.empty()) f.title = in.title;
  if (!in.subtitle.empty()) f.subtitle = in.subtitle;
  f.rmsText = std::isfinite(f.rms) ? Text(Say("figure.rms", {{"rms", Printed("%.4Lg", f.rms)}}))
                                   : Text(Say("figure.rms_undefined"));
  if (!std::isfinite(t0))
    f.legend = in.withStart ? Text(Say("figure.legend_no_model_start")) : Text(Say("figure.legend_no_model"));
  else
    f.legend = in.withStart ? Text(Say("figure.legend_start")) : Text(Say("figure.legend"));
  f.top.yTitle = Text(Say("figure.flux"));
  f.bottom.yTitle = Text(Say("figure.residual"));
  f.bottom.xTitle = TimeAxisTitle(source);
  f.top.yTicks = Ticks(false, ts);
  f.top.xTicks = Ticks(true, ts);
  if (in.axisInFileUnit) {
    // The same frames with x in the file's unit: a linear map, so the ticks fall where those
    // times are drawn.
    FigureScale top = ts, bottom = bs;
    top.xMin = bottom.xMin = SpanOfHours(system, tMin);
    top.xMax = bottom.xMax = SpanOfHours(system, tMax);
    f.top.xTicks = Ticks(true, top);
    f.bottom.xTicks = Ticks(true, bottom);
    f.bottom.xTitle = in.axisTitle;
  }
  f.bottom.yTicks = Ticks(false, bs);
  if (!in.axisInFileUnit) f.bottom.xTicks = Ticks(true, bs);
  return f;
}

// ---------------------------------------------------------------- corner figure

namespace {

struct Quantity {
  std::string name;
  std::vector<long double> values;  // 1-based, as QuantilesOf takes them
  bool geometric = false;
  // In a file's own units: the caption's numbers with the digits the spread needs, the unit
  // after them, and `offset` added to the median (t0: the histogram over the span since the
  // file's day start, the caption the time itself).
  bool ownDigits = false;
  std::string unit;
  long double offset = 0;
};

void Histogram(const Quantity& q, int count, const FigureFrame& frame, CornerHistogram& h) {
  h.name = q.name;
  const Quantiles quantiles = QuantilesOf(q.values.data(), count);
  h.median = quantiles.median;
  h.p16 = quantiles.p16;
  h.p84 = quantiles.p84;
  long double low = INFINITY, high = -INFINITY;
  for (int f = 1; f <= count; ++f)
    if (std::isfinite(q.values[f])) {
      low = std::min(low, q.values[f]);
      high = std::max(high, q.values[f]);
    }
  if (!std::isfinite(low)) low = high = 0;
  Widen(low, high, 0.05L, std::fabs(low) > 0 ? std::fabs(low) * 1e-6L : 1);
  constexpr int kBins = 20;
  std::vector<int> counts(kBins, 0);
  for (int f = 1; f <= count; ++f) {
    if (!std::isfinite(q.values[f])) continue;
    const int bin = std::min(kBins - 1, static_cast<int>((q.values[f] - low) / (high - low) * kBins));
    ++counts[std::max(bin, 0)];
  }
  const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
  h.scale.frame = frame;
  h.scale.xMin = low;
  h.scale.xMax = high;
  h.scale.yMin = 0;
  h.scale.yMax = most * 1.1L;
  for (int b = 0; b < kBins; ++b) {
    h.barLeft.push_back(h.scale.X(low + (high - low) * b / kBins));
    h.barRight.push_back(h.scale.X(low + (high - low) * (b + 1) / kBins));
    h.barTop.push_back(h.scale.Y(counts[b]));
  }
  h.xTicks = Ticks(true, h.scale);
  // Without a defined value (no completed fit) the marks are left out and the caption says so.
  h.marked = std::isfinite(h.median) && std::isfinite(h.p16) && std::isfinite(h.p84);
  if (!h.marked) {
    h.caption = Text(Say("corner.undefined", {{"name", q.name}}));
    return;
  }
  h.medianX = h.scale.X(h.median);
  h.p16X = h.scale.X(h.p16);
  h.p84X = h.scale.X(h.p84);
  if (q.ownDigits) {
    // Two significant digits of the half width of the 16 ... 84 % range, and the median at them.
    const int decimals = SpreadDecimals((h.p84 - h.p16) / 2, 6);
    const std::string median = DecimalText(h.median + q.offset, decimals);
    const std::string plus = DecimalText(h.p84 - h.median, decimals);
    const std::string minus = DecimalText(h.median - h.p16, decimals);
    h.caption = q.unit.empty()
                    ? Text(Say("corner.caption", {{"name", q.name}, {"median", median}, {"plus", plus}, {"minus", minus}}))
                    : Text(Say("corner.caption_unit",
                               {{"name", q.name}, {"median", median}, {"plus", plus}, {"minus", minus}, {"unit", q.unit}}));
    return;
  }
  h.caption = Text(Say("corner.caption", {{"name", q.name},
                                          {"median", Printed("%.6Lg", h.median)},
                                          {"plus", Printed("%.2Lg", h.p84 - h.median)},
                                          {"minus", Printed("%.2Lg", h.median - h.p16)}}));
}

}  // namespace

CornerFigure ComposeCornerFigure(const EvaluationInputs& inputs, const CampaignResults& results,
                                 const std::string& fileName, int width, int height,
                                 const MeasurementSource* fileUnits) {
  CornerFigure c;
  c.width = width;
  c.height = height;
  const int count = std::max(0, static_cast<int>(results.statisticsFitCount));
  c.fitCount = count;
  c.title = Text(Say(count > 0 ? "corner.title" : "corner.title_none",
                     {{"count", std::to_string(count)}, {"file", fileName.substr(fileName.rfind('/') + 1)}}));

  std::vector<Quantity> geometric, others;
  auto perFit = [count](auto value) {
    std::vector<long double> v(static_cast<std::size_t>(count) + 1, 0);
    for (int f = 1; f <= count; ++f) v[f] = value(f);
    return v;
  };
  const TimeSystem system = fileUnits ? fileUnits->timeSystem : TimeSystem::kHours;
  for (int k = kT0; k <= kParameterCount; ++k) {
    if (k != kT0 && !ParameterFree(inputs, k)) continue;
    Quantity q{kParameterNames[k], perFit([&](int f) { return results.fitted[f][k]; }), k <= kRp};
    if (fileUnits) {
      q.ownDigits = true;
      if (k == kT0) {
        for (long double& value : q.values) value = SpanOfHours(system, value);
        q.offset = TimeOfHours(system, 0, fileUnits->dayStart);
        q.unit = TimeSystemLabel(system);
      }
    }
    (q.geometric && ParameterFree(inputs, k) ? geometric : others).push_back(q);
  }
  const std::pair<const char*, const DataArray*> durations[] = {
      {"tE", &results.tE}, {"tD", &results.tD}, {"FWHM", &results.fwhm}};
  for (const auto& [name, array] : durations) {
    Quantity q{name, perFit([array = array](int f) { return (*array)[f]; }), false};
    if (fileUnits) {
      for (long double& value : q.values) value = SpanOfHours(system, value);
      q.ownDigits = true;
      q.unit = SpanUnit(system);
    }
    others.push_back(q);
  }

  // The grid of the geometric parameters at the top, then rows of four histograms of the others.
  const double margin = 60, top = 60, cellGap = 30;
  const int g = static_cast<int>(geometric.size());
  const int otherRows = (static_cast<int>(others.size()) + 3) / 4;
  const double rowHeight = (height - top - margin) / (g + otherRows + 0.0001);
  const double cellWidth = g > 0 ? (width - 2 * margin) / g : 0;
  for (int i = 0; i < g; ++i) {
    const FigureFrame frame{margin + i * cellWidth, top + i * rowHeight,
                            margin + (i + 1) * cellWidth - cellGap, top + (i + 1) * rowHeight - cellGap};
    CornerHistogram h;
    Histogram(geometric[i], count, frame, h);
    c.histograms.push_back(h);
  }
  for (int row = 1; row < g; ++row)
    for (int column = 0; column < row; ++column) {
      CornerScatter s;
      s.column = column;
      s.row = row;
      s.scale.frame = {margin + column * cellWidth, top + row * rowHeight,
                       margin + (column + 1) * cellWidth - cellGap, top + (row + 1) * rowHeight - cellGap};
      s.scale.xMin = c.histograms[column].scale.xMin;
      s.scale.xMax = c.histograms[column].scale.xMax;
      s.scale.yMin = c.histograms[row].scale.xMin;
      s.scale.yMax = c.histograms[row].scale.xMax;
      for (int f = 1; f <= count; ++f) {
        const double x = s.scale.X(geometric[column].values[f]);
        const double y = s.scale.Y(geometric[row].values[f]);
        if (s.scale.frame.Contains(x, y)) s.points.emplace_back(x, y);
      }
      c.scatters.push_back(s);
    }
  const double otherWidth = (width - 2 * margin) / 4;
  for (std::size_t i = 0; i < others.size(); ++i) {
    const int row = g + static_cast<int>(i) / 4, column = static_cast<int>(i) % 4;
    const FigureFrame frame{margin + column * otherWidth, top + row * rowHeight,
                            margin + (column + 1) * otherWidth - cellGap, top + (row + 1) * rowHeight - cellGap};
    CornerHistogram h;
    Histogram(others[i], count, frame, h);
    c.histograms.push_back(h);
  }
  return c;
}
