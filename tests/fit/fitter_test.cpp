// Tests of the Levenberg-Marquardt fitter: recovery of known parameters from synthetic data, the
// completion and checks of LISTA, acceptance and rejection of steps, fixed parameters, the singular
// case, the covariance call, GAUSSJ, SortCovariance and ComputeCurvature.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "eclipse_model.h"
#include "levenberg_marquardt.h"
#include "long_double_assertions.h"

namespace {

using Message = std::pair<std::string, MessageDestination>;
using Vector = std::array<long double, kMatrixSize + 1>;

const ParameterVector kTruth =
    MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
const ParameterVector kStart =
    MakeParameterVector(2.752L, 11.0L, 0.70L, 0.075L, 0.01L, 0.38L, 0.02L, 0);

// Noise-free measurements of a model, arrays 1-based as the fitter takes them.
struct DataSet {
  std::vector<long double> times, values, errors;
  int count = 0;

  DataSet(const ParameterVector& model, int n, long double first, long double last) : count(n) {
    times.assign(n + 1, 0);
    values.assign(n + 1, 0);
    errors.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) {
      times[i] = first + (last - first) * (i - 1) / (n - 1);
      values[i] = ModelFlux(model, times[i]);
      errors[i] = 0.001L;
    }
  }
};

ParameterList Identity() {
  ParameterList list{};
  for (int i = 1; i <= kMatrixSize; ++i) list[i] = i;
  return list;
}

ParameterList ListOf(std::initializer_list<int> free) {
  ParameterList list{};
  int i = 1;
  for (int index : free) list[i++] = index;
  return list;
}

// One fit in progress, with the caller-held state and the messages it produced.
struct Fit {
  const DataSet& data;
  ParameterVector parameters;
  ParameterList lista;
  int nf;
  Matrix covariance{};
  Matrix curvature{};
  long double chi2 = 10;
  long double lambda = -0.1L;
  bool ok = false;
  FitterState state;
  std::vector<Message> messages;

  Fit(const DataSet& d, const ParameterVector& start, const ParameterList& list, int free)
      : data(d), parameters(start), lista(list), nf(free) {
    state.messages = [this](const std::string& line, MessageDestination destination) {
      messages.emplace_back(line, destination);
    };
  }

  void Call() {
    MRQMIN(data.times.data(), data.values.data(), data.errors.data(), data.count, parameters,
           kParameterCount, lista, nf, covariance, curvature, chi2, lambda, ok, state);
  }

  // As the campaign drives a fit: calls until a step lowers chi² by less than 0.1, then the
  // covariance call. False when a call fails.
  bool RunToConvergence() {
    long double previous;
    do {
      previous = chi2;
      Call();
      if (!ok) return false;
    } while (!(std::fabs(previous - chi2) < 0.1L && previous > chi2));
    lambda = 0;
    Call();
    return ok;
  }
};

// chi² of a parameter vector over a data set, summed here from the model flux alone.
long double Chi2ByHand(const DataSet& data, const ParameterVector& p) {
  long double sum = 0;
  for (int i = 1; i <= data.count; ++i) {
    const long double r = (data.values[i] - ModelFlux(p, data.times[i])) / data.errors[i];
    sum += r * r;
  }
  return sum;
}

// ---- Recovery of known parameters ----------------------------------------------------------

class Recovery : public ::testing::TestWithParam<int> {};

TEST_P(Recovery, CampaignDrivenFitRecoversTheModelWithinItsCovariance) {
  const int nf = GetParam();
  const DataSet data(kTruth, 300, 2.5L, 3.0L);
  ParameterVector start = kStart;
  for (int i = nf + 1; i <= kParameterCount; ++i) start[i] = kTruth[i];
  Fit fit(data, start, Identity(), nf);
  ASSERT_TRUE(fit.RunToConvergence());
  EXPECT_TRUE(fit.messages.empty());
  // Noise-free data have chi² 0 at the true parameters. Near the minimum chi² grows as the quadratic
  // form of the inverse covariance, so a fit with chi² = c lies within sqrt(c) standard deviations
  // of the truth in every parameter.
  EXPECT_LT(fit.chi2, 0.1L);
  for (int i = 1; i <= nf; ++i) {
    const long double sigma = std::sqrt(fit.covariance[i][i]);
    EXPECT_TRUE(Near(fit.parameters[i], kTruth[i], 1.2L * std::sqrt(fit.chi2) * sigma + 1e-12L))
        << "parameter " << i;
  }
  for (int i = nf + 1; i <= kParameterCount; ++i) EXPECT_TRUE(SameBits(fit.parameters[i], kTruth[i]));
  // The well determined ones come out close in any case.
  EXPECT_TRUE(Near(fit.parameters[kT0], 2.75L, 1e-5L));
  EXPECT_TRUE(Near(fit.parameters[kFp], 0.3926L, 1e-4L));
}

