// The fast model derivatives and fitter against the literal ones: every derivative, curvature sum,
// chi² and step must have the bits of the step-by-step computation, in every branch of the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "eclipse_model.h"
#include "exposure.h"
#include "limb_darkening.h"
#include "levenberg_marquardt.h"
#include "model_options.h"
#include "reference_fitter.h"
#include "long_double_assertions.h"

namespace {

struct ModelCase {
  const char* name;
  // In the order t0, v, p, rp, Fs, Fp, m, a, read from index 1 as in the loops below.
  ParameterVector parameters;
};

// Body smaller and larger than the front disk, central and grazing paths, and radii a derivative
// step below 1, where the moved radius takes the other branch.
const ModelCase kModels[] = {
    {"small body, central", MakeParameterVector(2.75L, 11.24L, 0.0L, 0.0707L, 0, 0.39L, 0.025L, 0.3L)},
    {"small body, offset", MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0.2L, 0.39L, 0.025L, -0.1L)},
    {"small body, grazing", MakeParameterVector(2.75L, 11.24L, 1.05L, 0.0707L, 0, 0.39L, 0, 0)},
    {"large body", MakeParameterVector(2.75L, 8.0L, 0.3L, 1.8L, 0.1L, 0.5L, 0.01L, 0.02L)},
    {"large body, central", MakeParameterVector(2.75L, 8.0L, 0.0L, 2.5L, 0.1L, 0.5L, 0.01L, 0.02L)},
    {"radius just below 1", MakeParameterVector(2.75L, 6.0L, 0.1L, 1 - 5e-9L, 0, 1.0L, 0, 0)},
    {"radius 1", MakeParameterVector(2.75L, 6.0L, 0.0L, 1.0L, 0, 1.0L, 0, 0)},
    {"negative velocity and radius", MakeParameterVector(2.75L, -9.0L, -0.4L, -0.3L, 0, 0.4L, 0, 0)},
};

TEST(FastModelDerivatives, HaveTheBitsOfTheStepByStepDifferences) {
  for (const ModelCase& c : kModels) {
    SCOPED_TRACE(c.name);
    int mismatches = 0;
    // The even grid runs from 2.45 to 3.05 and misses 2.75, which would need i = 999.5. The extra
    // sample i = 2000 therefore takes t0 itself.
    for (int i = 0; i <= 2000; ++i) {
      // Through the whole eclipse and beyond, and exactly at mid-eclipse.
      const long double time = i == 2000 ? c.parameters[kT0] : 2.45L + 0.6L * i / 1999;
      DerivativeVector fast{}, literal{};
      const long double value = ModelDerivatives(c.parameters, time, kParameterCount, fast);
      const long double literalValue =
          reference::ModelDerivatives(c.parameters, time, kParameterCount, literal);
      // ModelFlux is compared too, because it is a separate entry point from the value that
      // ModelDerivatives returns.
      bool same = SameBits(value, literalValue) &&
                  SameBits(ModelFlux(c.parameters, time), reference::ModelFlux(c.parameters, time));
      for (int j = 1; j <= kParameterCount; ++j) same = same && SameBits(fast[j], literal[j]);
      // The counter moves only on a mismatch, and it restarts for each model, so a broad failure
      // prints at most three times per model instead of thousands.
      if (!same && ++mismatches <= 3) ADD_FAILURE() << "time " << static_cast<double>(time);
    }
  }
}

TEST(FastModelDerivatives, HaveTheBitsOfTheStepByStepDifferencesRightAtTheContacts) {
  // t0 = 0, v = 1, p = 0: the distance is the time. Times a few units in the last place around
  // each contact, and around where a derivative's moved time or velocity reaches it.
  for (const long double rp : {0.0707L, 0.0L, 1e-30L, 0.5L, 1.0L, 1.7L, -0.2L}) {
    // Adding 1e-30 to 1 rounds to exactly 1, so that radius has the contacts of radius 0 while not
    // being zero itself. For -0.2 the sums 1 + rp and 1 - rp change places, 0.8 and 1.2.
    SCOPED_TRACE(static_cast<double>(rp));
    const ParameterVector parameters = MakeParameterVector(0, 1, 0, rp, 0.1L, 0.4L, 0.01L, 0.02L);
    int mismatches = 0;
    // For rp = 0.0707 the first three are 1.0707, 0.9293 and -0.9293. The quotients are the times
    // at which a velocity of 1 + 1e-8 reaches the contact, and the sum with 1e-8 is the time at
    // which a t0 moved by 1e-8 does.
    for (const long double contact : {1 + rp, 1 - rp, rp - 1, (1 + rp) / (1 + 1e-8L),
                                      1 + rp + 1e-8L, (1 - rp) / (1 + 1e-8L)}) {
      long double time = contact;
      // Backs off 40 representable values, so the 80 steps that follow cover 40 below the contact,
      // the contact itself and 39 above it.
      for (int i = 0; i < 40; ++i) time = std::nextafter(time, -1e9L);
      for (int i = 0; i < 80; ++i, time = std::nextafter(time, 1e9L)) {
        DerivativeVector fast{}, literal{};
        const long double value = ModelDerivatives(parameters, time, kParameterCount, fast);
        const long double literalValue =
            reference::ModelDerivatives(parameters, time, kParameterCount, literal);
        bool same = SameBits(value, literalValue);
        for (int j = 1; j <= kParameterCount; ++j) same = same && SameBits(fast[j], literal[j]);
        if (!same && ++mismatches <= 3) ADD_FAILURE() << "time " << static_cast<double>(time);
      }
    }
  }
}

TEST(FastModelDerivatives, FormOnlyTheListedOnesAndFewerForASmallerCount) {
  const ParameterVector& p = kModels[1].parameters;
  const long double time = 2.73L;
  DerivativeVector all{};
  reference::ModelDerivatives(p, time, kParameterCount, all);
  // Deliberately not ascending, so that the result must go to the slot named by the index and not
  // to the position in the list. Unlike LISTA, this array is read from element 0.
  const int indices[] = {6, 2};
  // A value no derivative here would take, so an entry still holding it was not written.
  const long double marker = 12345;
  DerivativeVector some;
  some.fill(marker);
  ModelPoint point;
  // Must come before the derivatives, which take the point it fills in.
  EvaluateModelPoint(p, time, point);
  ModelPointDerivatives(p, time, point, indices, 2, some);
  for (int j = 1; j <= kParameterCount; ++j) {
    if (j == 6 || j == 2) {
      EXPECT_TRUE(SameBits(some[j], all[j])) << j;
    } else {
      EXPECT_EQ(some[j], marker) << j;
    }
  }
  // Entries 6 and 2 were written by the call above; without the refill, entry 6 would fail the
  // marker check for a count of 3.
  some.fill(marker);
  ModelDerivatives(p, time, 3, some);
  for (int j = 1; j <= kParameterCount; ++j) {
    if (j <= 3) {
      EXPECT_TRUE(SameBits(some[j], all[j])) << j;
    } else {
      EXPECT_EQ(some[j], marker) << j;
    }
  }
}

// Noisy points of the small-body model from 2.55 to 2.95 h.
struct Points {
  // One element longer than the number of points, because the fitter counts from 1 and element 0
  // stays unused.
  std::vector<long double> times, values, errors;
  // The fixed seed repeats the same noise in each run. At least two points are needed, since the
  // spacing divides by n - 1.
  explicit Points(int n, std::uint64_t seed) : times(n + 1), values(n + 1), errors(n + 1) {
    const ParameterVector truth = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int i = 1; i <= n; ++i) {
      times[i] = 2.55L + 0.4L * (i - 1) / (n - 1);
      // Cycles through 0.004, 0.006 and 0.002, so the points carry unequal weights. It is set
      // before the value, whose noise is scaled by it.
      errors[i] = 0.002L * (1 + (i % 3));
      values[i] = ModelFlux(truth, times[i]) + errors[i] * normal(engine);
    }
  }
};

