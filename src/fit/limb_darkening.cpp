// Light lost behind the front disk by a limb-darkened occulted body.
//
// In radii of the body, the body is the unit disk at the origin and the front disk has radius r and
// centre (b, 0). With I = a0 + a1 mu + a2 mu^2 (mu^2 = 1 - rho^2), the light behind the front disk is
// the sum of the three integrals of 1, mu and mu^2 over the overlap. Each one is, by Green's theorem,
// the integral of F(rho) (x dy - y dx) along the overlap's border, with F(rho) rho^2 the integral of
// the profile times rho from 0 to rho: 1/2, (1 - (1 - rho^2)^(3/2)) / (3 rho^2) and 1/2 - rho^2/4.
// Along the body's rim F is constant; along the front disk's rim, x = b + r cos(theta), the integrals
// of 1 and mu^2 are elementary, and that of mu reduces, with w = 1 - rho^2 and
// (r^2 + b r cos(theta)) / rho^2 = 1/2 + (r^2 - b^2) / (2 rho^2), to
//   (the swept polar angle) / 3 - I32 / 6 - (r^2 - b^2) / 6 (P12 - I12),
// I32 and I12 the integrals of w^(3/2) and w^(1/2) over theta, P12 that of w^(1/2) / (1 - w):
// complete elliptic integrals of modulus k^2 = (1 - (b - r)^2) / (4 b r) (its inverse while the
// front disk lies wholly on the body), written as Bulirsch's cel.
#include "limb_darkening.h"

#include <cmath>

#include "arctangent.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kHalfPi = kPi / 2;
// Relative distance of the arithmetic-geometric mean's pair at which cel stops: its error is then
// of the order of the square, far below the last bit.
constexpr long double kCelTolerance = 1e-12L;
constexpr long double kSmallestModulus = 1e-200L;

// The angle of the point (x, y) with y >= 0, 0..pi.
long double UpperAngle(long double y, long double x) {
  if (x > 0) return Arctangent(y / x);
  if (x < 0) return kPi - Arctangent(y / -x);
  return kHalfPi;
}

long double NonNegativeSqrt(long double radicand) { return radicand > 0 ? std::sqrt(radicand) : 0.0L; }

// Integral over 0..pi/2 of cos^4 / sqrt(1 - k^2 sin^2) by its binomial series, for small k^2, where
// the recurrence from K and the integral of cos^2 would lose digits.
long double CosineFourSeries(long double k2) {
  long double term = 3 * kPi / 16;
  long double sum = term;
  for (int n = 0; n < 200; ++n) {
    term = term * k2 * (2 * n + 1) / (2 * n + 2) * (2 * n + 1) / (2 * n + 6);
    sum += term;
    if (term <= sum * 1e-22L) break;
  }
  return sum;
}

}  // namespace

long double CompleteEllipticIntegral(long double kc, long double p, long double a, long double b) {
  long double qc = std::fabs(kc);
  if (!(qc >= kSmallestModulus)) qc = kSmallestModulus;
  long double e = qc;
  long double em = 1;
  p = std::sqrt(p);
  b /= p;
  for (int iteration = 0; iteration < 100; ++iteration) {
    const long double f = a;
    a += b / p;
    long double g = e / p;
    b += f * g;
    b += b;
    p = g + p;
    g = em;
    em += qc;
    if (std::fabs(g - qc) <= g * kCelTolerance) break;
    qc = std::sqrt(e);
    qc += qc;
    e = qc * em;
  }
  return kHalfPi * (b + a * em) / (em * (em + p));
}