TEST_P(Recovery, FurtherStepsReachTheExactParameters) {
  const int nf = GetParam();
  const DataSet data(kTruth, 300, 2.5L, 3.0L);
  ParameterVector start = kStart;
  for (int i = nf + 1; i <= kParameterCount; ++i) start[i] = kTruth[i];
  Fit fit(data, start, Identity(), nf);
  int rejected = 0;
  for (int call = 0; call < 40; ++call) {
    // The last call has an enormous lambda: its step vanishes below the parameters' resolution
    // and is turned down whatever the rounding, so a rejected step is checked for certain.
    if (call == 39) fit.lambda = 1e40L;
    const ParameterVector before = fit.parameters;
    const long double lambdaBefore = fit.lambda;
    fit.Call();
    ASSERT_TRUE(fit.ok);
    // After every call chi² belongs to the parameters as they now stand.
    EXPECT_TRUE(NearRelative(fit.chi2, Chi2ByHand(data, fit.parameters), 1e-15L)) << call;
    if (call > 0 && fit.lambda > lambdaBefore) {
      ++rejected;
      EXPECT_EQ(std::memcmp(&fit.parameters, &before, sizeof before), 0) << call;
    }
  }
  EXPECT_GT(rejected, 0);
  EXPECT_LT(fit.chi2, 1e-15L);
  for (int i = 1; i <= kParameterCount; ++i) {
    EXPECT_TRUE(Near(fit.parameters[i], kTruth[i], 1e-10L * (1 + std::fabs(kTruth[i]))))
        << "parameter " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(FreeParameterCounts, Recovery, ::testing::Values(6, 7, 8));

// ---- LISTA -------------------------------------------------------------------------------

TEST(Lista, IdentityIsLeftAsItIsForEveryFreeCount) {
  const DataSet data(kTruth, 120, 2.6L, 2.9L);
  for (int nf = 1; nf <= kParameterCount; ++nf) {
    Fit fit(data, kStart, Identity(), nf);
    fit.Call();
    EXPECT_TRUE(fit.ok) << nf;
    EXPECT_EQ(fit.lista, Identity()) << nf;
    EXPECT_TRUE(fit.messages.empty()) << nf;
  }
}

TEST(Lista, MissingIndicesAreAppendedInAscendingOrder) {
  struct Case {
    ParameterList given;
    int nf;
    ParameterList completed;
  };
  const Case cases[] = {
      {ListOf({3, 1}), 2, ListOf({3, 1, 2, 4, 5, 6, 7, 8})},
      {ListOf({8}), 1, ListOf({8, 1, 2, 3, 4, 5, 6, 7})},
      {ListOf({6, 1, 4, 2, 3, 5}), 6, ListOf({6, 1, 4, 2, 3, 5, 7, 8})},
      {ListOf({8, 7, 6, 5, 4, 3, 2, 1}), 8, ListOf({8, 7, 6, 5, 4, 3, 2, 1})},
  };
  const DataSet data(kTruth, 120, 2.6L, 2.9L);
  for (const Case& c : cases) {
    ParameterList given = c.given;
    for (int i = c.nf + 1; i <= kMatrixSize; ++i) given[i] = 99;  // whatever the caller left there
    Fit fit(data, kStart, given, c.nf);
    fit.Call();
    EXPECT_TRUE(fit.ok);
    EXPECT_EQ(fit.lista, c.completed) << "first entry " << c.given[1];
    EXPECT_TRUE(fit.messages.empty());
  }
}

TEST(Lista, ImproperListsStopTheInitialisingCall) {
  const Message pause1{"pause 1 in routine MRQMIN", MessageDestination::kConsoleAndResultFile};
  const Message pause2{"pause 2 in routine MRQMIN", MessageDestination::kConsoleAndResultFile};
  const Message improper{"Improper permutation in LISTA", MessageDestination::kConsoleOnly};
  struct Case {
    ParameterList given;
    int nf;
    Message first;
  };
  const Case cases[] = {
      {ListOf({2, 2}), 2, pause1},
      {ListOf({3, 5, 3}), 3, pause1},
      {ListOf({1, 2, 3, 4, 5, 6, 7, 7}), 8, pause1},
      {ListOf({1, 9}), 2, pause2},
      {ListOf({0}), 1, pause2},
  };
  const DataSet data(kTruth, 50, 2.6L, 2.9L);
  for (const Case& c : cases) {
    Fit fit(data, kStart, c.given, c.nf);
    fit.Call();
    EXPECT_FALSE(fit.ok);
    const std::vector<Message> expected{c.first, improper};
    EXPECT_EQ(fit.messages, expected) << "first entry " << c.given[1];
    // Nothing was started: lambda and chi² are as the caller left them.
    EXPECT_EQ(fit.lambda, -0.1L);
    EXPECT_EQ(fit.chi2, 10.0L);
    EXPECT_EQ(std::memcmp(&fit.parameters, &kStart, sizeof kStart), 0);
  }
}

TEST(Lista, FailureWithoutAMessageSinkOnlyClearsOk) {
  const DataSet data(kTruth, 50, 2.6L, 2.9L);
  Fit fit(data, kStart, ListOf({4, 4}), 2);
  fit.state.messages = nullptr;
  fit.Call();
  EXPECT_FALSE(fit.ok);
}

// ---- Steps -------------------------------------------------------------------------------

TEST(Steps, AnAcceptedStepLowersChi2AndLambda) {
  const DataSet data(kTruth, 300, 2.5L, 3.0L);
  Fit fit(data, kStart, Identity(), 8);
  const long double startChi2 = Chi2ByHand(data, kStart);
  fit.Call();
  ASSERT_TRUE(fit.ok);
  EXPECT_EQ(fit.lambda, 0.1L * 0.001L);
  EXPECT_LT(fit.chi2, startChi2);
  EXPECT_TRUE(NearRelative(fit.chi2, Chi2ByHand(data, fit.parameters), 1e-15L));
  EXPECT_EQ(fit.state.bestChi2, fit.chi2);
  // chi² belongs to the parameters as they now stand, and so do the curvature and gradient.
  Matrix curvature{};
  Vector gradient{};
  long double chi2 = 0;
  ComputeCurvature(data.times.data(), data.values.data(), data.errors.data(), data.count,
                   fit.parameters, kParameterCount, fit.lista, fit.nf, curvature, gradient, chi2);
  EXPECT_EQ(fit.chi2, chi2);
  for (int j = 1; j <= fit.nf; ++j) {
    EXPECT_EQ(fit.state.gradient[j], gradient[j]) << j;
    for (int k = 1; k <= fit.nf; ++k) EXPECT_EQ(fit.curvature[j][k], curvature[j][k]) << j << k;
  }
}

TEST(Steps, FirstStepOnATinyCaseIsTheDampedGaussNewtonStep) {
  // Three points long after the eclipse, where the model is Fs + Fp + m (t - t0) + a (t - t0)².
  // With Fs and m free the first call (lambda 0.001) solves the 2 x 2 system
  //   [A (1 + lambda), B; B, C (1 + lambda)] (dFs, dm) = (g1, g2)
  // with A = sum w, B = sum w dt, C = sum w dt², g1 = sum w r, g2 = sum w r dt, w = 1 / error².
  DataSet data(kTruth, 3, 5.0L, 7.0L);
  const long double residuals[] = {0, 0.01L, 0.03L, -0.01L};
  const long double errors[] = {0, 0.01L, 0.02L, 0.01L};
  long double a = 0, b = 0, c = 0, g1 = 0, g2 = 0;
  for (int i = 1; i <= 3; ++i) {
    data.values[i] += residuals[i];
    data.errors[i] = errors[i];
    const long double w = 1 / (errors[i] * errors[i]);
    const long double dt = data.times[i] - kTruth[kT0];
    a += w, b += w * dt, c += w * dt * dt;
    g1 += w * residuals[i], g2 += w * residuals[i] * dt;
  }
  const long double a11 = a * 1.001L, a22 = c * 1.001L;
  const long double det = a11 * a22 - b * b;
  const long double dFs = (g1 * a22 - b * g2) / det;
  const long double dm = (a11 * g2 - b * g1) / det;
  long double chi2After = 0;
  for (int i = 1; i <= 3; ++i) {
    const long double r = residuals[i] - dFs - dm * (data.times[i] - kTruth[kT0]);
    chi2After += r * r / (errors[i] * errors[i]);
  }
  ASSERT_LT(chi2After, 1 + 2.25L + 1);  // the start chi², so the step is accepted

  Fit fit(data, kTruth, ListOf({kFs, kM}), 2);
  fit.Call();
  ASSERT_TRUE(fit.ok);
  // The forward differences are exact to about 1e-11 here.
  EXPECT_TRUE(Near(fit.parameters[kFs], kTruth[kFs] + dFs, 1e-9L * std::fabs(dFs)));
  EXPECT_TRUE(Near(fit.parameters[kM], kTruth[kM] + dm, 1e-9L * std::fabs(dm)));
  EXPECT_TRUE(NearRelative(fit.chi2, chi2After, 1e-9L));
  EXPECT_EQ(fit.lambda, 0.1L * 0.001L);
  for (int i : {kT0, kV, kP, kRp, kFp, kA}) EXPECT_TRUE(SameBits(fit.parameters[i], kTruth[i])) << i;
}

TEST(Steps, AStepThatDoesNotLowerChi2IsRejected) {
  // At the true parameters chi² is exactly 0 and the step is 0, so the trial has the same chi².
  const DataSet data(kTruth, 200, 2.5L, 3.0L);
  Fit exact(data, kTruth, Identity(), 8);
  exact.Call();
  ASSERT_TRUE(exact.ok);
  EXPECT_EQ(exact.chi2, 0.0L);
  EXPECT_EQ(exact.lambda, 10 * 0.001L);
  for (int i = 1; i <= kParameterCount; ++i) EXPECT_EQ(exact.parameters[i], kTruth[i]) << i;

  // With an enormous lambda the step vanishes below the parameters' resolution: the trial is the
  // current vector, its chi² equals the best one and the step is rejected.
  ParameterVector start = kStart;
  start[kA] = 0.001L;  // every free parameter non-zero, so that a tiny step cannot move it
  Fit fit(data, start, Identity(), 8);
  fit.Call();
  ASSERT_TRUE(fit.ok);
  const ParameterVector before = fit.parameters;
  const long double best = fit.state.bestChi2;
  EXPECT_EQ(fit.chi2, best);
  fit.lambda = 1e40L;
  fit.chi2 = -1;  // the rejected step must put the best chi² back
  fit.Call();
  ASSERT_TRUE(fit.ok);
  EXPECT_EQ(fit.lambda, 10 * 1e40L);
  EXPECT_EQ(fit.chi2, best);
  EXPECT_EQ(fit.state.bestChi2, best);
  for (int i = 1; i <= kParameterCount; ++i) EXPECT_TRUE(SameBits(fit.parameters[i], before[i])) << i;
}

TEST(Steps, FixedParametersNeverMove) {
  const DataSet data(kTruth, 300, 2.5L, 3.0L);
  ParameterVector start = kStart;
  start[kFs] = 0.001L;   // fixed at a wrong value
  start[kA] = 0.0021L;   // fixed at a wrong value
  Fit fit(data, start, ListOf({1, 2, 3, 4, 6, 7}), 6);
  int accepted = 0;
  for (int call = 0; call < 15; ++call) {
    const long double lambdaBefore = fit.lambda;
    fit.Call();
    ASSERT_TRUE(fit.ok);
    if (call > 0 && fit.lambda < lambdaBefore) ++accepted;
    EXPECT_TRUE(SameBits(fit.parameters[kFs], start[kFs])) << call;
    EXPECT_TRUE(SameBits(fit.parameters[kA], start[kA])) << call;
  }
  EXPECT_GT(accepted, 2);
  EXPECT_NE(fit.parameters[kT0], start[kT0]);
}

TEST(Steps, RadiusWithoutAnyPointInTheEclipseIsSingular) {
  // Mid-eclipse at 2.75, first and last contact about 0.07 h from it; the points lie well after.
  const DataSet data(kTruth, 100, 3.2L, 3.6L);
  Fit fit(data, kStart, ListOf({4, 5, 7}), 3);
  fit.Call();
  EXPECT_FALSE(fit.ok);
  const std::vector<Message> expected{
      {"pause 2 in GAUSSJ - singular matrix", MessageDestination::kConsoleAndResultFile}};
  EXPECT_EQ(fit.messages, expected);
  // The initialisation before the solve has been done; the parameters have not moved.
  EXPECT_EQ(fit.lambda, 0.001L);
  EXPECT_TRUE(NearRelative(fit.chi2, Chi2ByHand(data, kStart), 1e-15L));
  EXPECT_EQ(fit.state.bestChi2, fit.chi2);
  EXPECT_EQ(std::memcmp(&fit.parameters, &kStart, sizeof kStart), 0);
}

TEST(Steps, CovarianceCallChangesNothingElse) {
  const DataSet data(kTruth, 300, 2.5L, 3.0L);
  ParameterVector start = kStart;
  start[kM] = kTruth[kM];
  start[kA] = kTruth[kA];
  Fit fit(data, start, ListOf({6, 1, 4, 2, 3, 5}), 6);
  for (int call = 0; call < 4; ++call) {
    fit.Call();
    ASSERT_TRUE(fit.ok);
  }
  const ParameterVector parameters = fit.parameters;
  const Matrix curvature = fit.curvature;
  const long double chi2 = fit.chi2;
  fit.lambda = 0;
  fit.Call();
  ASSERT_TRUE(fit.ok);
  EXPECT_EQ(std::memcmp(&fit.parameters, &parameters, sizeof parameters), 0);
  EXPECT_EQ(fit.curvature, curvature);
  EXPECT_TRUE(SameBits(fit.chi2, chi2));
  EXPECT_EQ(fit.lambda, 0.0L);

  const Matrix& c = fit.covariance;
  for (int i = 1; i <= kMatrixSize; ++i) {
    for (int j = 1; j <= kMatrixSize; ++j) EXPECT_EQ(c[i][j], c[j][i]) << i << "," << j;
  }
  for (int fixed : {kM, kA}) {
    for (int j = 1; j <= kMatrixSize; ++j) {
      EXPECT_EQ(c[fixed][j], 0.0L);
      EXPECT_EQ(c[j][fixed], 0.0L);
    }
  }
  // In LISTA order the covariance is the inverse of the curvature. Scaled by the curvature's
  // diagonal the product is compared with the identity.
  const ParameterList& l = fit.lista;
  for (int i = 1; i <= fit.nf; ++i) {
    for (int j = 1; j <= fit.nf; ++j) {
      long double product = 0;
      for (int k = 1; k <= fit.nf; ++k) {
        const long double x = c[l[i]][l[k]] * std::sqrt(curvature[i][i] * curvature[k][k]);
        const long double y = curvature[k][j] / std::sqrt(curvature[k][k] * curvature[j][j]);
        product += x * y;
      }
      EXPECT_TRUE(Near(product, i == j ? 1 : 0, 1e-9L)) << i << "," << j;
    }
  }
}

// ---- SortCovariance ----------------------------------------------------------------------

TEST(SortCovariance, SpreadsTheFreeBlockOverParameterOrder) {
  const ParameterList lists[] = {
      ListOf({7, 2, 5, 1, 3, 4, 6, 8}),
      ListOf({3, 1, 2, 4, 5, 6, 7, 8}),
      ListOf({8, 7, 6, 5, 4, 3, 2, 1}),
      Identity(),
  };
  for (const ParameterList& lista : lists) {
    for (int nf = 1; nf <= kMatrixSize; ++nf) {
      // A symmetric block with distinct entries, in LISTA order; rubbish everywhere else.
      Matrix c;
      for (auto& row : c) row.fill(-5.5L);
      auto entry = [](int a, int b) { return 10.0L * std::max(a, b) + std::min(a, b); };
      for (int i = 1; i <= nf; ++i) {
        for (int j = 1; j <= nf; ++j) c[i][j] = entry(lista[i], lista[j]);
      }
      SortCovariance(c, kMatrixSize, lista, nf);
      std::vector<bool> free(kMatrixSize + 1, false);
      for (int i = 1; i <= nf; ++i) free[lista[i]] = true;
      for (int r = 1; r <= kMatrixSize; ++r) {
        for (int s = 1; s <= kMatrixSize; ++s) {
          const long double expected = free[r] && free[s] ? entry(r, s) : 0;
          EXPECT_EQ(c[r][s], expected) << "nf " << nf << " [" << r << "," << s << "]";
        }
      }
    }
  }
}

// ---- GAUSSJ ------------------------------------------------------------------------------

struct GaussCase {
  const char* name;
  int n;
  std::vector<std::vector<long double>> a;
  std::vector<long double> b;
};

std::vector<GaussCase> InvertibleCases() {
  std::vector<GaussCase> cases = {
      {"2x2 swap", 2, {{0, 1}, {1, 0}}, {3, -4}},
      {"3x3 zero diagonal", 3, {{0, 2, 1}, {1, 0, 3}, {4, 1, 0}}, {1, 2, 3}},
      {"3x3 symmetric", 3, {{4, 1, 2}, {1, 5, 3}, {2, 3, 6}}, {-1, 0.5L, 2}},
      {"4x4 ties", 4, {{1, 1, 0, 0}, {1, -1, 1, 0}, {0, 1, 1, -1}, {1, 0, 0, 1}}, {1, 1, 1, 1}},
  };
  // 8x8 with entries of very different size, not symmetric.
  GaussCase big{"8x8 scaled", 8, std::vector<std::vector<long double>>(8, std::vector<long double>(8)),
                std::vector<long double>(8)};
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      big.a[i][j] = std::sin(1.0L + i * 8 + j) * std::pow(10.0L, (i - j) / 2);
    }
    big.a[i][i] += 3;
    big.b[i] = std::cos(0.5L * i);
  }
  cases.push_back(big);
  return cases;
}