TEST(FastComputeCurvature, HasTheBitsOfTheLiteralSums) {
  const Points points(400, 5);
  const ParameterVector start = MakeParameterVector(2.752L, 11.0L, 0.70L, 0.075L, 0.01L, 0.38L, 0.02L, 0.01L);
  // With 3 free parameters the shuffled list leaves 4, 1 and 6 free; the other entries still
  // complete the permutation.
  for (const int nf : {8, 7, 6, 3}) {
    SCOPED_TRACE(nf);
    ParameterList lista{};
    // Free parameters in a shuffled order.
    const int order[] = {0, 4, 1, 6, 2, 8, 3, 5, 7};
    for (int i = 1; i <= 8; ++i) lista[i] = order[i];
    Matrix fast{}, literal{};
    std::array<long double, kMatrixSize + 1> fastGradient{}, literalGradient{};
    long double fastChi2 = 0, literalChi2 = 0;
    ComputeCurvature(points.times.data(), points.values.data(), points.errors.data(), 400, start, 8,
                     lista, nf, fast, fastGradient, fastChi2);
    reference::ComputeCurvature(points.times.data(), points.values.data(), points.errors.data(), 400,
                                start, 8, lista, nf, literal, literalGradient, literalChi2);
    EXPECT_TRUE(SameBits(fastChi2, literalChi2));
    // Only the leading block of nf rows and columns belongs to the free parameters.
    for (int j = 1; j <= nf; ++j) {
      EXPECT_TRUE(SameBits(fastGradient[j], literalGradient[j])) << j;
      for (int k = 1; k <= nf; ++k) EXPECT_TRUE(SameBits(fast[j][k], literal[j][k])) << j << "," << k;
    }
  }
}

TEST(FastMRQMIN, TakesTheLiteralStepsCallByCall) {
  const Points points(300, 9);
  for (const int nf : {8, 7, 6}) {
    SCOPED_TRACE(nf);
    ParameterVector fastParameters = MakeParameterVector(2.76L, 10.5L, 0.68L, 0.08L, 0.01L, 0.37L, 0.02L, 0.01L);
    ParameterVector literalParameters = fastParameters;
    ParameterList fastList{}, literalList{};
    // Entries past nf stay 0 for the initialising call to complete; the comparison of the lists
    // below covers what it appends.
    for (int i = 1; i <= nf; ++i) fastList[i] = literalList[i] = i;
    Matrix fastCovariance{}, fastCurvature{}, literalCovariance{}, literalCurvature{};
    // A negative lambda requests initialisation on the first call.
    long double fastChi2 = 0, literalChi2 = 0, fastLambda = -1, literalLambda = -1;
    bool fastOk = false, literalOk = false;
    FitterState fastState, literalState;
    int rejected = 0;
    for (int call = 1; call <= 25; ++call) {
      SCOPED_TRACE(call);
      // Call 24 has an enormous lambda: its step vanishes below the parameters' resolution and
      // is turned down whatever the rounding, so a rejected step's path is compared for certain.
      if (call == 24) fastLambda = literalLambda = 1e40L;
      // Lambda 0 requests the covariance, so it comes last and replaces whatever call 24 left.
      if (call == 25) fastLambda = literalLambda = 0;
      const long double before = literalChi2;
      MRQMIN(points.times.data(), points.values.data(), points.errors.data(), 300, fastParameters, 8,
             fastList, nf, fastCovariance, fastCurvature, fastChi2, fastLambda, fastOk, fastState);
      reference::MRQMIN(points.times.data(), points.values.data(), points.errors.data(), 300,
                        literalParameters, 8, literalList, nf, literalCovariance, literalCurvature,
                        literalChi2, literalLambda, literalOk, literalState);
      if (call > 1 && literalChi2 == before) ++rejected;
      // Assertions stop the test at the first difference, because later calls start from these
      // results and would only repeat it.
      ASSERT_EQ(fastOk, literalOk);
      ASSERT_EQ(fastList, literalList);
      ASSERT_TRUE(SameBits(fastChi2, literalChi2));
      ASSERT_TRUE(SameBits(fastLambda, literalLambda));
      ASSERT_TRUE(SameBits(fastState.bestChi2, literalState.bestChi2));
      for (int j = 1; j <= kParameterCount; ++j)
        ASSERT_TRUE(SameBits(fastParameters[j], literalParameters[j])) << j;
      for (int j = 1; j <= nf; ++j) {
        ASSERT_TRUE(SameBits(fastState.gradient[j], literalState.gradient[j])) << j;
        for (int k = 1; k <= nf; ++k)
          ASSERT_TRUE(SameBits(fastCurvature[j][k], literalCurvature[j][k])) << j << "," << k;
      }
    }
    // After the covariance call the sorted covariance matrix too.
    for (int j = 1; j <= kMatrixSize; ++j)
      for (int k = 1; k <= kMatrixSize; ++k)
        EXPECT_TRUE(SameBits(fastCovariance[j][k], literalCovariance[j][k])) << j << "," << k;
    // Turned-down steps (near the minimum most are, and call 24 is) were compared as well.
    EXPECT_GT(rejected, 0);
  }
}

// The case of the geometry at distance d and radius rp, from the model's own flux: apart exactly
// when the flux is Fs + Fp (with Fs = 0, Fp = 1 and no trend), by ModelFlux at a time giving d.
EclipseGeometry::Kind GeometryKindForTest(long double d, long double rp) {
  ModelPoint point;
  EvaluateModelPoint(MakeParameterVector(0, 1, d, rp, 0, 1, 0, 0), 0, point);
  return point.geometry.kind;
}

// Data sets that put the derivative windows to work: the eclipse covering part of the points, the
// body wholly hidden or wholly in front of the front disk, grazing, trends, and held parameters.
struct WindowCase {
  const char* name;
  ParameterVector truth;
  ParameterVector start;
  long double first, last;  // time span of the points
  std::vector<int> free;    // LISTA[1..nf]
  enum Order { kAscending, kDescending, kShuffled } order = kAscending;
};

std::vector<WindowCase> WindowCases() {
  const ParameterVector small = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
  const ParameterVector smallStart = MakeParameterVector(2.752L, 11.0L, 0.70L, 0.075L, 0.01L, 0.38L, 0.02L, 0.01L);
  const ParameterVector total = MakeParameterVector(2.75L, 4.0L, 0.1L, 0.3L, 1, 0.5L, 0.01L, -0.2L);
  const ParameterVector totalStart = MakeParameterVector(2.748L, 4.1L, 0.12L, 0.29L, 1.01L, 0.49L, 0.0L, 0.0L);
  const ParameterVector grazing = MakeParameterVector(2.75L, 9.0L, 1.02L, 0.1L, 0, 0.6L, 0, 0);
  const ParameterVector grazingStart = MakeParameterVector(2.751L, 9.2L, 1.01L, 0.11L, 0.001L, 0.58L, 0.001L, 0);
  const ParameterVector large = MakeParameterVector(2.75L, 8.0L, 0.3L, 1.8L, 0.1L, 0.5L, 0.01L, 0.02L);
  const ParameterVector largeStart = MakeParameterVector(2.752L, 7.8L, 0.32L, 1.75L, 0.11L, 0.49L, 0.0L, 0.0L);
  const ParameterVector nearOne = MakeParameterVector(2.75L, 6.0L, 0.1L, 1 - 5e-9L, 0, 1.0L, 0, 0);
  const ParameterVector nearOneStart = MakeParameterVector(2.751L, 6.1L, 0.11L, 1 - 5e-9L, 0.01L, 0.98L, 0, 0);
  const ParameterVector negative = MakeParameterVector(2.75L, -9.0L, -0.4L, -0.3L, 0, 0.4L, 0.03L, 0.1L);
  const ParameterVector negativeStart = MakeParameterVector(2.752L, -8.8L, -0.38L, -0.31L, 0.01L, 0.39L, 0.02L, 0.05L);
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8};
  return {
      {"small body, all free", small, smallStart, 2.5L, 3.0L, all},
      {"small body, shuffled list", small, smallStart, 2.5L, 3.0L, {4, 1, 6, 2, 8, 3, 5, 7}},
      {"small body, trends held", small, smallStart, 2.4L, 3.1L, {1, 2, 3, 4, 5, 6}},
      {"small body, only geometry free", small, smallStart, 2.5L, 3.0L, {2, 3, 4}},
      {"small body, v and Rp free", small, smallStart, 2.5L, 3.0L, {4, 2}},
      {"small body, v held", small, smallStart, 2.5L, 3.0L, {1, 3, 4, 5, 6, 7, 8}},
      {"small body, descending times", small, smallStart, 2.5L, 3.0L, all, WindowCase::kDescending},
      {"small body, shuffled times", small, smallStart, 2.5L, 3.0L, all, WindowCase::kShuffled},
      {"body wholly hidden, trends", total, totalStart, 2.3L, 3.2L, all},
      {"grazing", grazing, grazingStart, 2.5L, 3.0L, all},
      {"large body", large, largeStart, 2.3L, 3.2L, all},
      {"large body, radius and p only", large, largeStart, 2.3L, 3.2L, {4, 3}},
      {"radius a step below 1", nearOne, nearOneStart, 2.4L, 3.1L, all},
      {"negative v, p and radius", negative, negativeStart, 2.5L, 3.0L, all},
      {"no point in the eclipse", small, smallStart, 3.2L, 3.6L, {1, 5, 6, 7, 8}},
  };
}

