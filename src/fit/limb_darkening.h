// Quadratic limb darkening of the occulted body: I(mu) = 1 - u1 (1 - mu) - u2 (1 - mu)^2, where mu
// is the cosine of the angle between the line of sight and the body's surface normal. The light lost
// behind the front disk is the integral of I over the covered part of the body, in closed form for
// every geometry (complete elliptic integrals by Bulirsch's algorithm, which needs square roots only),
// so that it is the same on every processor.
#pragma once

#include "eclipse_model.h"

// The fraction of the body's light (0..1) hidden by a disk of radius r whose centre lies at the
// distance b from the body's centre, both in radii of the body.
long double LimbDarkenedLostFraction(long double b, long double r, long double u1, long double u2);

// The lost fraction of a body of radius rp >= 0 (in radii of the front disk) whose centre lies at
// the squared distance q from the front disk's: LimbDarkenedLostFraction(sqrt(q) / rp, 1 / rp), and
// for rp = 0 1 or 0 as the uniform model's point; 0 without the square root where the disks are
// certainly apart, 1 where the body is certainly hidden.
long double LimbDarkenedLostAtSquaredDistance(long double q, long double rp, long double u1,
                                              long double u2);

// The model flux of the parameters at one time with a limb-darkened occulted body of flux Fp when
// fully visible: Fs + Fp (1 - lost fraction) + trend.
long double LimbDarkenedModelFlux(const ParameterVector& parameters, long double time,
                                  long double u1, long double u2);

// Bulirsch's general complete elliptic integral
// cel(kc, p, a, b) = integral over 0..pi/2 of (a cos^2 + b sin^2) / ((cos^2 + p sin^2) sqrt(cos^2 + kc^2 sin^2)),
// for p > 0. A modulus kc of 0 is taken as the smallest one the iteration converges from quickly.
long double CompleteEllipticIntegral(long double kc, long double p, long double a, long double b);
