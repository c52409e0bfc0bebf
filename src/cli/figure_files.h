// The figures as files: the geometry of result_figure.h drawn by Qt's painter on an image (.png), an
// SVG generator (.svg) or a PDF writer (.pdf). The painter only draws what the geometry says.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "oc_figure_geometry.h"

#include "result_figure.h"

// Whether a figure name ends in .png, .svg or .pdf (any case).
bool FigureNameAccepted(const std::string& fileName);

// The file's bytes for the name's kind. The same figure gives the same bytes: the PDF's creation
// date, which the writer takes from the clock, is written as a fixed date.
std::string LightCurveFigureBytes(const LightCurveFigure& figure, const std::string& fileName);
std::string CornerFigureBytes(const CornerFigure& figure, const std::string& fileName);

// The O-C figure of an epoch series: the geometry's marks (primaries filled, secondaries open)
// with their bars, the zero line, the ticks at the given values with their labels.
std::string OcFigureFileBytes(const OcFigureGeometry& geometry, const std::string& fileName,
                              const std::vector<std::pair<long double, std::string>>& xTicks,
                              const std::vector<std::pair<long double, std::string>>& yTicks);

// Makes sure the painter has room to draw a picture of this size (Qt crashes when it runs out of
// memory while drawing); std::bad_alloc when it has not.
void EnsureMemoryForDrawing(int width, int height);

// Writes the bytes under the name (replacing the file whole); std::runtime_error naming the file.
void SaveFigure(const std::string& fileName, const std::string& bytes);