struct WindowData {
  int n = 0;
  std::vector<long double> times, values, errors;
};

WindowData MakeWindowData(const WindowCase& c, int n, std::uint64_t seed) {
  WindowData d;
  d.n = n;
  d.times.assign(n + 1, 0);
  d.values.assign(n + 1, 0);
  d.errors.assign(n + 1, 0);
  std::vector<long double> t(n);
  for (int i = 0; i < n; ++i) t[i] = c.first + (c.last - c.first) * i / (n - 1);
  std::mt19937_64 engine(seed);
  if (c.order == WindowCase::kDescending) std::reverse(t.begin(), t.end());
  if (c.order == WindowCase::kShuffled) std::shuffle(t.begin(), t.end(), engine);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int i = 1; i <= n; ++i) {
    d.times[i] = t[i - 1];
    d.errors[i] = 0.001L * (1 + (i % 4));
    d.values[i] = ModelFlux(c.truth, d.times[i]) + d.errors[i] * normal(engine);
  }
  return d;
}

ParameterList ListOf(const std::vector<int>& free) {
  ParameterList lista{};
  for (std::size_t i = 0; i < free.size(); ++i) lista[i + 1] = free[i];
  // Completed as MRQMIN completes it.
  EXPECT_TRUE(CompleteList(lista, kParameterCount, static_cast<int>(free.size()), nullptr));
  return lista;
}

// Curvature, gradient and chi² of the fast and the literal routine, compared bit for bit.
void ExpectSameCurvature(const WindowData& d, const ParameterVector& parameters, const ParameterList& lista,
                         int nf) {
  Matrix fast{}, literal{};
  std::array<long double, kMatrixSize + 1> fastGradient{}, literalGradient{};
  long double fastChi2 = 0, literalChi2 = 0;
  ComputeCurvature(d.times.data(), d.values.data(), d.errors.data(), d.n, parameters, 8, lista, nf, fast,
                   fastGradient, fastChi2);
  reference::ComputeCurvature(d.times.data(), d.values.data(), d.errors.data(), d.n, parameters, 8, lista,
                              nf, literal, literalGradient, literalChi2);
  EXPECT_TRUE(SameBits(fastChi2, literalChi2));
  for (int j = 1; j <= nf; ++j) {
    EXPECT_TRUE(SameBits(fastGradient[j], literalGradient[j])) << j;
    for (int k = 1; k <= nf; ++k) EXPECT_TRUE(SameBits(fast[j][k], literal[j][k])) << j << "," << k;
  }
}

// `calls` calls of the fast MRQMIN on `threads` threads and of the literal one on the points d from
// c.start, the last with lambda 0 (fewer where the literal fit fails): the same bits call by call,
// and the same covariance at the end.
void ExpectTheLiteralFit(const WindowCase& c, const WindowData& d, int calls, int threads) {
  const int nf = static_cast<int>(c.free.size());
  ParameterVector fastParameters = c.start, literalParameters = c.start;
  ParameterList fastList = ListOf(c.free), literalList = fastList;
  Matrix fastCovariance{}, fastCurvature{}, literalCovariance{}, literalCurvature{};
  long double fastChi2 = 0, literalChi2 = 0, fastLambda = -1, literalLambda = -1;
  bool fastOk = false, literalOk = false;
  FitterState fastState, literalState;
  fastState.threads = threads;
  for (int call = 1; call <= calls; ++call) {
    SCOPED_TRACE(call);
    if (call == calls) fastLambda = literalLambda = 0;
    MRQMIN(d.times.data(), d.values.data(), d.errors.data(), d.n, fastParameters, 8, fastList, nf,
           fastCovariance, fastCurvature, fastChi2, fastLambda, fastOk, fastState);
    reference::MRQMIN(d.times.data(), d.values.data(), d.errors.data(), d.n, literalParameters, 8,
                      literalList, nf, literalCovariance, literalCurvature, literalChi2, literalLambda,
                      literalOk, literalState);
    ASSERT_EQ(fastOk, literalOk);
    ASSERT_TRUE(SameBits(fastChi2, literalChi2));
    ASSERT_TRUE(SameBits(fastLambda, literalLambda));
    for (int j = 1; j <= kParameterCount; ++j)
      ASSERT_TRUE(SameBits(fastParameters[j], literalParameters[j])) << j;
    for (int j = 1; j <= nf; ++j) {
      ASSERT_TRUE(SameBits(fastState.gradient[j], literalState.gradient[j])) << j;
      for (int k = 1; k <= nf; ++k)
        ASSERT_TRUE(SameBits(fastCurvature[j][k], literalCurvature[j][k])) << j << "," << k;
    }
    if (!literalOk) break;
  }
  for (int j = 1; j <= kMatrixSize; ++j)
    for (int k = 1; k <= kMatrixSize; ++k)
      EXPECT_TRUE(SameBits(fastCovariance[j][k], literalCovariance[j][k])) << j << "," << k;
}

TEST(DerivativeWindows, LeaveEveryCurvatureSumWithTheLiteralBits) {
  for (const WindowCase& c : WindowCases()) {
    SCOPED_TRACE(c.name);
    const ParameterList lista = ListOf(c.free);
    const int nf = static_cast<int>(c.free.size());
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(seed);
      const WindowData d = MakeWindowData(c, 160 + 37 * static_cast<int>(seed), seed);
      ExpectSameCurvature(d, c.start, lista, nf);
      ExpectSameCurvature(d, c.truth, lista, nf);
    }
  }
}

TEST(DerivativeWindows, FitsTakeTheLiteralStepsCallByCall) {
  for (const WindowCase& c : WindowCases()) {
    SCOPED_TRACE(c.name);
    for (std::uint64_t seed = 11; seed <= 13; ++seed) {
      SCOPED_TRACE(seed);
      const WindowData d = MakeWindowData(c, 250, seed);
      ASSERT_NO_FATAL_FAILURE(ExpectTheLiteralFit(c, d, 12, 1));
    }
  }
}

