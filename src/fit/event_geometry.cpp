// Contacts, durations, transit and occultation quantities of the eclipse model's geometry.
#include "event_geometry.h"

#include <cmath>
#include <limits>

#include "arctangent.h"
#include "limb_darkening.h"

namespace {

// Turns the straight pass of one disk behind another into contact times, durations and light-loss
// widths. Most results take the same route: find the centre distance at which something happens,
// then let TimeFromMidEvent convert it into an offset on either side of mid-event. ContactTimes
// feeds the duration, transit and occultation functions, while half-depth distances are solved for
// numerically. Times and distances that do not exist come out as NaN.
constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// sqrt((a - b)(a + b)) for a >= b >= 0: accurate also where a and b are close.
long double RootOfDifference(long double a, long double b) {
  const long double product = (a - b) * (a + b);
  return product > 0 ? std::sqrt(product) : 0.0L;
}

// Finds d in [lo, hi] with f(d) = target for a function f that does not increase, by bisection
// until the bracket cannot shrink any more.
template <class F>
long double BisectDecreasing(F f, long double target, long double lo, long double hi) {
  for (int i = 0; i < 200; ++i) {
    const long double mid = lo + (hi - lo) / 2;
    // The midpoint equals an end once lo and hi are neighbouring numbers.
    if (!(mid > lo && mid < hi)) break;
    // A tie moves hi, so on a stretch where f equals the target the search closes in on its
    // smallest d.
    if (f(mid) > target)
      lo = mid;
    else
      hi = mid;
  }
  return lo + (hi - lo) / 2;
}

}  // namespace

long double ArcCosine(long double x) {
  if (!(x >= -1 && x <= 1)) return kNaN;
  // Keeps the division by x below away from zero.
  if (x == 0) return kPi / 2;
  // The factored form keeps its digits for x near 1 or -1, where 1 - x * x would lose them.
  const long double s = std::sqrt((1 - x) * (1 + x));
  if (x > 0) return Arctangent(s / x);
  // For x = -0.5, s / -x is about 1.732, whose arctangent is pi/3, giving 2 pi/3.
  return kPi - Arctangent(s / -x);
}

long double TimeFromMidEvent(long double d, long double p, long double v) {
  const long double ap = std::fabs(p);
  const long double av = std::fabs(v);
  // Written as negations so that a NaN argument is refused too. With d = 1, p = 0.6 and v = 2 the
  // result is 0.8 / 2 = 0.4.
  if (!(d >= ap) || !(av > 0)) return kNaN;
  return RootOfDifference(d, ap) / av;
}

EventContacts ContactTimes(long double t0, long double v, long double p, long double rp) {
  EventContacts c;
  const long double ap = std::fabs(p);
  const long double ar = std::fabs(rp);
  c.t1 = c.t2 = c.t3 = c.t4 = kNaN;
  c.touches = ap < 1 + ar && std::fabs(v) > 0 && std::isfinite(t0) && std::isfinite(v);
  if (!c.touches) return c;
  const long double outer = TimeFromMidEvent(1 + ar, p, v);
  c.t1 = t0 - outer;
  c.t4 = t0 + outer;
  const long double innerDistance = std::fabs(1 - ar);
  // The strict test alone would miss p = 0 with Rp = 1, where it asks 0 < 0. For Rp = 0.25, p =
  // 0.6 and v = 1 the inner distance is 0.75 and the inner contacts lie 0.45 either side of t0.
  c.inner = ap < innerDistance || (ap == 0 && innerDistance == 0);
  if (c.inner) {
    const long double inner = TimeFromMidEvent(innerDistance, p, v);
    c.t2 = t0 - inner;
    c.t3 = t0 + inner;
  }
  return c;
}

long double OverlapArea(long double d, long double r) {
  r = std::fabs(r);
  d = std::fabs(d);
  if (d >= 1 + r) return 0;
  // One disk lies wholly inside the other. This exit and the one above also catch d = 0 and r = 0,
  // so the divisions below never meet a zero.
  if (d <= std::fabs(1 - r)) {
    const long double small = r < 1 ? r : 1;
    return kPi * small * small;
  }
  // The common chord lies at c from the unit disk's centre and at d - c from the other one, both
  // signed; its half length is h. Area = acos(c) + r² acos((d - c) / r) - d h.
  const long double c = (d * d + 1 - r * r) / (2 * d);
  // Rounding can push the cosines just past 1 or -1, where ArcCosine would return NaN.
  const long double cc = c < -1 ? -1 : (c > 1 ? 1 : c);
  const long double h = std::sqrt((1 - cc) * (1 + cc));
  long double cr = (d - c) / r;
  cr = cr < -1 ? -1 : (cr > 1 ? 1 : cr);
  return ArcCosine(cc) + r * r * ArcCosine(cr) - d * h;
}

