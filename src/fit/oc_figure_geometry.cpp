// O-C figure geometry.
#include "oc_figure_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// [lo, hi] widened by margin times its span on each side, or +-1 about it when it spans nothing.
void Widen(long double lo, long double hi, long double margin, long double& from, long double& to) {
  const long double span = hi - lo;
  if (!(span > 0)) {
    from = lo - 1;
    to = hi + 1;
    return;
  }
  from = lo - margin * span;
  to = hi + margin * span;
}

}  // namespace

OcFigureGeometry LayOutOcFigure(const std::vector<OcFigurePoint>& points, long double secondaryPhase,
                                long double margin) {
  OcFigureGeometry g;
  bool any = false;
  long double xLo = 0, xHi = 0, yLo = 0, yHi = 0;  // the y range starts at the zero line
  for (const OcFigurePoint& p : points) {
    if (!std::isfinite(p.ocSeconds)) {
      ++g.leftOut;
      continue;
    }
    OcMark m;
    m.cycle = static_cast<long double>(p.epoch) + (p.kind == EpochKind::kSecondary ? secondaryPhase : 0);
    m.ocSeconds = m.low = m.high = p.ocSeconds;
    if (std::isfinite(p.errorSeconds) && p.errorSeconds > 0) {
      m.low = p.ocSeconds - p.errorSeconds;
      m.high = p.ocSeconds + p.errorSeconds;
    }
    xLo = any ? std::min(xLo, m.cycle) : m.cycle;
    xHi = any ? std::max(xHi, m.cycle) : m.cycle;
    yLo = std::min(yLo, m.low);
    yHi = std::max(yHi, m.high);
    any = true;
    (p.kind == EpochKind::kSecondary ? g.secondaries : g.primaries).push_back(m);
  }
  if (!any) {
    g.xMin = 0, g.xMax = 1, g.yMin = -1, g.yMax = 1;
    return g;
  }
  Widen(xLo, xHi, margin, g.xMin, g.xMax);
  Widen(yLo, yHi, margin, g.yMin, g.yMax);
  return g;
}