TEST(DerivativeWindows, OutsideTheSupportTheLiteralDerivativeIsPlusZero) {
  // The premise of the windows, point by point, also a few units in the last place around the
  // contacts (t0 = 0, v = 1, p = 0: the distance is the time) and for the step-moved contacts.
  for (const long double rp : {0.0707L, 0.0L, 0.5L, 1 - 5e-9L, 1.0L, 1.7L, -0.2L}) {
    SCOPED_TRACE(static_cast<double>(rp));
    const ParameterVector parameters = MakeParameterVector(0, 1, 0, rp, 0.1L, 0.4L, 0.01L, 0.02L);
    std::vector<long double> times;
    for (const long double contact : {1 + rp, 1 - rp, rp - 1, (1 + rp) / (1 + 1e-8L), 1 + rp + 1e-8L,
                                      (1 - rp) / (1 + 1e-8L), 1 - rp - 1e-8L}) {
      long double time = contact;
      for (int i = 0; i < 40; ++i) time = std::nextafter(time, -1e9L);
      for (int i = 0; i < 80; ++i, time = std::nextafter(time, 1e9L)) times.push_back(time);
    }
    for (int i = 0; i <= 400; ++i) times.push_back(-3 + 6.0L * i / 400);
    std::vector<ModelPoint> points(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) EvaluateModelPoint(parameters, times[i], points[i]);
    for (const int index : {kV, kP, kRp}) {
      SCOPED_TRACE(index);
      for (std::size_t i = 0; i < times.size(); ++i) {
        // Each point alone: its support is empty exactly when it is certainly flat.
        const DerivativeSupportRange range = DerivativeSupport(parameters, &points[i], 1, index);
        const bool flat = range.last == range.first;
        const DerivativeSupportRange joint =
            GeometrySupport(parameters, &points[i], 1, index == kV, index == kP, index == kRp);
        EXPECT_EQ(joint.last == joint.first, flat) << static_cast<double>(times[i]);
        // Well apart, and well inside for a body hidden behind the front disk (for v and p also a
        // large body wholly in front of it), the windows must leave the point out.
        const long double d = std::fabs(times[i]);
        const long double outer = 1 + std::fabs(rp), inner = std::fabs(1 - std::fabs(rp));
        const bool hidden = rp < 1 || index != kRp;
        if (d > outer + 0.01L || (hidden && d < inner - 0.01L)) EXPECT_TRUE(flat) << static_cast<double>(times[i]);
        if (!flat) continue;
        DerivativeVector literal{};
        reference::ModelDerivatives(parameters, times[i], kParameterCount, literal);
        EXPECT_TRUE(SameBits(literal[index], 0.0L)) << static_cast<double>(times[i]);
      }
    }
  }
}

TEST(FastModelPoints, ThePassOverAllPointsGivesEachPointsBits) {
  // As EvaluateModelPoint, but for the disks certainly apart at Rp and its step d is +infinity.
  int skipped = 0;
  for (const ModelCase& c : kModels) {
    SCOPED_TRACE(c.name);
    const int n = 1500;
    std::vector<long double> times(n);
    for (int i = 0; i < n; ++i) times[i] = 2.45L + 0.6L * i / (n - 1);
    std::vector<ModelPoint> batch(n);
    EvaluateModelPoints(c.parameters, times.data(), n, batch.data());
    for (int i = 0; i < n; ++i) {
      ModelPoint single;
      EvaluateModelPoint(c.parameters, times[i], single);
      ASSERT_TRUE(SameBits(batch[i].value, single.value)) << i;
      ASSERT_TRUE(SameBits(batch[i].dt, single.dt) && SameBits(batch[i].s, single.s) &&
                  SameBits(batch[i].trend, single.trend)) << i;
      ASSERT_EQ(batch[i].geometry.kind, single.geometry.kind) << i;
      if (std::isinf(batch[i].d)) {
        ++skipped;
        ASSERT_EQ(single.geometry.kind, EclipseGeometry::kBothDisks) << i;
        ASSERT_EQ(GeometryKindForTest(single.d, c.parameters[kRp] + 1e-8L), EclipseGeometry::kBothDisks) << i;
      } else {
        ASSERT_TRUE(SameBits(batch[i].d, single.d)) << i;
      }
    }
  }
  // The small bodies' points well before and after the eclipse.
  EXPECT_GT(skipped, 1500);
}

TEST(DerivativeWindows, LeaveOutThePointsOutsideTheEclipse) {
  // The benchmark's eclipse: 1000 points from 2.5 to 3.0 h, of which those more than 0.1 h from
  // mid-eclipse lie apart from the front disk for certain (contacts at about 0.09 h).
  const ParameterVector q = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
  const int n = 1000;
  std::vector<long double> times(n);
  std::vector<ModelPoint> points(n);
  for (int i = 0; i < n; ++i) {
    times[i] = 2.5L + 0.5L * i / (n - 1);
    EvaluateModelPoint(q, times[i], points[i]);
  }
  for (const int index : {kV, kP, kRp}) {
    const DerivativeSupportRange range = DerivativeSupport(q, points.data(), n, index);
    EXPECT_GE(times[range.first], 2.65L) << index;
    EXPECT_LE(times[range.last - 1], 2.85L) << index;
  }
  for (const int index : {kT0, kFs, kFp, kM, kA}) {
    const DerivativeSupportRange range = DerivativeSupport(q, points.data(), n, index);
    EXPECT_EQ(range.first, 0);
    EXPECT_EQ(range.last, n);
  }
}

TEST(DerivativeWindows, NonFiniteWeightsOrValuesFallBackToEverySum) {
  // An error of 0 (infinite weight), an infinite and a NaN measurement, each at one point outside
  // the eclipse: the sums with v, p and Rp must take the NaN terms there as the literal ones do.
  const WindowCase c = WindowCases()[0];
  const ParameterList lista = ListOf(c.free);
  for (int fault = 0; fault < 3; ++fault) {
    SCOPED_TRACE(fault);
    WindowData d = MakeWindowData(c, 300, 3);
    if (fault == 0) d.errors[5] = 0;
    if (fault == 1) d.values[290] = INFINITY;
    if (fault == 2) d.values[7] = NAN;
    ExpectSameCurvature(d, c.start, lista, 8);
    ExpectSameCurvature(d, c.start, ListOf({2, 3, 4}), 3);
  }
  // A huge derivative times a huge weight overflows (an infinite u) while chi² stays finite.
  WindowData d = MakeWindowData(c, 300, 4);
  d.errors[3] = 1e-2460L;
  d.values[3] = ModelFlux(c.start, d.times[3]);
  ExpectSameCurvature(d, c.start, lista, 8);
}

// A fit whose steps are shared out over several threads (pieces of the points for the model and
// the columns, the sums as tasks), or on one thread formed block by block, against the literal
// fit on one: the same bits call by call, for
// piece boundaries inside and outside the eclipse, a shuffled time order, a held list and a NaN
// measurement (every sum formed again over all points).
TEST(SharedOutSteps, TakeTheLiteralStepsCallByCallOnAnyThreadCount) {
  const std::vector<WindowCase> cases = WindowCases();
  const struct {
    int caseIndex;
    int threads;
    int fault;  // 1: a NaN measurement (chi² not finite: every sum over all points)
  } runs[] = {{0, 2, 0}, {0, 3, 0}, {3, 4, 0}, {7, 3, 0}, {8, 5, 0}, {0, 3, 1},
              // One thread on a long series: the steps formed block by block.
              {0, 1, 0}, {8, 1, 0}, {3, 1, 0}, {0, 1, 1}};
  for (const auto& run : runs) {
    const WindowCase& c = cases[run.caseIndex];
    SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(run.threads) + ", fault " +
                 std::to_string(run.fault));
    // Enough points that every thread takes part, not a multiple of the thread count; on one
    // thread enough for blocks, the last one short.
    const int n = run.threads > 1 ? run.threads * kPointsPerFitterThread + 101 : kBlockedFitPoints + 333;
    WindowData d = MakeWindowData(c, n, 21);
    if (run.fault == 1) d.values[n / 3] = NAN;
    ASSERT_NO_FATAL_FAILURE(ExpectTheLiteralFit(c, d, 6, run.threads));
  }
}

