// The box search for an event in a series, the start values derived from it, and the check of
// an ingress shorter than the spacing of the points.
#include "event_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "exposure.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

long double Median(std::vector<long double> values) {
  if (values.empty()) return kNaN;
  const std::size_t mid = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
  const long double upper = values[mid];
  if (values.size() % 2 != 0) return upper;
  const long double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
  return (lower + upper) / 2;
}

// The points in time order, their times from the first point, and their weights.
struct Series {
  std::vector<long double> x, f, w;
  long double origin = 0;
  long double varianceScale = 1;  // variance of a point of weight 1
  long double spacing = 0;        // median spacing

  // Index of the first point with x >= value (Upper: > value).
  std::size_t Lower(long double value) const {
    return static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), value) - x.begin());
  }
  std::size_t Upper(long double value) const {
    return static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), value) - x.begin());
  }
};

struct Box {
  bool valid = false;
  long double score = 0, depth = 0, level = 0, slope = 0, se = 0;
  int inside = 0;
};

// Solves the symmetric positive definite system n z = g of size k (1..3) by Cholesky; false when
// n is not positive definite.
bool SolveSymmetric(long double n[3][3], const long double g[3], long double z[3], int k) {
  long double l[3][3] = {};
  for (int i = 0; i < k; ++i) {
    for (int j = 0; j <= i; ++j) {
      long double sum = n[i][j];
      for (int m = 0; m < j; ++m) sum -= l[i][m] * l[j][m];
      if (i == j) {
        if (!(sum > 0)) return false;
        l[i][i] = std::sqrt(sum);
      } else {
        l[i][j] = sum / l[j][j];
      }
    }
  }
  long double y[3];
  for (int i = 0; i < k; ++i) {
    long double sum = g[i];
    for (int m = 0; m < i; ++m) sum -= l[i][m] * y[m];
    y[i] = sum / l[i][i];
  }
  for (int i = k - 1; i >= 0; --i) {
    long double sum = y[i];
    for (int m = i + 1; m < k; ++m) sum -= l[m][i] * z[m];
    z[i] = sum / l[i][i];
  }
  return true;
}

// The box [c - w/2, c + w/2] (c counted from the first point) against a straight line fitted to
// the sides [c - 3w/2, c - w/2) and (c + w/2, c + 3w/2]. (A parabola would follow a curved trend,
// but its extrapolation into the box is so much noisier that it finds fewer events.) The sums are
// taken directly in u = (x - c) / w, so that they keep their precision for any offset of the times.
Box Evaluate(const Series& s, long double c, long double w, const EventSearchOptions& options) {
  Box box;
  const long double half = w / 2;
  const std::size_t a = s.Lower(c - half - w), b = s.Lower(c - half);
  const std::size_t d = s.Upper(c + half), e = s.Upper(c + half + w);
  const std::size_t inCount = d - b, leftCount = b - a, rightCount = e - d;
  if (static_cast<long long>(inCount) < options.minInside) return box;
  // Each side must hold a fifth of the box's points, so that a box next to a gap or an end of the
  // series is not judged by a few points extrapolated over a trend.
  const std::size_t needed = std::max<std::size_t>(2, inCount / 5);
  if (leftCount < needed || rightCount < needed) return box;
  // Points must reach both ends of the box (within an eighth of it or a spacing): a box that
  // reaches into a gap would be placed by the gap, not by the event.
  const long double reach = std::max(w / 8, s.spacing);
  if (s.x[b] - (c - half) > reach || (c + half) - s.x[d - 1] > reach) return box;
  const int terms = 2;
  // Inside: the weighted means of 1 and u (the line's mean over the box) and of the flux.
  long double inW = 0, inU = 0, inF = 0;
  for (std::size_t i = b; i < d; ++i) {
    const long double u = (s.x[i] - c) / w, wi = s.w[i];
    inW += wi;
    inU += wi * u;
    inF += wi * s.f[i];
  }
  if (!(inW > 0)) return box;
  long double n[3][3] = {}, r[3] = {};
  auto addSide = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const long double u = (s.x[i] - c) / w, wi = s.w[i];
      const long double phi[2] = {1, u};
      for (int j = 0; j < terms; ++j) {
        r[j] += wi * phi[j] * s.f[i];
        for (int k = 0; k <= j; ++k) n[j][k] += wi * phi[j] * phi[k];
      }
    }
  };
  addSide(a, b);
  addSide(d, e);
  for (int j = 0; j < terms; ++j)
    for (int k = j + 1; k < terms; ++k) n[j][k] = n[k][j];
  long double beta[3] = {}, z[3] = {};
  const long double g[3] = {1, inU / inW, 0};
  if (!SolveSymmetric(n, r, beta, terms) || !SolveSymmetric(n, g, z, terms)) return box;
  long double baseline = 0, baselineVariance = 0;
  for (int j = 0; j < terms; ++j) {
    baseline += g[j] * beta[j];
    baselineVariance += g[j] * z[j];
  }
  box.depth = baseline - inF / inW;
  box.level = beta[0];
  box.slope = terms >= 2 ? beta[1] / w : 0;
  box.se = std::sqrt((1 / inW + baselineVariance) * s.varianceScale);
  if (!(box.se > 0)) return box;
  box.score = (options.rise ? -box.depth : box.depth) / box.se;
  box.inside = static_cast<int>(inCount);
  box.valid = std::isfinite(box.score);
  return box;
}

}  // namespace

