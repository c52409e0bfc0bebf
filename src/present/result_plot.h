// The result plot: the measured fluxes with their error bars, the model of the start values and the
// model of the parameter means against time, with a time axis, a flux axis and a legend below the
// plot, drawn over whatever the screen shows.
#pragma once

#include "eclipse_model.h"
#include "inputs_and_data.h"

// Draws the plot for the data set's N points. The time axis is titled after the file's time
// system ("UT in h", or "h seit JD 2457926.5" and the like). The plot range comes from the times and the first
// fit's model values, the points and bars from the measured fluxes and flux errors; both
// curves are polylines through the model values at the measurement times. Leaves the world and
// screen windows set, the pen at the end of the optimised curve, the justification at (0, 0) and
// the line width at 1. Without points only the axes of the start range (24 h down to 0 h, flux
// 1000 down to -100) and the legend are drawn. Both axes choose a readable step when the quarter
// hours and hundredths do not give one (AxisStep::kReadable). A time or flux range that is not
// finite (an overflow) draws nothing but one line at the text cursor saying which range it is.
void PlotResults(const DataSet& data, const ParameterVector& startParameters,
                 const ParameterVector& parameterMeans, const ModelOptions& model = {});