TEST(Gaussj, InvertsAndSolves) {
  for (const GaussCase& gc : InvertibleCases()) {
    // Elements outside the leading block, row and column 0 included, hold whatever was there.
    Matrix a;
    for (auto& row : a) row.fill(7);
    RhsMatrix b;
    for (auto& row : b) row.fill(7);
    for (int i = 1; i <= gc.n; ++i) {
      for (int j = 1; j <= gc.n; ++j) a[i][j] = gc.a[i - 1][j - 1];
      b[i][1] = gc.b[i - 1];
    }
    bool ok = false;
    std::vector<Message> messages;
    GAUSSJ(a, gc.n, b, 1, ok,
           [&](const std::string& line, MessageDestination d) { messages.emplace_back(line, d); });
    ASSERT_TRUE(ok) << gc.name;
    EXPECT_TRUE(messages.empty());
    // Multiplied back with the original matrix; the tolerance scales with the sizes of the terms.
    for (int i = 1; i <= gc.n; ++i) {
      long double lhs = 0, size = 0;
      for (int k = 1; k <= gc.n; ++k) {
        lhs += gc.a[i - 1][k - 1] * b[k][1];
        size += std::fabs(gc.a[i - 1][k - 1] * b[k][1]);
      }
      EXPECT_TRUE(Near(lhs, gc.b[i - 1], 1e-16L * size)) << gc.name << " row " << i;
      for (int j = 1; j <= gc.n; ++j) {
        long double product = 0;
        size = 0;
        for (int k = 1; k <= gc.n; ++k) {
          product += gc.a[i - 1][k - 1] * a[k][j];
          size += std::fabs(gc.a[i - 1][k - 1] * a[k][j]);
        }
        EXPECT_TRUE(Near(product, i == j ? 1 : 0, 1e-16L * size))
            << gc.name << " [" << i << "," << j << "]";
      }
    }
  }
}