// The same with the model's options (an exposure and limb darkening), which the literal fitter
// does not have: the shared-out steps and the steps formed block by block against the fast fit on
// one thread over all points at once.
TEST(SharedOutSteps, WithTheModelOptionsGiveTheOneThreadBits) {
  for (const int points : {3 * kPointsPerFitterThread + 77, kBlockedFitPoints + 5}) {
  SCOPED_TRACE(points);
  const WindowCase c = WindowCases()[0];
  ModelOptions options;
  options.exposure = 0.002L;
  options.supersample = 5;
  options.u1 = 0.4L;
  options.u2 = 0.25L;
  const int n = points;
  const WindowData d = MakeWindowData(c, n, 22);
  ParameterVector parameters[2] = {c.start, c.start};
  ParameterList lists[2]{};
  for (int i = 1; i <= 8; ++i) lists[0][i] = lists[1][i] = i;
  Matrix covariance[2]{}, curvature[2]{};
  long double chi2[2] = {0, 0}, lambda[2] = {-1, -1};
  bool ok[2] = {false, false};
  FitterState states[2];
  for (int r = 0; r < 2; ++r) states[r].modelOptions = options;
  // Below kBlockedFitPoints: one thread over all points against three; above it: three threads
  // over all points against one thread block by block.
  states[n < kBlockedFitPoints ? 1 : 0].threads = 3;
  for (int call = 1; call <= 5; ++call) {
    SCOPED_TRACE(call);
    for (int r = 0; r < 2; ++r)
      MRQMIN(d.times.data(), d.values.data(), d.errors.data(), d.n, parameters[r], 8, lists[r], 8,
             covariance[r], curvature[r], chi2[r], lambda[r], ok[r], states[r]);
    ASSERT_EQ(ok[0], ok[1]);
    ASSERT_TRUE(SameBits(chi2[0], chi2[1]));
    ASSERT_TRUE(SameBits(lambda[0], lambda[1]));
    for (int j = 1; j <= kParameterCount; ++j) ASSERT_TRUE(SameBits(parameters[0][j], parameters[1][j])) << j;
    for (int j = 1; j <= 8; ++j)
      for (int k = 1; k <= 8; ++k) ASSERT_TRUE(SameBits(curvature[0][j][k], curvature[1][j][k])) << j << "," << k;
  }
  }
}

TEST(FastModelDerivatives, KeepTheSignOfAZeroDifference) {
  // At time -0 with t0 = +0 the time offset is -0: with a < 0 and m = -step the trend is +0, with the
  // moved m (+0) it is -0, so that the m derivative is (-0 - +0) / step = -0, while the Fs and Fp
  // fluxes of -0 make the value itself +0.
  const ParameterVector q = MakeParameterVector(0.0L, 1, 5, 0.1L, -0.0L, -0.0L, -1e-8L, -1);
  DerivativeVector fast{}, literal{};
  const long double value = ModelDerivatives(q, -0.0L, kParameterCount, fast);
  reference::ModelDerivatives(q, -0.0L, kParameterCount, literal);
  ASSERT_TRUE(SameBits(value, 0.0L));
  ASSERT_TRUE(SameBits(literal[kM], -0.0L));
  for (int j = 1; j <= kParameterCount; ++j) EXPECT_TRUE(SameBits(fast[j], literal[j])) << j;
  // The reverse: m = -step, a = -1 at time +0 and t0 = +0 gives a trend -0 and a moved one +0.
  const ParameterVector r = MakeParameterVector(0.0L, 1, 5, 0.1L, -0.0L, -0.0L, -1e-8L, -1);
  reference::ModelDerivatives(r, 0.0L, kParameterCount, literal);
  ModelDerivatives(r, 0.0L, kParameterCount, fast);
  for (int j = 1; j <= kParameterCount; ++j) EXPECT_TRUE(SameBits(fast[j], literal[j])) << j;
  // Infinite fluxes: the moved and the unmoved value are the same infinity, the difference a NaN.
  const ParameterVector s = MakeParameterVector(0, 1, 5, 0.1L, INFINITY, 1, 0, 0);
  reference::ModelDerivatives(s, 0.5L, kParameterCount, literal);
  ModelDerivatives(s, 0.5L, kParameterCount, fast);
  EXPECT_TRUE(std::isnan(literal[kFp]));
  for (int j = 1; j <= kParameterCount; ++j) EXPECT_TRUE(SameBits(fast[j], literal[j])) << j;
}

// The model with options as first written: the literal instantaneous model (or the limb-darkened
// one with the square root and both quotients always taken), averaged over the sub-samples, and
// forward differences of whole evaluations with the parameter moved.
long double LiteralInstantFlux(const ModelOptions& options, const ParameterVector& q, long double time) {
  if (!options.LimbDarkened()) return reference::ModelFlux(q, time);
  const long double dt = time - q[kT0];
  const long double s = dt * q[kV];
  const long double d = std::sqrt(q[kP] * q[kP] + s * s);
  const long double trend = dt * dt * q[kA] + dt * q[kM];
  const long double rp = std::fabs(q[kRp]);
  const long double lost = rp == 0 ? (d <= 1 ? 1 : 0) : LimbDarkenedLostFraction(d / rp, 1 / rp, options.u1, options.u2);
  return (1 - lost) * q[kFp] + q[kFs] + trend;
}

long double LiteralOptionsFlux(const ModelOptions& options, const ParameterVector& q, long double time) {
  if (!options.Exposed()) return LiteralInstantFlux(options, q, time);
  long double sum = 0;
  for (int j = 0; j < options.supersample; ++j)
    sum += LiteralInstantFlux(options, q, time + SubsampleOffset(options.exposure, options.supersample, j));
  return sum / options.supersample;
}

// Literal forward differences of the model with options: the whole mean over the exposure again
// with the parameter moved.
long double LiteralOptionsDerivative(const ModelOptions& options, const ParameterVector& q, long double time,
                                     long double value, int index) {
  ParameterVector moved = q;
  moved[index] = q[index] + 1e-8L;
  const long double flux = LiteralOptionsFlux(options, moved, time);
  return flux == value ? 0.0L : (flux - value) / 1e-8L;
}

TEST(FastOptionsModel, FluxesAndDerivativesHaveTheBitsOfWholeEvaluations) {
  struct Law {
    long double exposure;
    int count;
    long double u1, u2;
  };
  const Law laws[] = {{0.004L, 7, 0, 0}, {0.01L, 13, 0, 0}, {0.002L, 3, 0, 0}, {0, 1, 0.4L, 0.25L},
                      {0.004L, 7, 0.4L, 0.25L}, {0, 1, 0.6L, -0.1L}};
  std::vector<ParameterVector> models;
  for (const ModelCase& c : kModels) models.push_back(c.parameters);
  models.push_back(MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0L, 0, 0.39L, 0.025L, 0));  // radius 0
  for (const Law& law : laws) {
    ModelOptions options;
    options.exposure = law.exposure;
    options.supersample = law.count;
    options.u1 = law.u1;
    options.u2 = law.u2;
    for (std::size_t k = 0; k < models.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "law " << (&law - laws) << ", model " << k);
      const ParameterVector& q = models[k];
      const int n = 600;
      std::vector<long double> times(n);
      std::vector<ModelPoint> points(n);
      for (int i = 0; i < n; ++i) {
        times[i] = i == 0 ? q[kT0] : 2.45L + 0.6L * i / (n - 1);
        EvaluateOptionsPoint(options, q, times[i], points[i]);
        ASSERT_TRUE(SameBits(points[i].value, LiteralOptionsFlux(options, q, times[i]))) << i;
        ASSERT_TRUE(SameBits(OptionsModelFlux(options, q, times[i]), points[i].value)) << i;
        ASSERT_TRUE(SameBits(InstantModelFlux(options, q, times[i]), LiteralInstantFlux(options, q, times[i]))) << i;
      }
      // The fitter's pass over all points gives each point's bits (and, limb-darkened alone, the
      // lost light it keeps for the derivatives).
      std::vector<ModelPoint> batch(n);
      EvaluateOptionsPoints(options, q, times.data(), n, batch.data());
      for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(SameBits(batch[i].value, points[i].value)) << i;
        if (!options.Exposed()) ASSERT_TRUE(SameBits(batch[i].geometry.scale, points[i].geometry.scale)) << i;
      }
      // All columns at once, in a shuffled order with an index the model has not, and one by one.
      const int indices[] = {6, 1, 9, 4, 2, 8, 3, 5, 7};
      std::vector<std::vector<long double>> columns(9, std::vector<long double>(n, 12345));
      long double* outs[9];
      for (int c = 0; c < 9; ++c) outs[c] = columns[c].data();
      OptionsDerivativeColumns(options, q, times.data(), points.data(), n, indices, 9, outs);
      int mismatches = 0;
      for (int c = 0; c < 9; ++c) {
        const int index = indices[c];
        std::vector<long double> single(n);
        OptionsDerivativeColumn(options, q, times.data(), points.data(), n, index, single.data());
        for (int i = 0; i < n; ++i) {
          const long double literal = index <= kParameterCount
                                          ? LiteralOptionsDerivative(options, q, times[i], points[i].value, index)
                                          : 0.0L;
          if ((!SameBits(columns[c][i], literal) || !SameBits(single[i], literal)) && ++mismatches <= 3)
            ADD_FAILURE() << "index " << index << ", time " << static_cast<double>(times[i]);
        }
      }
    }
  }
}

