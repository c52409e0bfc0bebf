// The result plot: range, axes, error bars and points, the two model curves and the legend.
#include "result_plot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kern_graf.h"
#include "modul_graf.h"
#include "input_echo.h"
#include "time_system.h"

namespace {

void DrawModelCurve(const DataSet& data, const ParameterVector& parameters, int colour,
                    const ModelOptions& model) {
  if (data.pointCount < 1) return;
  MoveTo(ScreenX(data.times[1]), ScreenY(OptionsModelFlux(model, parameters, data.times[1])));
  for (int i = 2; i <= data.pointCount; ++i)
    LineTo(ScreenX(data.times[i]), ScreenY(OptionsModelFlux(model, parameters, data.times[i])), colour);
}

}  // namespace

void PlotResults(const DataSet& data, const ParameterVector& startParameters,
                 const ParameterVector& parameterMeans, const ModelOptions& model) {
  const ColourVariables& c = Colours();
  const int n = data.pointCount;

  // The start values keep the range within 0..24 h and -100..1000 unless the data reach beyond.
  long double xMin = 24, xMax = 0, yMin = 1000, yMax = -100;
  for (int i = 1; i <= n; ++i) {
    xMin = std::min(xMin, data.times[i]);
    xMax = std::max(xMax, data.times[i]);
    yMin = std::min(yMin, data.firstFitModel[i]);
    yMax = std::max(yMax, data.firstFitModel[i]);
  }
  // A single point, equal times or a flat model leave a range without extent, which has no scale.
  // Such a range is widened symmetrically: by half an hour on each side in time, by 5 % of the
  // flux (at least 0.05) on each side in flux, so the point still lies in the middle of the plot.
  if (xMin == xMax) {
    xMin -= 0.5L;
    xMax += 0.5L;
  }
  if (yMin == yMax) {
    const long double margin = 0.05L * std::max(1.0L, std::fabs(yMin));
    yMin -= margin;
    yMax += margin;
  }

  // An overflowing time or flux leaves no scale to draw by: one line says so instead of a plot.
  const bool timesFinite = std::isfinite(xMax - xMin);
  const bool fluxesFinite = std::isfinite(yMax - yMin);
  if (!timesFinite || !fluxesFinite) {
    const char* which = !timesFinite && !fluxesFinite ? "Zeiten und Flüsse"
                        : !timesFinite                 ? "Zeiten"
                                                       : "Flüsse";
    WriteLine(std::string("Keine Grafik: der Bereich der ") + which +
              " ist nicht endlich (Überlauf).");
    return;
  }

  SetScreenWindow(350, MaxX() - 50, 200, MaxY() - 200);
  SetWorldWindow(xMin, xMax, yMin, yMax);
  DrawXAxis(TimeAxisTitle(data.source), c.Black, c.Black, xMin, yMin, xMin, xMax, 0.25L, 2.1L, AxisStep::kReadable);
  DrawYAxis("", c.Black, c.Black, xMin, yMin, yMin, yMax, 0.01L, 1.2L, AxisStep::kReadable);

  SetFillStyle(255, c.Blue, c.Blue);
  for (int i = 1; i <= n; ++i) {
    const long double t = data.times[i];
    const long double y = data.measuredFluxes[i];
    const long double e = data.fluxErrors[i];
    DrawLine(ScreenX(t), ScreenY(y - e), ScreenX(t), ScreenY(y + e), c.LightBlue);
    DrawEllipse(ScreenX(t), ScreenY(y), 2, 2);
  }

  SetLineWidth(2);
  DrawModelCurve(data, startParameters, c.LightGreen, model);
  DrawModelCurve(data, parameterMeans, c.LightRed, model);

  DrawLine(400, MaxY() - 150, 450, MaxY() - 150, c.LightGreen);
  DrawLine(400, MaxY() - 120, 450, MaxY() - 120, c.LightRed);
  SetTextJustify(0, 1);
  OutTextAt(450, MaxY() - 150, " Ausgangsmodell", c.Black);
  OutTextAt(450, MaxY() - 120, " optimiertes Modell", c.Black);
  SetTextJustify(0, 0);
  SetLineWidth(1);
}