long double HalfOverlapDistance(long double p, long double rp) {
  const long double ap = std::fabs(p);
  const long double ar = std::fabs(rp);
  if (!(ap < 1 + ar)) return kNaN;
  if (ar == 0) return ap <= 1 ? 1.0L : kNaN;  // a point: hidden up to d = 1, then seen
  const long double half = OverlapArea(ap, ar) / 2;
  if (!(half > 0)) return kNaN;
  // Newton's method on the area, whose derivative in d is minus the chord length 2h, kept inside a
  // bracket that bisection shrinks whenever a step would leave it.
  long double lo = ap > std::fabs(1 - ar) ? ap : std::fabs(1 - ar);
  long double hi = 1 + ar;
  long double d = lo + (hi - lo) / 2;
  for (int i = 0; i < 100; ++i) {
    const long double f = OverlapArea(d, ar) - half;
    if (f == 0) return d;
    // More than half still overlaps, so the answer is further out.
    if (f > 0)
      lo = d;
    else
      hi = d;
    const long double c = (d * d + 1 - ar * ar) / (2 * d);
    const long double h2 = (1 - c) * (1 + c);
    // The slope is -2h, hence the plus sign. For Rp = 1 and p = 0 the first d is 1, f is about
    // -0.342 and h about 0.866, so next is about 0.802.
    long double next = h2 > 0 ? d + f / (2 * std::sqrt(h2)) : lo + (hi - lo) / 2;
    if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2;
    // Stops when the step changes nothing or no number is left between lo and hi.
    if (next == d || !(next > lo && next < hi)) break;
    d = next;
  }
  return d;
}

long double HalfLossDistanceLimbDarkened(long double p, long double rp, long double u1, long double u2) {
  const long double ap = std::fabs(p);
  const long double ar = std::fabs(rp);
  if (!(ap < 1 + ar)) return kNaN;
  if (ar == 0) return ap <= 1 ? 1.0L : kNaN;
  // Lengths are divided by Rp, so the body behind has radius 1 and the disk in front 1 / Rp; Rp =
  // 0 must have returned already.
  auto lost = [&](long double d) { return LimbDarkenedLostFraction(d / ar, 1 / ar, u1, u2); };
  const long double half = lost(ap) / 2;
  if (!(half > 0)) return kNaN;
  // Bisection needs no derivative of the loss, only that it does not grow with distance.
  return BisectDecreasing(lost, half, ap, 1 + ar);
}

EventDurations Durations(const ParameterVector& parameters) {
  const long double v = parameters[kV], p = parameters[kP], rp = parameters[kRp];
  // Only differences of contacts are used, so t0 = 0 serves and spares them the rounding of a
  // large t0.
  const EventContacts c = ContactTimes(0, v, p, rp);
  EventDurations out;
  out.tE = out.tD = out.fwhm = out.midIngressWidth = kNaN;
  if (!c.touches) return out;
  out.tE = c.t4 - c.t1;
  out.tD = c.inner ? c.t3 - c.t2 : 0;
  out.midIngressWidth = (out.tE + out.tD) / 2;
  const long double half = HalfOverlapDistance(p, rp);
  // A NaN distance passes through as NaN.
  out.fwhm = 2 * TimeFromMidEvent(half, p, v);
  return out;
}

TransitQuantities TransitFromModel(const ParameterVector& parameters, long double u1, long double u2,
                                   long double period) {
  TransitQuantities q;
  const long double v = std::fabs(parameters[kV]);
  const long double p = std::fabs(parameters[kP]);
  const long double rp = std::fabs(parameters[kRp]);
  const long double fs = parameters[kFs], fp = parameters[kFp];
  q.k = 1 / rp;
  q.b = p / rp;
  const EventContacts c = ContactTimes(0, v, p, rp);
  q.t14 = c.touches ? c.t4 - c.t1 : kNaN;
  q.t23 = c.inner ? c.t3 - c.t2 : (c.touches ? 0 : kNaN);
  long double lost = 0;
  // A point is either hidden or seen, with p = 1 counted as hidden; the general call would divide
  // by zero.
  if (rp == 0)
    lost = p <= 1 ? 1 : 0;
  else
    lost = LimbDarkenedLostFraction(p / rp, 1 / rp, u1, u2);
  // With Fs = 1, Fp = 3 and half the light lost, the depth is 1.5 / 4 = 0.375.
  q.depth = fp * lost / (fs + fp);
  q.aOverR = q.inclination = kNaN;
  if (period > 0 && std::isfinite(period)) {
    q.aOverR = v * period / (2 * kPi * rp);
    // A ratio above 1 has no arccosine and gives NaN.
    q.inclination = ArcCosine(q.b / q.aOverR) * (180 / kPi);
  }
  return q;
}

OccultationTimes OccultationFromModel(const ParameterVector& parameters) {
  OccultationTimes o;
  const long double t0 = parameters[kT0], v = parameters[kV], p = parameters[kP];
  // Filled before the exit below, because a finite star can fade without its centre being hidden:
  // p = 1.1 with Rp = 0.3 still has contacts 1 and 4.
  o.contacts = ContactTimes(t0, v, p, parameters[kRp]);
  o.disappearance = o.reappearance = o.chordDuration = kNaN;
  o.defined = std::fabs(p) < 1 && std::fabs(v) > 0 && std::isfinite(t0);
  if (!o.defined) return o;
  const long double half = TimeFromMidEvent(1, p, v);
  o.disappearance = t0 - half;
  o.reappearance = t0 + half;
  o.chordDuration = 2 * half;
  return o;
}

long double ChordLengthKm(long double chordDuration, long double secondsPerTimeUnit,
                          long double shadowSpeedKmPerS) {
  // A duration of 0.001 days at 86400 s per day and 10 km/s gives 864 km.
  return chordDuration * secondsPerTimeUnit * shadowSpeedKmPerS;
}
