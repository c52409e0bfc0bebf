// The numbers of an O-C figure, for a renderer to draw: O-C in seconds against the cycle (the
// epoch, plus the phase for a secondary), each mark with its error bar, primaries and secondaries
// apart, and axis ranges that hold every mark with its bar and the zero line (the refitted
// ephemeris) with a margin on each side. No drawing here.
#pragma once

#include <cstddef>
#include <vector>

#include "epoch_windows.h"

struct OcFigurePoint {
  long long epoch = 0;
  EpochKind kind = EpochKind::kPrimary;
  long double ocSeconds = 0;
  long double errorSeconds = 0;  // the bar's half-length; not finite or <= 0: no bar
};

struct OcMark {
  long double cycle = 0;
  long double ocSeconds = 0;
  long double low = 0, high = 0;  // the bar's ends; both ocSeconds when there is no bar
};

struct OcFigureGeometry {
  long double xMin = 0, xMax = 0;  // cycles
  long double yMin = 0, yMax = 0;  // seconds; always holds 0
  std::vector<OcMark> primaries, secondaries;  // in the order given
  std::size_t leftOut = 0;  // points whose O-C is not finite: not drawn, counted
};

// margin: the fraction of the data's span added on each side of each axis. An axis whose data
// span nothing (one cycle; no O-C and bar but 0) gets +-1 cycle or +-1 s about it; no points at
// all give cycles 0..1 and -1..1 s.
OcFigureGeometry LayOutOcFigure(const std::vector<OcFigurePoint>& points, long double secondaryPhase,
                                long double margin = 0.05L);