TEST(FastOptionsModel, ShortcutsHoldRightAtTheContacts) {
  // t0 = 0, v = 1, p = 0: the distance is the time; times a few units in the last place around the
  // contacts and the step-moved ones, limb-darkened, where the shortcut skips the lost fraction.
  ModelOptions options;
  options.u1 = 0.4L;
  options.u2 = 0.25L;
  for (const long double rp : {0.0707L, 0.5L, 1.0L, 1.7L, -0.2L, 1e-30L}) {
    SCOPED_TRACE(static_cast<double>(rp));
    const ParameterVector q = MakeParameterVector(0, 1, 0, rp, 0.1L, 0.4L, 0.01L, 0.02L);
    for (const long double contact : {1 + std::fabs(rp), (1 + std::fabs(rp)) / (1 + 1e-8L), 1 + std::fabs(rp) + 1e-8L,
                                      std::fabs(1 - std::fabs(rp))}) {
      long double time = contact;
      for (int i = 0; i < 40; ++i) time = std::nextafter(time, -1e9L);
      for (int i = 0; i < 80; ++i, time = std::nextafter(time, 1e9L)) {
        ASSERT_TRUE(SameBits(InstantModelFlux(options, q, time), LiteralInstantFlux(options, q, time)))
            << static_cast<double>(time);
        ASSERT_TRUE(SameBits(ModelFlux(q, time), reference::ModelFlux(q, time))) << static_cast<double>(time);
        ModelPoint point;
        EvaluateOptionsPoint(options, q, time, point);
        for (int index = 1; index <= kParameterCount; ++index) {
          long double derivative = 0;
          OptionsDerivativeColumn(options, q, &time, &point, 1, index, &derivative);
          // Limb darkening alone: LiteralOptionsFlux is LiteralInstantFlux.
          const long double literal = LiteralOptionsDerivative(options, q, time, point.value, index);
          ASSERT_TRUE(SameBits(derivative, literal)) << index << " " << static_cast<double>(time);
        }
      }
    }
  }
}


// Random eclipses: small, middling and large bodies, radii a step below 1 and 1 itself, negative
// radii and velocities, central, offset and grazing paths, exposures and counts of every size, and
// times spread over the whole eclipse with some placed so that a sub-sample lies within a few units
// in the last place of a contact (for the radius and for the radius moved by the step).
struct RandomEclipse {
  ParameterVector q;
  ModelOptions options;
  std::vector<long double> times;
};

RandomEclipse MakeRandomEclipse(std::mt19937_64& engine, bool limbDarkened, bool insideOnly) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  RandomEclipse e;
  const int radiusKind = insideOnly ? 0 : static_cast<int>(engine() % 6);
  long double rp = radiusKind == 0   ? 0.01L + 0.3L * unit(engine)
                   : radiusKind == 1 ? 0.5L + 0.49L * unit(engine)
                   : radiusKind == 2 ? 1 - 5e-9L
                   : radiusKind == 3 ? 1.0L
                   : radiusKind == 4 ? 1.05L + 2 * unit(engine)
                                     : -(0.05L + 0.5L * unit(engine));
  const long double r = std::fabs(rp);
  const int pathKind = insideOnly ? 0 : static_cast<int>(engine() % 3);
  const long double p = pathKind == 0 ? 0.0L
                        : pathKind == 1 ? (1 + r) * 0.7L * unit(engine)
                                        : (1 + r) * (0.95L + 0.1L * unit(engine));  // grazing or missing
  const long double v = (engine() % 2 ? 1 : -1) * (4 + 10 * unit(engine));
  e.q = MakeParameterVector(2.75L, v, engine() % 2 ? p : -p, rp, 0.1L * unit(engine), 0.3L + 0.5L * unit(engine),
                            0.05L * (unit(engine) - 0.5L), 0.2L * (unit(engine) - 0.5L));
  static const int kCounts[] = {3, 5, 7, 7, 13, 31};
  e.options.supersample = kCounts[engine() % 6];
  e.options.exposure = 0.0005L + 0.03L * unit(engine);
  if (limbDarkened) {
    // The limb-darkened body alone.
    e.options.exposure = 0;
    e.options.supersample = 1;
    e.options.u1 = 0.2L + 0.4L * unit(engine);
    e.options.u2 = 0.3L * unit(engine);
  }
  const long double span = (1 + r) * 1.3L / std::fabs(v) + e.options.exposure;
  for (int i = 0; i < 240; ++i) e.times.push_back(2.75L - span + 2 * span * i / 239);
  // Sub-samples at the contacts, and halfway between a contact and the one of the moved radius
  // (where only one of the two evaluations is in a closed case).
  const long double moved = std::fabs(rp + 1e-8L);
  std::vector<long double> contacts = {1 + r, std::fabs(1 - r), 1 + moved, std::fabs(1 - moved)};
  contacts.push_back((contacts[0] + contacts[2]) / 2);
  contacts.push_back((contacts[1] + contacts[3]) / 2);
  {
    for (const long double contact : contacts) {
      const long double chord = contact * contact - p * p;
      if (!(chord > 0)) continue;
      const int randomJ = static_cast<int>(engine() % e.options.supersample);
      for (const long double side : {-1.0L, 1.0L}) {
        // Seen only while hidden: the sub-sample farthest from t0 at the contact.
        const int j = !insideOnly ? randomJ : side > 0 ? e.options.supersample - 1 : 0;
        const long double offset =
            e.options.Exposed() ? SubsampleOffset(e.options.exposure, e.options.supersample, j) : 0.0L;
        long double time = 2.75L + side * std::sqrt(chord) / std::fabs(v) - offset;
        for (int k = 0; k < 4; ++k) time = std::nextafter(time, -1e9L);
        for (int k = 0; k < 8; ++k, time = std::nextafter(time, 1e9L)) e.times.push_back(time);
      }
    }
  }
  // A small body seen only while wholly hidden, up to halfway to the moved radius's inner contact:
  // the windows must not leave out a point there.
  if (insideOnly) {
    // Every sub-sample of a point kept lies inside that distance.
    const long double reach =
        e.options.Exposed() ? SubsampleOffset(e.options.exposure, e.options.supersample, e.options.supersample - 1) : 0.0L;
    std::vector<long double> inside;
    for (const long double time : e.times) {
      const long double early = (time - reach - 2.75L) * v, late = (time + reach - 2.75L) * v;
      const long double bound = contacts[5] * (1 + 1e-12L);
      if (std::sqrt(p * p + early * early) <= bound && std::sqrt(p * p + late * late) <= bound) inside.push_back(time);
    }
    e.times = inside;
  }
  std::sort(e.times.begin(), e.times.end());
  return e;
}

