// The fast model derivatives and fitter against the literal ones: every derivative, curvature sum,
// chi² and step must have the bits of the step-by-step computation, in every branch of the model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "eclipse_model.h"
#include "levenberg_marquardt.h"
#include "reference_fitter.h"

namespace {

// Feeds identical inputs to a fast function and to its counterpart in the reference namespace,
// then compares the results bit for bit. The tests climb in layers: derivatives at one time,
// curvature sums over noisy points, then whole fits, so a fault low down also shows in the layer
// that calls it. In the fits each side carries its own parameters, lambda, matrices and state from
// call to call. SameBits looks at ten bytes because an x87 extended value fills only those; the
// rest of a long double is padding with arbitrary content. Unlike ==, it tells 0 from -0 and
// accepts two NaNs with equal bits.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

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

}  // namespace