long double LimbDarkenedLostFraction(long double b, long double r, long double u1, long double u2) {
  const long double a0 = 1 - u1 - u2, a1 = u1 + 2 * u2, a2 = -u2;
  const long double total = kPi * (a0 + 2 * a1 / 3 + a2 / 2);
  if (b >= 1 + r) return 0;
  if (b <= r - 1) return 1;
  const long double q = (1 - b + r) * (1 + b - r);  // 1 - (b - r)^2
  const long double m = 4 * b * r;
  const long double d2 = (b - r) * (b - r);
  const long double rb = r * r - b * b;
  // The polar angle swept along the front disk's rim, over 3, and the pole term of P12 with it: their
  // sum is continuous where the rim passes through the body's centre (b = r), where the pole term's
  // principal value leaves pi/3.
  long double angleTerm;
  long double l0, l1, l2;
  if (b <= 1 - r) {
    // The front disk lies wholly on the body.
    l0 = kPi * r * r;
    l2 = kPi * r * r * (1 - b * b - r * r / 2);
    const long double kc2 = (1 - b - r) * (1 + b + r) / q;
    const long double kc = NonNegativeSqrt(kc2);
    const long double k2 = 1 - kc2;
    const long double bigK = CompleteEllipticIntegral(kc, 1, 1, 1);
    const long double bigE = CompleteEllipticIntegral(kc, 1, 1, kc2);
    const long double rootQ = std::sqrt(q);
    const long double i12 = 4 * rootQ * bigE;
    const long double i32 = 4 * q * rootQ * (2 * (2 - k2) * bigE - kc2 * bigK) / 3;
    if (b == r) {
      angleTerm = kPi / 3;
    } else {
      const long double p12 =
          4 * rootQ * CompleteEllipticIntegral(kc, (b + r) * (b + r) / d2, 1, kc2) / d2;
      angleTerm = (b < r ? 2 * kPi / 3 : 0) - rb / 6 * p12;
    }
    l1 = angleTerm - i32 / 6 + rb / 6 * i12;
  } else {
    // The rims cross: the common chord at x = c, half of it h.
    const long double c = (1 + b * b - r * r) / (2 * b);
    const long double h = NonNegativeSqrt(((1 + r) * (1 + r) - b * b) * (b * b - (1 - r) * (1 - r))) / (2 * b);
    const long double alpha = UpperAngle(h, c);  // half the body's rim behind the front disk
    const long double sinPsi = h / r;             // half the front disk's rim on the body: psi
    const long double cosPsi = (b - c) / r;
    const long double psi = UpperAngle(sinPsi, cosPsi);
    l0 = alpha + r * r * psi - b * r * sinPsi;
    const long double half = 0.5L - (b * b + r * r) / 4;
    l2 = alpha / 2 + 2 * half * r * r * psi - 2 * sinPsi * (half * b * r - b * r * r * r / 2) -
         (b * b * r * r / 2) * (psi + sinPsi * cosPsi);
    const long double k2 = q / m;
    const long double kc2 = (b + r - 1) * (b + r + 1) / m;
    const long double kc = NonNegativeSqrt(kc2);
    const long double k = std::sqrt(k2);
    const long double cos2 = CompleteEllipticIntegral(kc, 1, 1, 0);
    const long double cos4 = k2 < 0.1L ? CosineFourSeries(k2)
                                       : (kc2 * CompleteEllipticIntegral(kc, 1, 1, 1) - (2 - 4 * k2) * cos2) / (3 * k2);
    const long double rootQ = std::sqrt(q);
    const long double i12 = 4 * k * rootQ * cos2;
    const long double i32 = 4 * k * q * rootQ * cos4;
    if (b == r) {
      angleTerm = kPi / 3;
    } else {
      const long double p12 = 4 * k * rootQ * CompleteEllipticIntegral(kc, 1 / d2, 1, 0) / d2;
      angleTerm = (b < r ? 2 * kPi / 3 : 0) - rb / 6 * p12;
    }
    l1 = angleTerm - i32 / 6 + rb / 6 * i12;
  }
  return (a0 * l0 + a1 * l1 + a2 * l2) / total;
}

long double LimbDarkenedLostAtSquaredDistance(long double q, long double rp, long double u1,
                                              long double u2) {
  if (rp == 0) return std::sqrt(q) <= 1 ? 1 : 0;  // a point: wholly hidden or wholly seen
  // Certainly apart: sqrt(q) / rp >= 1 + 1 / rp with a margin far wider than the rounding of the
  // square root, the two quotients and the sum, so that LimbDarkenedLostFraction returns 0 at once.
  if (rp > 1e-1000L && rp < 1e1000L && q >= (1 + rp) * (1 + rp) * (1 + 1e-14L)) return 0;
  // Certainly wholly hidden: sqrt(q) / rp <= 1 / rp - 1 with the same margin; for rp <= 1/2 the
  // rounding of 1 / rp - 1 is within a few units in its last place as well.
  if (rp > 1e-1000L && rp <= 0.5L && q <= (1 - rp) * (1 - rp) * (1 - 1e-14L)) return 1;
  return LimbDarkenedLostFraction(std::sqrt(q) / rp, 1 / rp, u1, u2);
}

long double LimbDarkenedModelFlux(const ParameterVector& parameters, long double time,
                                  long double u1, long double u2) {
  const long double dt = time - parameters[kT0];
  const long double s = dt * parameters[kV];
  const long double q = parameters[kP] * parameters[kP] + s * s;
  const long double trend = dt * dt * parameters[kA] + dt * parameters[kM];
  const long double lost = LimbDarkenedLostAtSquaredDistance(q, std::fabs(parameters[kRp]), u1, u2);
  return (1 - lost) * parameters[kFp] + parameters[kFs] + trend;
}