TEST(Gaussj, OneByOne) {
  Matrix a{};
  RhsMatrix b{};
  a[1][1] = 4;
  b[1][1] = 2;
  bool ok = false;
  GAUSSJ(a, 1, b, 1, ok, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(a[1][1], 0.25L);
  EXPECT_EQ(b[1][1], 0.5L);
}

TEST(Gaussj, ReportsASingularMatrix) {
  const long double nan = std::nanl("");
  const GaussCase cases[] = {
      {"rank 1", 2, {{1, 2}, {2, 4}}, {1, 1}},
      {"zero", 3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {1, 2, 3}},
      {"zero row", 3, {{1, 2, 3}, {0, 0, 0}, {4, 5, 7}}, {1, 2, 3}},
      {"not a number", 2, {{nan, 1}, {1, 2}}, {1, 1}},
  };
  const std::vector<Message> expected{
      {"pause 2 in GAUSSJ - singular matrix", MessageDestination::kConsoleAndResultFile}};
  for (const GaussCase& gc : cases) {
    // Elements outside the leading block, row and column 0 included, hold whatever was there.
    Matrix a;
    for (auto& row : a) row.fill(7);
    RhsMatrix b;
    for (auto& row : b) row.fill(7);
    for (int i = 1; i <= gc.n; ++i) {
      for (int j = 1; j <= gc.n; ++j) a[i][j] = gc.a[i - 1][j - 1];
      b[i][1] = gc.b[i - 1];
    }
    bool ok = true;
    std::vector<Message> messages;
    GAUSSJ(a, gc.n, b, 1, ok,
           [&](const std::string& line, MessageDestination d) { messages.emplace_back(line, d); });
    EXPECT_FALSE(ok) << gc.name;
    EXPECT_EQ(messages, expected) << gc.name;
  }
}

// ---- ComputeCurvature --------------------------------------------------------------------

TEST(ComputeCurvature, MatchesTheSumsForTheTrendParameters) {
  // Outside the eclipse the derivatives for Fs, m and a are 1, x - t0 and (x - t0)².
  const ParameterVector p = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0.1L, 0.3926L, 0.025L, 0.4L);
  const int n = 40;
  std::vector<long double> times(n + 1), values(n + 1), errors(n + 1);
  for (int i = 1; i <= n; ++i) {
    times[i] = 3.0L + 0.01L * i;
    values[i] = 0.5L + 0.003L * std::sin(1.0L * i);
    errors[i] = 0.001L * (1 + (i % 3));
  }
  const ParameterList lista = ListOf({8, 5, 7, 1, 2, 3, 4, 6});
  const int nf = 3;
  Matrix curvature;
  for (auto& row : curvature) row.fill(-9.0L);
  Vector gradient;
  gradient.fill(-9.0L);
  long double chi2 = -1;
  ComputeCurvature(times.data(), values.data(), errors.data(), n, p, kParameterCount, lista, nf,
                   curvature, gradient, chi2);

  long double expectedCurvature[4][4] = {};
  long double expectedGradient[4] = {};
  long double expectedChi2 = 0;
  for (int i = 1; i <= n; ++i) {
    const long double dt = times[i] - 2.75L;
    const long double model = 0.1L + 0.3926L + 0.025L * dt + 0.4L * dt * dt;
    const long double derivs[4] = {0, dt * dt, 1, dt};  // in LISTA order: a, Fs, m
    const long double w = 1 / (errors[i] * errors[i]);
    const long double r = values[i] - model;
    for (int j = 1; j <= 3; ++j) {
      for (int k = 1; k <= 3; ++k) expectedCurvature[j][k] += derivs[j] * derivs[k] * w;
      expectedGradient[j] += r * derivs[j] * w;
    }
    expectedChi2 += r * r * w;
  }
  for (int j = 1; j <= 3; ++j) {
    for (int k = 1; k <= 3; ++k) {
      EXPECT_TRUE(NearRelative(curvature[j][k], expectedCurvature[j][k], 1e-8L)) << j << "," << k;
    }
    EXPECT_TRUE(Near(gradient[j], expectedGradient[j], 1e-8L * std::fabs(expectedCurvature[j][j])))
        << j;
  }
  EXPECT_TRUE(NearRelative(chi2, expectedChi2, 1e-15L));
  // Exactly symmetric, and nothing outside the leading block is touched.
  for (int j = 1; j <= 3; ++j) {
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(curvature[j][k], curvature[k][j]);
  }
  for (int j = 1; j <= kMatrixSize; ++j) {
    for (int k = 1; k <= kMatrixSize; ++k) {
      if (j > nf || k > nf) {
        EXPECT_EQ(curvature[j][k], -9.0L) << j << "," << k;
      }
    }
    if (j > nf) {
      EXPECT_EQ(gradient[j], -9.0L) << j;
    }
  }
}

}  // namespace
