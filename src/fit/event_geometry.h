// The geometry of one event of the eclipse model, for every kind of event the model stands for:
// contact times and durations for any body radius Rp (the body behind smaller or larger than the
// unit disk in front, grazing or not), the transit quantities of a star behind a unit planet, and
// the disappearance and reappearance of a star behind an occulting unit disk.
//
// The model's centres are d(t) = sqrt(p² + (v (t - t0))²) apart (units: radii of the unit disk;
// times in the measurements' unit, v in unit-disk radii per time unit). The outer contacts 1 and 4
// are at d = 1 + Rp, the inner contacts 2 and 3 at d = |1 - Rp|: for Rp < 1 the body lies wholly
// behind the unit disk between them, for Rp > 1 the unit disk lies wholly in front of the body.
// Everything is long double from basic operations, square roots and the program's arctangent.
#pragma once

#include "eclipse_model.h"

// What an event stands for; it decides the conventions of the reported quantities.
enum class EventKind { kEclipse, kTransit, kOccultation, kMutual };

// Contact times, in the time unit of t0. NaN where a contact does not exist.
struct EventContacts {
  bool touches = false;  // the disks overlap at some time: |p| < 1 + Rp and v != 0
  bool inner = false;    // inner contacts exist: |p| < |1 - Rp| (false for a grazing event)
  long double t1 = 0, t2 = 0, t3 = 0, t4 = 0;
};

// Contacts of (t0, v, p, Rp); the signs of v, p and Rp do not matter (only |v|, p² and |Rp| enter).
// Rp = 1 has inner contacts only for p = 0, both at t0.
EventContacts ContactTimes(long double t0, long double v, long double p, long double rp);

// Durations of an event, in the time unit of the parameters.
struct EventDurations {
  long double tE = 0;    // t4 - t1 (first to last contact); NaN without contact
  long double tD = 0;    // t3 - t2 (the flat part); 0 for a grazing event, NaN without contact
  long double fwhm = 0;  // full width at half the central depth of the uniform model; NaN without contact
  long double midIngressWidth = 0;  // (tE + tD) / 2, the time between mid-ingress and mid-egress
};

// Durations of a parameter vector (t0, v, p, Rp of it). The half depth is that of the loss of the
// uniform disks, Fp (overlap area / (pi Rp²)), which is largest at t0 (d = |p|): fwhm is the time
// during which the overlap exceeds half its value at t0. It equals midIngressWidth only where the
// overlap grows linearly through the ingress; for a grazing event it is not tE / 2.
EventDurations Durations(const ParameterVector& parameters);

// The overlap area of a unit disk and a disk of radius r (>= 0) whose centres are d (>= 0) apart.
long double OverlapArea(long double d, long double r);

// The centre distance (between |p| and 1 + Rp) at which the overlap area is half its value at |p|.
// NaN when the disks do not overlap at |p|.
long double HalfOverlapDistance(long double p, long double rp);

// The same for a limb-darkened body behind (quadratic law u1, u2): the centre distance at which
// the light lost is half of that at |p|. NaN when the disks do not overlap at |p|.
long double HalfLossDistanceLimbDarkened(long double p, long double rp, long double u1, long double u2);

// The time from t0 at which the centres are d apart: sqrt(d² - p²) / |v|; NaN when d < |p| or v = 0.
long double TimeFromMidEvent(long double d, long double p, long double v);

// A transit: the star is the body behind (radius Rp > 1 in planet radii, limb-darkened with
// u1, u2, flux Fp), the planet is the dark unit disk in front (Fs = 0). In stellar radii the planet
// has radius k = 1/Rp and passes at b = |p| / Rp from the star's centre at v / Rp stellar radii per
// time unit.
struct TransitQuantities {
  long double depth = 0;   // loss at t0 relative to the flux outside: Fp lost(t0) / (Fs + Fp)
  long double k = 0;       // radius ratio Rplanet / Rstar = 1 / Rp
  long double b = 0;       // impact parameter in stellar radii, |p| / Rp
  long double t14 = 0;     // first to last contact (tE); NaN when the planet never touches the star
  long double t23 = 0;     // second to third contact (tD); 0 for a grazing transit
  // With a period P (same time unit, > 0): a circular orbit whose sky speed at conjunction is the
  // model's speed, 2 pi a / P = v / Rp, and whose sky distance at conjunction is b = (a/R*) cos i.
  long double aOverR = 0;        // a / R* = v P / (2 pi Rp); NaN without a period
  long double inclination = 0;   // i in degrees, arccos(b / (a/R*)); NaN without a period or b > a/R*
};

// Transit quantities of a parameter vector with the star's limb darkening u1, u2 (0, 0: uniform).
// period <= 0 or NaN: no period, aOverR and inclination NaN.
TransitQuantities TransitFromModel(const ParameterVector& parameters, long double u1, long double u2,
                                   long double period);

// arccos(x) in radians for -1 <= x <= 1 from the arctangent and a square root; NaN outside.
long double ArcCosine(long double x);

// An occultation: the star is the body behind (radius Rp, 0 for a point-like star), the occulting
// object the unit disk in front. The star disappears when its centre crosses the occulter's limb
// (d = 1) and reappears when it crosses it again; a finite star fades between the contacts 1 and 2
// (d = 1 + Rp and |1 - Rp|) and brightens between 3 and 4.
struct OccultationTimes {
  bool defined = false;          // the star's centre passes behind the occulter: |p| < 1, v != 0
  long double disappearance = 0;  // D = t0 - sqrt(1 - p²) / |v|
  long double reappearance = 0;   // R = t0 + sqrt(1 - p²) / |v|
  long double chordDuration = 0;  // R - D
  EventContacts contacts;         // the fade of a finite star
};
OccultationTimes OccultationFromModel(const ParameterVector& parameters);

// The chord length in km: a duration in the time unit times the seconds per time unit times the
// shadow speed in km/s.
long double ChordLengthKm(long double chordDuration, long double secondsPerTimeUnit,
                          long double shadowSpeedKmPerS);
