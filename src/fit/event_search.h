// Automatic start values: where in a series of measurements the event is, how deep and how long,
// and from that a start parameter vector of the eclipse model for each kind of event.
//
// The event is located by a box search over centre and width: for each box the weighted mean flux
// inside is compared with a straight line fitted to the points on both sides, each side as wide
// as the box and holding at least a fifth as many points, so that a trend does not move the box.
// The score of a box is its depth divided by the depth's standard error (errors of the inside
// mean and of the baseline); the best box of a coarse grid (widths a factor 1.25 apart from
// minInside spacings to a third of the span, centres an eighth of the width or half a spacing apart)
// is refined on a finer one. Each box sums the points of three widths directly, so that the sums
// keep their precision for times of any offset: about 24 N operations per width and N log N for
// the binary searches.
#pragma once

#include <vector>

#include "eclipse_model.h"
#include "event_geometry.h"

struct EventSearchOptions {
  bool rise = false;   // look for a brightening instead of a dip
  int minInside = 3;   // fewest points a box must hold
  long double minSignificance = 3;  // a best box below this (depth over its standard error) is no event
};

struct FoundEvent {
  bool found = false;
  long double centre = 0;        // box centre, in the series' time unit
  long double width = 0;         // box width
  long double level = 0;         // the line fitted outside, at the centre: the flux without event
  long double slope = 0;         // its slope per time unit at the centre (0 from one side only)
  long double depth = 0;         // flux lost inside the box, level - mean inside (negative for a rise)
  long double significance = 0;  // |depth| over its standard error
  long double noise = 0;         // the scatter of one point: from the errors' median, or robust from
                                 // the point-to-point differences when no errors are given
  long double spacing = 0;       // median spacing of the times
  int inside = 0;                // points inside the box
};

// Searches times[i], fluxes[i] (errors[i] > 0 the flux errors, or an empty vector). The times need
// not be sorted or evenly spaced; non-finite points are skipped. found is false with fewer than
// 2 minInside + 4 points or when no box reaches minSignificance on the side looked for.
FoundEvent FindEvent(const std::vector<long double>& times, const std::vector<long double>& fluxes,
                     const std::vector<long double>& errors, const EventSearchOptions& options);

// The event of a box search refined with the kind's start shape (see StartParameters): its loss
// profile, scaled in time and depth, is fitted with a straight baseline to the points within twice
// its extent, over centres within 0.75 box widths and half-depth widths from a quarter of the box
// width to 1.65 of it, then on a finer grid; the best amplitude over its standard error wins. The result's width
// is the shape's half-depth width, its depth the shape's central loss. A matched shape estimates
// the centre much better than the box edges; an event that cannot be refined is returned as given.
FoundEvent RefineEvent(const std::vector<long double>& times, const std::vector<long double>& fluxes,
                       const std::vector<long double>& errors, const FoundEvent& event, EventKind kind,
                       const EventSearchOptions& options);

// A start parameter vector (t0, v, p, Rp, Fs, Fp, m, a) of the kind's model for a found event: the
// kind fixes the start shape (p, Rp), v makes the shape's half-depth width the box width, Fp makes
// its central loss the depth, Fs + Fp is the level outside, m the slope and a = 0:
//   eclipse:     p = 0.2, Rp = 0.5 (the body behind wholly hidden: a flat bottom);
//   mutual:      p = 0.5, Rp = 1 (a partial event of two bodies of one size);
//   transit:     the star behind with Rp = 1 / k, k = sqrt(depth / level) (0.01 .. 0.5), b = 0.3,
//                Fs = 0 (the dark planet in front) and Fp the level;
//   occultation: a point-like star behind, Rp = 0.001, p = 0.5: the box is the chord D..R; its
//                ingress is mostly shorter than the spacing (see CheckIngress).
// p is never 0 and Rp never 0, where the model's derivative in them vanishes. For a transit and a
// rise the depth's size is used. An event not found gives NaN everywhere.
ParameterVector StartParameters(const FoundEvent& event, EventKind kind);

// Whether the contacts' ingress of a parameter vector is shorter than the spacing of the times,
// so that few or no points lie inside ingress or egress and a fit without the exposure cannot
// move the contacts (its matrix becomes singular).
struct IngressCheck {
  long double ingress = 0;   // IngressDuration of the parameters (NaN without contact)
  long double spacing = 0;   // median spacing of the times (NaN with fewer than two)
  int pointsInIngress = 0;   // times in [t1, t2] (t2 = t0 for a grazing event)
  int pointsInEgress = 0;    // times in [t3, t4]
  bool shorterThanSpacing = false;  // ingress < spacing
};
IngressCheck CheckIngress(const ParameterVector& parameters, const std::vector<long double>& times);

// The median of the differences of the sorted times, leaving out those below a billionth of their
// span (the same time written twice); NaN with fewer than two distinct times.
long double MedianSpacing(std::vector<long double> times);

// The indices of the times in time order, equal times in their given order.
std::vector<std::size_t> TimeOrder(const std::vector<long double>& times);