std::vector<std::size_t> TimeOrder(const std::vector<long double>& times) {
  std::vector<std::size_t> order(times.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  return order;
}

long double MedianSpacing(std::vector<long double> times) {
  times.erase(std::remove_if(times.begin(), times.end(), [](long double t) { return !std::isfinite(t); }),
              times.end());
  if (times.size() < 2) return kNaN;
  std::sort(times.begin(), times.end());
  // Times closer than a billionth of the span are the same time written twice (stacked nights,
  // repeated rows, rounding): their gaps would make the spacing, and every grid built on it, tiny.
  const long double span = times.back() - times.front();
  const long double same = span * 1e-9L;
  std::vector<long double> gaps;
  for (std::size_t i = 1; i < times.size(); ++i)
    if (times[i] - times[i - 1] > same) gaps.push_back(times[i] - times[i - 1]);
  if (gaps.empty()) return kNaN;
  return Median(gaps);
}

namespace {

// The finite points in time order with weights, the noise of a point and the median spacing.
// False with fewer than 2 minInside + 4 points or no spread in time.
bool PrepareSeries(const std::vector<long double>& times, const std::vector<long double>& fluxes,
                   const std::vector<long double>& errors, const EventSearchOptions& options, Series& s,
                   FoundEvent& result) {
  const bool weighted = !errors.empty();
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < times.size() && i < fluxes.size(); ++i) {
    if (!std::isfinite(times[i]) || !std::isfinite(fluxes[i])) continue;
    if (weighted && (i >= errors.size() || !(errors[i] > 0) || !std::isfinite(errors[i]))) continue;
    order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  const std::size_t n = order.size();
  if (static_cast<long long>(n) < 2LL * options.minInside + 4) return false;
  s.origin = times[order[0]];
  for (const std::size_t i : order) {
    s.x.push_back(times[i] - s.origin);
    s.f.push_back(fluxes[i]);
    s.w.push_back(weighted ? 1 / (errors[i] * errors[i]) : 1.0L);
  }
  std::vector<long double> differences;
  for (std::size_t i = 1; i < n; ++i) differences.push_back(std::fabs(s.f[i] - s.f[i - 1]));
  long double robust = Median(differences) * 1.482602218505602L / std::sqrt(2.0L);
  // Data without noise (a model curve) get a noise of 1e-15 of their typical flux: a dip in them is
  // significant, a flat series (depth 0 up to rounding) is not.
  std::vector<long double> magnitudes;
  for (const long double f : s.f) magnitudes.push_back(std::fabs(f));
  const long double typical = Median(magnitudes);
  const long double floor = (typical > 0 ? typical : 1) * 1e-15L;
  if (!(robust >= floor)) robust = floor;
  if (weighted) {
    std::vector<long double> e;
    for (const std::size_t i : order) e.push_back(errors[i]);
    result.noise = Median(e);
    s.varianceScale = 1;
  } else {
    result.noise = robust;
    s.varianceScale = robust * robust;
  }
  result.spacing = MedianSpacing(s.x);
  s.spacing = result.spacing;
  return result.spacing > 0 && s.x[n - 1] > 0;
}

}  // namespace

FoundEvent FindEvent(const std::vector<long double>& times, const std::vector<long double>& fluxes,
                     const std::vector<long double>& errors, const EventSearchOptions& options) {
  FoundEvent result;
  Series s;
  if (!PrepareSeries(times, fluxes, errors, options, s, result)) return result;
  const std::size_t n = s.x.size();
  const long double span = s.x[n - 1];
  const long double minWidth = std::max(1, options.minInside) * result.spacing;  // > 0: the loop ends
  const long double maxWidth = span / 3;
  Box best;
  long double bestCentre = 0, bestWidth = 0;
  auto consider = [&](long double c, long double w) {
    const Box box = Evaluate(s, c, w, options);
    if (box.valid && (!best.valid || box.score > best.score)) {
      best = box;
      bestCentre = c;
      bestWidth = w;
    }
  };
  for (long double w = minWidth; w <= maxWidth || w == minWidth; w *= 1.25L) {
    // At most 16 centres per point and width, however the times crowd.
    const long double step = std::max({w / 8, result.spacing / 2, span / (16 * static_cast<long double>(n))});
    const long long count = static_cast<long long>(span / step) + 1;
    for (long long k = 0; k <= count; ++k) consider(step * static_cast<long double>(k), w);
    if (!(maxWidth >= minWidth)) break;
  }
  if (!best.valid || !(best.score >= options.minSignificance)) return result;
  // Finer grid around the best box.
  const long double coarseCentre = bestCentre, coarseWidth = bestWidth;
  for (int j = -8; j <= 8; ++j) {
    long double w = coarseWidth;
    for (int i = 0; i < (j < 0 ? -j : j); ++i) w = j < 0 ? w / 1.03L : w * 1.03L;
    if (w < minWidth) continue;
    for (int i = -60; i <= 60; ++i) consider(coarseCentre + coarseWidth * static_cast<long double>(i) / 120, w);
  }
  result.found = true;
  result.centre = s.origin + bestCentre;
  result.width = bestWidth;
  result.level = best.level;
  result.slope = best.slope;
  result.depth = best.depth;
  result.significance = std::fabs(best.depth) / best.se;
  result.inside = best.inside;
  return result;
}

namespace {

// The start shape of a kind (see StartParameters).
struct StartShape {
  long double p = 0.2L, rp = 0.5L;
  bool darkFront = false;  // a transit: Fs = 0, Fp the level
};

StartShape ShapeOf(EventKind kind, long double depth, long double level) {
  StartShape shape;
  switch (kind) {
    case EventKind::kEclipse:
      break;
    case EventKind::kMutual:
      shape.p = 0.5L;
      shape.rp = 1;
      break;
    case EventKind::kOccultation:
      shape.p = 0.5L;
      shape.rp = 0.001L;
      break;
    case EventKind::kTransit: {
      long double k = level != 0 ? std::sqrt(std::fabs(depth / level)) : 0.1L;
      if (!(k >= 0.01L)) k = 0.01L;
      if (k > 0.5L) k = 0.5L;
      shape.rp = 1 / k;
      shape.p = 0.3L * shape.rp;
      shape.darkFront = true;
      break;
    }
  }
  return shape;
}

// The loss of a shape over time at v = 1, relative to its loss at t0, tabulated over the half
// extent 0 .. (first to fourth contact) / 2 and interpolated linearly; the half-depth width.
struct Template {
  static constexpr int kSteps = 400;
  long double halfExtent = 0, halfDepthWidth = 0;
  long double loss[kSteps + 1] = {};

  explicit Template(const StartShape& shape) {
    halfExtent = TimeFromMidEvent(1 + shape.rp, shape.p, 1);
    halfDepthWidth = 2 * TimeFromMidEvent(HalfOverlapDistance(shape.p, shape.rp), shape.p, 1);
    const long double central = OverlapArea(shape.p, shape.rp);
    for (int j = 0; j <= kSteps; ++j) {
      const long double t = halfExtent * j / kSteps;
      loss[j] = OverlapArea(std::sqrt(shape.p * shape.p + t * t), shape.rp) / central;
    }
  }
  // s in units of v = 1 from t0.
  long double At(long double s) const {
    s = std::fabs(s);
    if (!(s < halfExtent)) return 0;
    const long double position = s / halfExtent * kSteps;
    const int j = static_cast<int>(position);
    const long double f = position - j;
    return loss[j] + f * (loss[j + 1] - loss[j]);
  }
};

// The template at centre c (counted from the first point) with half-depth width w, its amplitude
// fitted together with a straight line to the points within twice its half extent.
Box FitTemplate(const Series& s, const Template& shape, long double c, long double w,
                const EventSearchOptions& options) {
  Box box;
  const long double scale = shape.halfDepthWidth / w;  // template units per time unit
  const long double extent = shape.halfExtent / scale;
  const long double window = 2 * extent;
  const std::size_t a = s.Lower(c - window), b = s.Lower(c - extent);
  const std::size_t d = s.Upper(c + extent), e = s.Upper(c + window);
  if (b - a < 2 || e - d < 2 || static_cast<long long>(d - b) < options.minInside) return box;
  long double n[3][3] = {}, r[3] = {};
  for (std::size_t i = a; i < e; ++i) {
    const long double u = (s.x[i] - c) / window, wi = s.w[i];
    const long double phi[3] = {1, u, -shape.At((s.x[i] - c) * scale)};
    for (int j = 0; j < 3; ++j) {
      r[j] += wi * phi[j] * s.f[i];
      for (int k = 0; k <= j; ++k) n[j][k] += wi * phi[j] * phi[k];
    }
  }
  for (int j = 0; j < 3; ++j)
    for (int k = j + 1; k < 3; ++k) n[j][k] = n[k][j];
  long double beta[3] = {}, z[3] = {};
  const long double unit[3] = {0, 0, 1};
  if (!SolveSymmetric(n, r, beta, 3) || !SolveSymmetric(n, unit, z, 3)) return box;
  box.depth = beta[2];
  box.level = beta[0];
  box.slope = beta[1] / window;
  box.se = std::sqrt(z[2] * s.varianceScale);
  if (!(box.se > 0)) return box;
  box.score = (options.rise ? -box.depth : box.depth) / box.se;
  box.inside = static_cast<int>(d - b);
  box.valid = std::isfinite(box.score);
  return box;
}

}  // namespace

FoundEvent RefineEvent(const std::vector<long double>& times, const std::vector<long double>& fluxes,
                       const std::vector<long double>& errors, const FoundEvent& event, EventKind kind,
                       const EventSearchOptions& options) {
  if (!event.found) return event;
  FoundEvent result;
  Series s;
  if (!PrepareSeries(times, fluxes, errors, options, s, result)) return event;
  const Template shape(ShapeOf(kind, event.depth, event.level));
  Box best;
  long double bestCentre = 0, bestWidth = 0;
  auto consider = [&](long double c, long double w) {
    const Box box = FitTemplate(s, shape, c, w, options);
    if (box.valid && (!best.valid || box.score > best.score)) {
      best = box;
      bestCentre = c;
      bestWidth = w;
    }
  };
  const long double c0 = event.centre - s.origin, w0 = event.width;
  // Half-depth widths from a quarter of the box to 1.65 boxes, a factor 1.1 apart: a box widened by
  // a curved trend is narrowed here, where the shape's baseline window shrinks with it.
  long double w = w0 * 1.65L;
  for (int j = 0; j < 20; ++j, w /= 1.1L)
    for (int i = -30; i <= 30; ++i) consider(c0 + w0 * i / 40, w);
  if (!best.valid) return event;
  const long double c1 = bestCentre, w1 = bestWidth;
  for (int j = -2; j <= 2; ++j)
    for (int i = -10; i <= 10; ++i) consider(c1 + w1 * i / 200, w1 * (1 + 0.025L * j));
  if (!(best.score >= options.minSignificance)) return event;
  result.found = true;
  result.centre = s.origin + bestCentre;
  result.width = bestWidth;
  result.level = best.level;
  result.slope = best.slope;
  result.depth = best.depth;
  result.significance = std::fabs(best.depth) / best.se;
  result.inside = best.inside;
  return result;
}

ParameterVector StartParameters(const FoundEvent& event, EventKind kind) {
  if (!event.found || !(event.width > 0)) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    return MakeParameterVector(nan, nan, nan, nan, nan, nan, nan, nan);
  }
  const StartShape shape = ShapeOf(kind, event.depth, event.level);
  const long double p = shape.p, rp = shape.rp;
  const long double lost = OverlapArea(p, rp) / (kPi * rp * rp);
  const long double unitWidth = 2 * TimeFromMidEvent(HalfOverlapDistance(p, rp), p, 1);
  const long double v = unitWidth / event.width;
  long double fs = 0, fp = 0;
  if (shape.darkFront) {
    fp = event.level;
  } else {
    fp = event.depth / lost;
    fs = event.level - fp;
  }
  return MakeParameterVector(event.centre, v, p, rp, fs, fp, event.slope, 0);
}

IngressCheck CheckIngress(const ParameterVector& parameters, const std::vector<long double>& times) {
  IngressCheck check;
  check.ingress = IngressDuration(parameters);
  check.spacing = MedianSpacing(times);
  const EventContacts c = ContactTimes(parameters[kT0], parameters[kV], parameters[kP], parameters[kRp]);
  if (c.touches) {
    const long double t2 = c.inner ? c.t2 : parameters[kT0];
    const long double t3 = c.inner ? c.t3 : parameters[kT0];
    for (const long double t : times) {
      if (t >= c.t1 && t <= t2) ++check.pointsInIngress;
      if (t >= t3 && t <= c.t4) ++check.pointsInEgress;
    }
  }
  check.shorterThanSpacing = check.ingress < check.spacing;
  return check;
}
