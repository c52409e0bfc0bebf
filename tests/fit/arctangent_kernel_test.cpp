// The inline arctangent kernel (arctangent_kernel.h), which reads its table index from the argument
// rounded to a double, and the called Arctangent against the arctangent as it was evaluated before
// the kernel existed, kept here literally (index from the argument's ten bytes, sign as a factor):
// every argument gives the same ten bytes. The arguments are built to sit on every boundary where
// the two index computations could part: each piece start and the long doubles just below it that
// round up onto it as doubles, the ends of the table, the double range and the kernel's own limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "arctangent.h"
#include "arctangent_kernel.h"
#include "model_kernel.h"
#include "long_double_assertions.h"

namespace {

using Limits = std::numeric_limits<long double>;
namespace ak = arctangent_kernel;

// The previous evaluation, operation for operation, on the same table.
long double LiteralArctangent(long double x) {
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  std::memcpy(&significand, &x, sizeof significand);
  std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&x) + sizeof significand,
              sizeof signAndExponent);
  constexpr long double kSignFactor[2] = {1, -1};
  const long double sign = kSignFactor[signAndExponent >> 15];
  const int exponent = (signAndExponent & 0x7fff) - 16383;
  if (exponent == 16384) return significand << 1 ? x + x : sign * ak::kHalfPiHigh;
  const long double a = std::fabs(x);
  int index = 1 + (exponent - ak::kLowestOctave) * ak::kPiecesPerOctave +
              static_cast<int>(significand >> 59 & (ak::kPiecesPerOctave - 1));
  index = exponent < ak::kLowestOctave ? 0 : index;
  index = exponent >= ak::kEndOctave ? ak::kPieces + 1 : index;
  const ak::Reduction& r = ak::kReductions[index];
  const long double t = (a * r.alpha - r.beta) / (a * r.beta + r.alpha);
  const long double z = t * t;
  const long double sum = r.high + t;
  const long double sumError = t - (sum - r.high);
  return sign * (sum + (sumError + r.low + t * z * ak::SeriesRest(z)));
}

std::string Hex(long double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%La", x);
  return text;
}