TEST(FastOptionsModel, ColumnsAndWindowsHaveTheLiteralBitsOverRandomEclipses) {
  std::mt19937_64 engine(34);
  const std::vector<std::vector<int>> subsets = {
      {1, 2, 3, 4, 5, 6, 7, 8}, {2}, {4, 1}, {6, 3, 8}, {5, 6, 7, 8}, {3, 2, 4, 9, 2}};
  int outside = 0, pointsSeen = 0, keptEntries = 0;
  for (int trial = 0; trial < 90; ++trial) {
    // Every third one the limb-darkened body without an exposure (its windows, no kept geometry).
    // Now and then a small body seen only while wholly hidden.
    const bool limbDarkened = trial % 3 == 2;
    const RandomEclipse e = MakeRandomEclipse(engine, limbDarkened, trial % 9 >= 7);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", rp " << static_cast<double>(e.q[kRp]) << ", p "
                                    << static_cast<double>(e.q[kP]) << ", K " << e.options.supersample);
    const int n = static_cast<int>(e.times.size());
    std::vector<ModelPoint> points(n);
    EvaluateOptionsPoints(e.options, e.q, e.times.data(), n, points.data());
    // The same pass keeping the sub-samples' geometry, and one for other parameters, whose
    // geometry the columns must not take.
    SubsampleGeometries kept, stale;
    std::vector<ModelPoint> keptPoints(n), stalePoints(n);
    EvaluateOptionsPoints(e.options, e.q, e.times.data(), n, keptPoints.data(), &kept);
    ParameterVector other = e.q;
    other[kRp] = e.q[kRp] * 0.999L;
    EvaluateOptionsPoints(e.options, other, e.times.data(), n, stalePoints.data(), &stale);
    ASSERT_EQ(kept.valid, !limbDarkened);
    std::vector<long double> literalValues(n);
    for (int i = 0; i < n; ++i) {
      literalValues[i] = LiteralOptionsFlux(e.options, e.q, e.times[i]);
      ASSERT_TRUE(SameBits(points[i].value, literalValues[i])) << i;
      ASSERT_TRUE(SameBits(keptPoints[i].value, literalValues[i])) << i;
    }
    std::vector<std::vector<long double>> literal(kParameterCount + 1, std::vector<long double>(n));
    for (int index = 1; index <= kParameterCount; ++index)
      for (int i = 0; i < n; ++i)
        literal[index][i] = LiteralOptionsDerivative(e.options, e.q, e.times[i], literalValues[i], index);
    for (const std::vector<int>& subset : subsets) {
      const SubsampleGeometries* const passes[] = {nullptr, &kept, &stale};
      for (const SubsampleGeometries* geometries : passes) {
        const int count = static_cast<int>(subset.size());
        std::vector<std::vector<long double>> columns(count, std::vector<long double>(n, 12345));
        std::vector<long double*> outs;
        for (auto& column : columns) outs.push_back(column.data());
        DerivativeSupportRange window{-1, -1};
        OptionsDerivativeColumns(e.options, e.q, e.times.data(), points.data(), n, subset.data(), count, outs.data(),
                                 &window, geometries);
        ASSERT_GE(window.first, 0);
        ASSERT_LE(window.first, window.last);
        ASSERT_LE(window.last, n);
        for (int c = 0; c < count; ++c) {
          const int index = subset[c];
          for (int i = 0; i < n; ++i) {
            const long double expected = index <= kParameterCount ? literal[index][i] : 0.0L;
            ASSERT_TRUE(SameBits(columns[c][i], expected))
                << "index " << index << ", point " << i << ", time " << static_cast<double>(e.times[i]);
          }
        }
        // Outside the window the literal v, p and Rp columns are +0.
        for (int i = 0; i < n; ++i) {
          if (i >= window.first && i < window.last) continue;
          ++outside;
          for (const int index : {kV, kP, kRp}) ASSERT_TRUE(SameBits(literal[index][i], 0.0L)) << index << " " << i;
        }
        pointsSeen += n;
      }
    }
    keptEntries += static_cast<int>(kept.entries.size());
    // The kept geometry is what the columns of Fs and Fp read: a changed one changes them.
    if (std::any_of(kept.entries.begin(), kept.entries.end(),
                    [](const SubsampleGeometries::Entry& entry) { return entry.kind == EclipseGeometry::kScaled; })) {
      for (SubsampleGeometries::Entry& entry : kept.entries) entry.scale += 0.25L;
      std::vector<long double> fs(n), fp(n);
      long double* outs[2] = {fs.data(), fp.data()};
      const int indices[2] = {kFs, kFp};
      OptionsDerivativeColumns(e.options, e.q, e.times.data(), points.data(), n, indices, 2, outs, nullptr, &kept);
      int changed = 0;
      for (int i = 0; i < n; ++i) changed += !SameBits(fp[i], literal[kFp][i]);
      EXPECT_GT(changed, 0);
    }
  }
  EXPECT_GT(keptEntries, 500);
  // The windows leave out a good part of the points (those well before and after the eclipses).
  EXPECT_GT(outside, pointsSeen / 5);
}

TEST(FastOptionsModel, TimesInAnyOrderHaveTheLiteralBits) {
  // The exposed model finds the points apart at either end by bisection where the times do not
  // decrease: the same eclipses with the times ascending, with repeated times, reversed, shuffled
  // and ascending but for one swapped pair near either end, against the literal evaluation.
  std::mt19937_64 engine(3401);
  const int all[kParameterCount] = {1, 2, 3, 4, 5, 6, 7, 8};
  int orders = 0;
  for (int trial = 0; trial < 24; ++trial) {
    const RandomEclipse e = MakeRandomEclipse(engine, false, trial % 8 == 7);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", K " << e.options.supersample);
    std::vector<std::vector<long double>> arrangements;
    arrangements.push_back(e.times);
    std::vector<long double> twice;
    for (const long double time : e.times) twice.insert(twice.end(), {time, time});
    arrangements.push_back(twice);
    arrangements.emplace_back(e.times.rbegin(), e.times.rend());
    std::vector<long double> shuffled = e.times;
    std::shuffle(shuffled.begin(), shuffled.end(), engine);
    arrangements.push_back(shuffled);
    if (e.times.size() >= 8) {
      std::vector<long double> early = e.times, late = e.times;
      std::swap(early[1], early[2]);
      std::swap(late[late.size() - 2], late[late.size() - 3]);
      arrangements.push_back(early);
      arrangements.push_back(late);
    }
    for (const std::vector<long double>& times : arrangements) {
      ++orders;
      const int n = static_cast<int>(times.size());
      std::vector<ModelPoint> points(n), keptPoints(n);
      SubsampleGeometries kept;
      EvaluateOptionsPoints(e.options, e.q, times.data(), n, points.data());
      EvaluateOptionsPoints(e.options, e.q, times.data(), n, keptPoints.data(), &kept);
      for (int i = 0; i < n; ++i) {
        const long double literal = LiteralOptionsFlux(e.options, e.q, times[i]);
        ASSERT_TRUE(SameBits(points[i].value, literal)) << "order " << orders << ", point " << i;
        ASSERT_TRUE(SameBits(keptPoints[i].value, literal)) << "order " << orders << ", point " << i;
      }
      const SubsampleGeometries* const passes[] = {nullptr, &kept};
      for (const SubsampleGeometries* geometries : passes) {
        std::vector<std::vector<long double>> columns(kParameterCount, std::vector<long double>(n, 12345));
        std::vector<long double*> outs;
        for (auto& column : columns) outs.push_back(column.data());
        DerivativeSupportRange window{-1, -1};
        OptionsDerivativeColumns(e.options, e.q, times.data(), points.data(), n, all, kParameterCount, outs.data(),
                                 &window, geometries);
        ASSERT_GE(window.first, 0);
        ASSERT_LE(window.first, window.last);
        ASSERT_LE(window.last, n);
        for (int c = 0; c < kParameterCount; ++c)
          for (int i = 0; i < n; ++i) {
            const long double literal = LiteralOptionsDerivative(e.options, e.q, times[i], points[i].value, all[c]);
            ASSERT_TRUE(SameBits(columns[c][i], literal))
                << "order " << orders << ", index " << all[c] << ", point " << i;
            if (all[c] == kV || all[c] == kP || all[c] == kRp)
              if (i < window.first || i >= window.last) ASSERT_TRUE(SameBits(literal, 0.0L)) << i;
          }
      }
    }
  }
  EXPECT_GT(orders, 100);
}

