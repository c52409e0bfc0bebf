// The arctangent's arithmetic (arctangent.cpp explains it), inline so that the model's geometry,
// which takes two arctangents per distance, keeps its long doubles in registers around them: an
// x87 register stack does not survive a call, so every call stored and reloaded all of them.
// Arctangent (arctangent.h) is this function with the centre's index read from the argument's bits
// in memory; both give the same bits for every argument (tests/fit).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace arctangent_kernel {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the x87 80-bit format");

constexpr int kLowestOctave = -6;
constexpr int kEndOctave = 6;
constexpr int kPiecesPerOctave = 16;
constexpr int kPieces = (kEndOctave - kLowestOctave) * kPiecesPerOctave;

// One centre as the reduction uses it: t = (x alpha - beta) / (x beta + alpha) with
// (alpha, beta) = (1, c) for a finite centre and (0, 1) for infinity; arctan(c) = high + low.
// alpha and beta are exact doubles (beta has five significant bits), read as such by the products
// with a long double, which convert them exactly.
struct Reduction {
  double alpha, beta;
  long double high, low;
};

// Index 0: centre 0 (below 2^-6); 1 .. kPieces: the sixteenths of the octaves from 2^-6 on, in
// increasing order; kPieces + 1: infinity (from 2^6 on). Defined in arctangent.cpp.
extern const std::array<Reduction, kPieces + 2> kReductions;

constexpr long double kHalfPiHigh = 0xc90fdaa22168c235p-63L;
constexpr long double kHalfPiLow = -0xece675d1fc8f8cbbp-129L;

// (arctan(t) - t) / t^3 for |t| <= 1/64, from z = t^2: the series' terms up to t^11.
inline long double SeriesRest(long double z) {
  constexpr long double k3 = -1.0L / 3, k5 = 1.0L / 5, k7 = -1.0L / 7, k9 = 1.0L / 9,
                        k11 = -1.0L / 11;
  return k3 + z * (k5 + z * (k7 + z * (k9 + z * k11)));
}

// The lower ends of the pieces: 0 for index 0, then the sixteenths of the octaves from 2^-6 on
// and 2^6 for index kPieces + 1. Defined in arctangent.cpp.
extern const std::array<long double, kPieces + 2> kPieceStarts;

// The index into kReductions of the centre for a = |x|, x finite, from the bits of x rounded to a
// double (RoundedBits): by the exponent and the first four fraction bits of a, as the piece starts
// divide the numbers.
//
// They are read from x rounded to a double: storing the long double itself and reading its bytes
// back made the arctangent inline in the geometry more than twice as slow as the double's store
// and load (measured on the x87 of a shared AMD EPYC). The pieces, as the starts too, are exact doubles, and a piece is wider than the double
// spacing there, so rounding to nearest keeps x in its piece or moves it up onto the next start,
// never further; the one comparison with the start corrects that. Below the double range x
// rounds to zero or a subnormal, index 0 as it should.
inline __attribute__((always_inline)) int ReductionIndex(long double a, std::uint64_t bits) {
  const int exponent = static_cast<int>(bits >> 52 & 0x7ff) - 1023;
  int index = 1 + (exponent - kLowestOctave) * kPiecesPerOctave +
              static_cast<int>(bits >> 48 & (kPiecesPerOctave - 1));
  index = exponent < kLowestOctave ? 0 : index;
  index = exponent >= kEndOctave ? kPieces + 1 : index;
  // A double that rounding moved up onto a start has no fraction bits below the first four, so
  // only such a double is compared. Rarely taken, so predicted, and kept a branch (the empty asm
  // keeps the compiler from making it a conditional move): the reduction's loads need not wait.
  if (__builtin_expect((bits & 0xffffffffffffULL) == 0, 0) && a < kPieceStarts[index]) {
    --index;
    asm volatile("" : "+r"(index));
  }
  return index;
}

// The bits of x rounded to a double (its sign is that of x, also for zeros and NaNs).
inline __attribute__((always_inline)) std::uint64_t RoundedBits(long double x) {
  const double rounded = static_cast<double>(x);
  std::uint64_t bits;
  std::memcpy(&bits, &rounded, sizeof bits);
  return bits;
}

// arctan(|x|) for finite x by the reduction of centre `index`.
inline __attribute__((always_inline)) long double Reduced(long double a, int index) {
  const Reduction& r = kReductions[index];
  const long double t = (a * r.alpha - r.beta) / (a * r.beta + r.alpha);
  const long double z = t * t;
  // |t| < high, or high is 0: either way the rounding error of the sum is t - (sum - high).
  const long double sum = r.high + t;
  const long double sumError = t - (sum - r.high);
  return sum + (sumError + r.low + t * z * SeriesRest(z));
}

// Beyond this the argument is not rounded to a double (which has no room for it); the reduction by
// the centre infinity serves it.
constexpr long double kRoundedRange = 0x1p1000L;

inline __attribute__((always_inline)) long double Arctangent(long double x) {
  const long double a = std::fabs(x);
  if (__builtin_expect(!(a < kRoundedRange), 0)) {  // NaN, infinity, far beyond 2^6
    if (x != x) return x + x;
    const long double result = a == __builtin_huge_vall() ? kHalfPiHigh : Reduced(a, kPieces + 1);
    return x < 0 ? -result : result;
  }
  const std::uint64_t bits = RoundedBits(x);
  const long double result = Reduced(a, ReductionIndex(a, bits));
  // The negation keeps the sign of a zero result, as a product with -1 would.
  return bits >> 63 ? -result : result;
}

}  // namespace arctangent_kernel