// Compares both evaluations with the literal one at x and -x; counts and reports the first few.
class Comparison {
 public:
  void Check(long double x) {
    for (const long double v : {x, -x}) {
      ++count_;
      const long double literal = LiteralArctangent(v);
      const long double inlined = ak::Arctangent(v);
      const long double called = Arctangent(v);
      if ((!SameBits(inlined, literal) || !SameBits(called, literal)) && ++failures_ <= 5)
        ADD_FAILURE() << "x = " << Hex(v) << ": literal " << Hex(literal) << ", kernel "
                      << Hex(inlined) << ", called " << Hex(called);
    }
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
  int failures_ = 0;
};

long double Steps(long double x, int n) {
  const long double toward = n > 0 ? Limits::infinity() : -Limits::infinity();
  for (int k = 0; k < std::abs(n); ++k) x = std::nextafter(x, toward);
  return x;
}

TEST(ArctangentKernel, TheStartsOfThePiecesAreTheLiteralIndexBoundaries) {
  // The kernel's corrections compare with these starts: each must be the smallest argument the
  // literal index puts into its piece, and an exact double.
  for (int i = 1; i <= ak::kPieces + 1; ++i) {
    const long double start = ak::kPieceStarts[i];
    const int e = ak::kLowestOctave + (i - 1) / ak::kPiecesPerOctave;
    const int sixteenth = (i - 1) % ak::kPiecesPerOctave;
    EXPECT_EQ(start, std::ldexp(static_cast<long double>(ak::kPiecesPerOctave + sixteenth) /
                                    ak::kPiecesPerOctave, e))
        << i;
    EXPECT_EQ(static_cast<long double>(static_cast<double>(start)), start) << i;
  }
  EXPECT_EQ(ak::kPieceStarts[0], 0.0L);
  EXPECT_EQ(ak::kPieceStarts[ak::kPieces + 1], 64.0L);
}

TEST(ArctangentKernel, AgreesBitForBitAtEveryPieceBoundary) {
  Comparison comparison;
  int roundedUpOntoAStart = 0;
  for (int i = 1; i <= ak::kPieces + 1; ++i) {
    const long double start = ak::kPieceStarts[i];
    // The long double spacing below the start and the double spacing there: the arguments in
    // [start - doubleBelow / 2, start) round up onto the start as doubles (the tie rounds to the
    // start's even significand), those below it stay in the piece below.
    const long double below = start - std::nextafter(start, 0.0L);
    const long double doubleBelow = start - static_cast<long double>(std::nextafter(
                                                static_cast<double>(start), 0.0));
    const long double tie = start - doubleBelow / 2;
    for (int k = -40; k <= 40; ++k) comparison.Check(Steps(start, k));
    for (int k = -40; k <= 40; ++k) comparison.Check(Steps(tie, k));
    for (int k = 0; k <= 64; ++k) comparison.Check(start - below * (std::uint64_t{1} << (k % 11)) * (k + 1));
    // The construction's premise: these arguments lie below the start and round up onto it.
    for (const long double x : {std::nextafter(start, 0.0L), tie, std::nextafter(tie, 1e9L)}) {
      ASSERT_LT(x, start);
      ASSERT_EQ(static_cast<long double>(static_cast<double>(x)), start) << Hex(x);
      ++roundedUpOntoAStart;
    }
    ASSERT_LT(static_cast<long double>(static_cast<double>(std::nextafter(tie, 0.0L))), start);
  }
  EXPECT_EQ(roundedUpOntoAStart, 3 * (ak::kPieces + 1));
  std::printf("%d arguments at the piece boundaries\n", comparison.count());
}

TEST(ArctangentKernel, AgreesBitForBitAtTheEndsOfTheRanges) {
  Comparison comparison;
  const long double specials[] = {0.0L,
                                  Limits::denorm_min(),
                                  Limits::min(),
                                  static_cast<long double>(std::numeric_limits<double>::denorm_min()),
                                  static_cast<long double>(std::numeric_limits<double>::min()),
                                  static_cast<long double>(std::numeric_limits<double>::max()),
                                  0x1p1024L,
                                  ak::kRoundedRange,
                                  Limits::max(),
                                  1.0L,
                                  0x1p-7L,
                                  0x1p7L};
  for (const long double x : specials)
    for (int k = -30; k <= 30; ++k) {
      const long double v = Steps(x, k);
      if (v >= 0 && std::isfinite(v)) comparison.Check(v);
    }
  // The double range ends: the largest long doubles that still round to a finite double, and the
  // smallest that round to infinity or to zero.
  const long double lastFinite = static_cast<long double>(std::numeric_limits<double>::max()) + 0x1p970L;
  for (int k = -5; k <= 5; ++k) comparison.Check(Steps(lastFinite, k));
  comparison.Check(Limits::infinity());
  const long double nan = Limits::quiet_NaN();
  EXPECT_TRUE(SameBits(ak::Arctangent(nan), LiteralArctangent(nan)));
  EXPECT_TRUE(SameBits(ak::Arctangent(-nan), LiteralArctangent(-nan)));
  EXPECT_TRUE(SameBits(Arctangent(nan), LiteralArctangent(nan)));
  EXPECT_TRUE(std::signbit(ak::Arctangent(-0.0L)));
}

TEST(ArctangentKernel, AgreesBitForBitOnDenseAndRandomArguments) {
  Comparison comparison;
  // Every piece densely: 600 equally spaced arguments and its end's last long doubles.
  for (int i = 0; i <= ak::kPieces; ++i) {
    const long double start = ak::kPieceStarts[i];
    const long double end = ak::kPieceStarts[i + 1];
    for (int k = 0; k < 600; ++k) comparison.Check(start + (end - start) * k / 600);
  }
  // Random bit patterns over the whole range, and random arguments from 2^-8 to 2^8.
  std::mt19937_64 engine(20270103);
  for (int k = 0; k < 400000; ++k) {
    long double x;
    const std::uint64_t significand = engine() | std::uint64_t{1} << 63;
    const std::uint16_t exponent = static_cast<std::uint16_t>(engine() % 0x7fff);
    std::memset(&x, 0, sizeof x);
    std::memcpy(&x, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &exponent, sizeof exponent);
    comparison.Check(x);
    comparison.Check(std::ldexp(0.5L + static_cast<long double>(engine() >> 11) * 0x1p-54L,
                                static_cast<int>(engine() % 17) - 8));
  }
  std::printf("%d dense and random arguments\n", comparison.count());
}

// ScaledLanes against Geometry lane by lane, at distances on both sides of every case boundary of
// the geometry (the contacts, the flip distance, the clamps near the contacts) for radii below and
// above 1, with the lanes in every mix of cases: where it forms the lanes, each has the scale of
// its single geometry; where it declines, one of them is not a scaled geometry of a small body.
TEST(ArctangentKernel, GeometriesSideBySideHaveTheBitsOfSingleGeometries) {
  int formed = 0, declined = 0;
  for (const long double rp : {0.0707L, 0.3L, 0.5L, 0.999L, 1e-6L, 1.0L, 1.7L, 0.0L}) {
    const model_kernel::RadiusTerms terms(rp);
    std::vector<long double> distances;
    const long double marks[] = {1 - rp, 1 + rp, terms.flipDistance, rp - 1, 1.0L, (1 - rp + 1 + rp) / 2};
    for (const long double mark : marks) {
      if (!std::isfinite(mark) || mark <= 0) continue;
      for (int k = -20; k <= 20; ++k) distances.push_back(Steps(mark, k));
      for (int k = -10; k <= 10; ++k) distances.push_back(mark * (1 + k * 1e-9L));
    }
    for (int k = 1; k < 400; ++k) distances.push_back((1 - rp) + (2 * rp) * k / 400);
    distances.push_back(Limits::quiet_NaN());
    auto check = [&](auto lanes, std::size_t first) {
      constexpr int kLanes = decltype(lanes)::value;
      long double d[kLanes];
      for (int l = 0; l < kLanes; ++l) d[l] = distances[(first + 7 * l) % distances.size()];
      long double scale[kLanes];
      const bool scaled = model_kernel::ScaledLanes<kLanes>(d, terms, scale);
      bool allScaledSmall = rp < 1;
      for (int l = 0; l < kLanes; ++l) {
        const EclipseGeometry single = model_kernel::Geometry(d[l], rp);
        allScaledSmall = allScaledSmall && single.kind == EclipseGeometry::kScaled;
        if (scaled) {
          ASSERT_EQ(single.kind, EclipseGeometry::kScaled) << Hex(d[l]);
          ASSERT_TRUE(SameBits(scale[l], single.scale)) << "rp " << Hex(rp) << ", d " << Hex(d[l]);
        }
      }
      // Declined only where some lane takes another case (a NaN distance is scaled, as NaN).
      if (!scaled) ASSERT_FALSE(allScaledSmall) << Hex(d[0]);
      ++(scaled ? formed : declined);
    };
    for (std::size_t first = 0; first < distances.size(); ++first) {
      check(std::integral_constant<int, 2>{}, first);
      check(std::integral_constant<int, 3>{}, first);
    }
  }
  EXPECT_GT(formed, 1000);
  EXPECT_GT(declined, 1000);
  std::printf("%d lane groups formed side by side, %d declined\n", formed, declined);
}

}  // namespace
