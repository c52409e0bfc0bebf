// The figures of an evaluation as geometry: where everything goes in pixels, computed from the data
// set and the campaign, free of any painter. The light-curve figure has a top panel with the
// measurements, their error bars cut at the frame, the optimised model sampled finely across the
// whole range, optionally the start model, and the contact times; a bottom panel with the residuals
// (measurement − model at its time), a zero line and their rms. The corner figure has a histogram of
// t0, the durations and every free parameter over the campaign's fits, with median and 16th/84th
// percentile marked (the JSON's numbers), and the pairwise scatter of the free geometric parameters.
// A painter only draws what these structures say; the tests read the same coordinates.
//
// Axis steps are those of the readable axes (ChooseAxisTicks): composing a figure sets the axes'
// screen and world windows for a moment and restores them afterwards, and needs the graphics kernel
// started (its text metrics decide which labels stand apart).
#pragma once

#include <string>
#include <vector>

#include "fit_campaign.h"
#include "inputs_and_data.h"

// A rectangle in pixels, y downwards.
struct FigureFrame {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(double x, double y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};

// World (x right, y up) onto a frame.
struct FigureScale {
  FigureFrame frame;
  long double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
  double X(long double x) const;
  double Y(long double y) const;
};

struct FigureTick {
  double position = 0;  // pixel along its axis
  std::string label;
};

// One measurement as drawn: its centre and its error bar, the bar's ends cut at the frame.
struct FigureMark {
  int point = 0;  // 1-based index in the data set
  double x = 0, y = 0;
  double barTop = 0, barBottom = 0;
  bool cutTop = false, cutBottom = false;
};

struct FigurePanel {
  FigureScale scale;
  std::vector<FigureMark> marks;
  std::vector<FigureTick> xTicks, yTicks;
  std::string xTitle, yTitle;
};

struct LightCurveFigure {
  int width = 0, height = 0;
  std::string title, subtitle;
  FigurePanel top, bottom;
  // Polylines in pixels inside the top frame (a start model leaving the range is cut at the frame:
  // consecutive samples of a piece lie inside).
  std::vector<std::vector<std::pair<double, double>>> modelCurve, startCurve;
  std::vector<double> contactX;  // contacts of the optimised model inside the time range
  std::vector<std::string> contactLabels;
  std::vector<long double> residuals;  // 1-based like the points; [0] unused
  long double rms = 0;
  double zeroY = 0;  // the zero line of the bottom panel
  std::string rmsText;
  std::string legend;
};

struct LightCurveFigureInputs {
  std::string fileName;
  ModelOptions model;          // as the fit used it (times in hours)
  ParameterVector optimised;   // the campaign's parameter means
  bool withStart = false;
  ParameterVector start;
  long double t0Spread = 0;  // hours
  int width = 1200, height = 900;
  int curveSamples = 2000;  // samples of the model curves across the time range
  // An event kind's texts in place of the title and subtitle ("": the light curve's own), and its
  // contacts from the event geometry (any Rp) in place of the eclipse formulas.
  std::string title, subtitle;
  bool contactsFromGeometry = false;
  // The time axis's ticks in the file's own unit (seconds, minutes, or days since the day start)
  // with this title, in place of hours.
  bool axisInFileUnit = false;
  std::string axisTitle;
};

// The light-curve figure of the data set's points.
LightCurveFigure ComposeLightCurveFigure(const DataSet& data, const LightCurveFigureInputs& in);


// One histogram of the corner figure with its marks.
struct CornerHistogram {
  std::string name;
  FigureScale scale;  // x: the values, y: counts
  std::vector<double> barLeft, barRight, barTop;  // pixels, one per bin
  long double median = 0, p16 = 0, p84 = 0;  // the JSON's numbers
  bool marked = false;  // median and percentiles defined; otherwise no marks and no X positions
  double medianX = 0, p16X = 0, p84X = 0;
  std::vector<FigureTick> xTicks;
  std::string caption;
};

struct CornerScatter {
  int column = 0, row = 0;  // indices into the geometric quantities
  FigureScale scale;
  std::vector<std::pair<double, double>> points;
};

struct CornerFigure {
  int width = 0, height = 0;
  std::string title;
  std::vector<CornerHistogram> histograms;
  std::vector<CornerScatter> scatters;
  int fitCount = 0;
};

// The corner figure over the fits the statistics ran over (results.statisticsFitCount). Values in
// hours as in the JSON's "parameters" and "durations"; with `fileUnits` in the file's own units
// instead: t0's histogram over the span since the day start and its caption the time in the
// file's time system, tE, tD and FWHM in its span unit, each caption (the parameters' too) with
// the digits two significant digits of half the 16 ... 84 % range need.
CornerFigure ComposeCornerFigure(const EvaluationInputs& inputs, const CampaignResults& results,
                                 const std::string& fileName, int width = 1200, int height = 1200,
                                 const MeasurementSource* fileUnits = nullptr);