TEST(FastOptionsModel, PointsAtTheEdgesOfTheShortcutsAreNotLeftOut) {
  // Single points whose first and last sub-sample look alike to a shortcut that must not take
  // them: every column and the window against the literal evaluation, and which of the v, p and Rp
  // columns the premise makes non-zero.
  struct Edge {
    const char* name;
    ParameterVector q;
    int count;
    long double exposure;
    std::vector<long double> times;
    std::array<bool, 3> nonZero;  // the literal v, p and Rp columns
  };
  // Three sub-samples at distances 1.2 (before mid-eclipse), 1 (partial) and 3.2 (after): the first
  // and the last lie apart, on either side of t0, but the middle one does not; with seven the
  // middle ones are inside.
  const ParameterVector across = MakeParameterVector(0, 10, 0, 0.1L, 0.05L, 0.4L, 0.01L, 0.02L);
  // v = -0.5: the step makes |v| smaller. Every sub-sample lies apart from the front disk, for the
  // radius and for the moved radius (the distance 3e-8 beyond the contact, the moved radius's
  // contact only 1.8e-8 beyond it), but with v moved the nearest one lies 1e-8 inside the contact.
  const ParameterVector slower = MakeParameterVector(0, -0.5L, 0, 0.1L, 0.05L, 0.4L, 0.01L, 0.02L);
  const long double reach = SubsampleOffset(0.01L, 3, 2);
  const long double nearest = 1.1L * (1 + 1.5e-8L) / 0.5L;  // |dt| of the nearest sub-sample
  const Edge edges[] = {
      {"across the eclipse, K 3", across, 3, 3 * 2.2L / 10, {0.1L, -0.1L}, {true, true, true}},
      {"across the eclipse, K 7", across, 7, 7 * 2.2L / 10, {0.1L, -0.1L}, {true, true, true}},
      {"a step of v bringing the disks closer", slower, 3, 0.01L, {nearest + reach, -(nearest + reach)},
       {true, false, false}},
  };
  for (const Edge& edge : edges) {
    ModelOptions options;
    options.supersample = edge.count;
    options.exposure = edge.exposure;
    for (const long double time : edge.times) {
      SCOPED_TRACE(testing::Message() << edge.name << ", time " << static_cast<double>(time));
      ModelPoint point;
      SubsampleGeometries kept;
      EvaluateOptionsPoints(options, edge.q, &time, 1, &point, &kept);
      ASSERT_TRUE(SameBits(point.value, LiteralOptionsFlux(options, edge.q, time)));
      const int indices[] = {kT0, kV, kP, kRp, kFs, kFp, kM, kA};
      long double columns[8];
      long double* outs[8];
      for (int c = 0; c < 8; ++c) outs[c] = &columns[c];
      DerivativeSupportRange window{-1, -1};
      OptionsDerivativeColumns(options, edge.q, &time, &point, 1, indices, 8, outs, &window, &kept);
      EXPECT_EQ(window.first, 0);
      EXPECT_EQ(window.last, 1);
      for (int c = 0; c < 8; ++c) {
        const long double literal = LiteralOptionsDerivative(options, edge.q, time, point.value, indices[c]);
        if (c >= 1 && c <= 3) {
          EXPECT_EQ(!SameBits(literal, 0.0L), edge.nonZero[c - 1]) << indices[c];
        }
        EXPECT_TRUE(SameBits(columns[c], literal)) << indices[c];
      }
    }
  }
}

// The curvature, gradient and chi² of the model with options as first written: every column from
// whole evaluations, every sum over all points in ascending order.
void LiteralOptionsCurvature(const ModelOptions& options, const WindowData& d, const ParameterVector& q,
                             const ParameterList& lista, int nf, Matrix& curvature,
                             std::array<long double, kMatrixSize + 1>& gradient, long double& chi2) {
  std::vector<std::vector<long double>> columns(kParameterCount + 1, std::vector<long double>(d.n + 1));
  std::vector<long double> weights(d.n + 1), residuals(d.n + 1);
  chi2 = 0;
  for (int i = 1; i <= d.n; ++i) {
    const long double value = LiteralOptionsFlux(options, q, d.times[i]);
    for (int index = 1; index <= kParameterCount; ++index)
      columns[index][i] = LiteralOptionsDerivative(options, q, d.times[i], value, index);
    weights[i] = 1 / (d.errors[i] * d.errors[i]);
    residuals[i] = d.values[i] - value;
    chi2 += residuals[i] * residuals[i] * weights[i];
  }
  for (int j = 1; j <= nf; ++j) {
    gradient[j] = 0;
    for (int k = 1; k <= j; ++k) curvature[j][k] = 0;
    for (int i = 1; i <= d.n; ++i) {
      const long double u = columns[lista[j]][i] * weights[i];
      for (int k = 1; k <= j; ++k) curvature[j][k] += u * columns[lista[k]][i];
      gradient[j] += u * residuals[i];
    }
  }
  for (int j = 2; j <= nf; ++j)
    for (int k = 1; k < j; ++k) curvature[k][j] = curvature[j][k];
}

TEST(FastOptionsModel, WindowedSumsOfTheFitterHaveTheLiteralBits) {
  // The fitter with an exposure or the limb-darkened body: after every call the curvature and gradient it keeps have the
  // bits of the literal sums at the parameters it returns; also with a NaN measurement outside
  // the eclipse (chi² not finite: every sum over every point), and with a weight of 1e4900 on a
  // point far after the eclipse, measured as the model gives it (chi² finite, but the diagonal sum
  // of a overflows: the sums are formed again over every point).
  ModelOptions seven, five, darkened;
  seven.exposure = 0.004L;
  seven.supersample = 7;
  five.exposure = 0.012L;
  five.supersample = 5;
  darkened.u1 = 0.4L;
  darkened.u2 = 0.25L;
  for (const WindowCase& c : WindowCases()) {
    SCOPED_TRACE(c.name);
    for (const ModelOptions& options : {seven, five, darkened}) {
      for (const int fault : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "K " << options.supersample << ", fault " << fault);
        WindowData d = MakeWindowData(c, 120, 41);
        if (fault == 1) d.values[3] = NAN;
        if (fault == 2) {
          // The last point far after the eclipse, where the column of a is dt² = 1e20.
          if (std::find(c.free.begin(), c.free.end(), kA) == c.free.end()) continue;
          d.times[d.n] = 1e10L;
          d.values[d.n] = LiteralOptionsFlux(options, c.start, d.times[d.n]);
          d.errors[d.n] = 1e-2450L;
        }
        const int nf = static_cast<int>(c.free.size());
        ParameterVector parameters = c.start;
        ParameterList lista = ListOf(c.free);
        Matrix covariance{}, curvature{};
        long double chi2 = 0, lambda = -1;
        bool ok = false;
        FitterState state;
        state.modelOptions = options;
        for (int call = 1; call <= 5; ++call) {
          SCOPED_TRACE(call);
          MRQMIN(d.times.data(), d.values.data(), d.errors.data(), d.n, parameters, 8, lista, nf, covariance,
                 curvature, chi2, lambda, ok, state);
          if (!ok) break;
          Matrix literal{};
          std::array<long double, kMatrixSize + 1> literalGradient{};
          long double literalChi2 = 0;
          LiteralOptionsCurvature(options, d, parameters, lista, nf, literal, literalGradient, literalChi2);
          ASSERT_TRUE(SameBits(chi2, literalChi2));
          for (int j = 1; j <= nf; ++j) {
            ASSERT_TRUE(SameBits(state.gradient[j], literalGradient[j])) << j;
            for (int k = 1; k <= nf; ++k) ASSERT_TRUE(SameBits(curvature[j][k], literal[j][k])) << j << "," << k;
          }
        }
      }
    }
  }
}

}  // namespace
