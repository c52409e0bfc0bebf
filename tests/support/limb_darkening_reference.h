// A brute-force reference for the light of a limb-darkened disk hidden behind another disk: a
// two-dimensional double-exponential (tanh-sinh) quadrature of the intensity over the overlap, the
// outer integral along the line of the centres split where the border switches from one rim to the
// other, the inner one across it. Nothing of the program's closed form is used.
#pragma once

#include <algorithm>
#include <cmath>

namespace ld_reference {

// The integrals of 1, mu and mu^2 (mu = sqrt(1 - x^2 - y^2)), over a region; the light of any
// quadratic law is a sum of them.
struct Moments {
  long double one = 0, mu = 0, mu2 = 0;
  Moments& operator+=(const Moments& m) {
    one += m.one;
    mu += m.mu;
    mu2 += m.mu2;
    return *this;
  }
  Moments operator*(long double f) const { return {one * f, mu * f, mu2 * f}; }
};

// Integral of f (long double or Moments) over [a, b] by the tanh-sinh rule with step 2^-5 on
// [-4.5, 4.5].
template <class F>
auto TanhSinh(F f, long double a, long double b) -> decltype(f(a)) {
  using Value = decltype(f(a));
  const int stepsLog2 = 5;
  if (!(b > a)) return Value{};
  const long double halfPi = 1.570796326794896619231321691639751442L;
  const long double half = (b - a) / 2;
  const long double h = std::ldexp(1.0L, -stepsLog2);
  Value sum{};
  const int n = static_cast<int>(4.5L / h);
  for (int k = -n; k <= n; ++k) {
    const long double t = k * h;
    const long double u = halfPi * std::sinh(t);
    const long double c = std::cosh(u);
    const long double weight = halfPi * std::cosh(t) / (c * c);
    // Distance of the node from the nearer end, without the rounding of 1 - tanh.
    const long double fromEnd = half * 2 / (1 + std::exp(2 * std::fabs(u)));
    const long double x = u < 0 ? a + fromEnd : b - fromEnd;
    if (fromEnd <= 0) continue;
    sum += f(x) * weight;
  }
  return sum * (half * h);
}

// The integrals of 1, mu and mu^2 over the part of the unit disk at the origin that lies behind a
// disk of radius r centred at (b, 0).
inline Moments LostMoments(long double b, long double r) {
  auto moments = [](long double rho2) {
    const long double mu2 = std::max(0.0L, 1 - rho2);
    return Moments{1, std::sqrt(mu2), mu2};
  };
  const long double left = std::max(-1.0L, b - r), right = std::min(1.0L, b + r);
  if (!(right > left)) return {};
  auto column = [&](long double x) {
    const long double body = std::sqrt(std::max(0.0L, 1 - x * x));
    const long double front = std::sqrt(std::max(0.0L, r * r - (x - b) * (x - b)));
    const long double top = std::min(body, front);
    return TanhSinh([&](long double y) { return moments(x * x + y * y); }, 0, top) * 2;
  };
  Moments lost;
  const long double chord = b > 0 ? (1 + b * b - r * r) / (2 * b) : 2;
  if (chord > left && chord < right) {
    lost = TanhSinh(column, left, chord);
    lost += TanhSinh(column, chord, right);
  } else {
    lost = TanhSinh(column, left, right);
  }
  return lost;
}

// The fraction of the light of the body with I(mu) = 1 - u1 (1 - mu) - u2 (1 - mu)^2
// = (1 - u1 - u2) + (u1 + 2 u2) mu - u2 mu^2 in the lost moments.
inline long double LostFraction(const Moments& lost, long double u1, long double u2) {
  const long double pi = 3.141592653589793238462643383279502884L;
  const long double total = pi * (1 - u1 / 3 - u2 / 6);
  return ((1 - u1 - u2) * lost.one + (u1 + 2 * u2) * lost.mu - u2 * lost.mu2) / total;
}

inline long double LostFraction(long double b, long double r, long double u1, long double u2) {
  return LostFraction(LostMoments(b, r), u1, u2);
}

}  // namespace ld_reference
