// The Levenberg-Marquardt fitter: MRQMIN with its curvature routine, the Gauss-Jordan solver GAUSSJ
// and the covariance sort. All arithmetic is long double.
#include "levenberg_marquardt.h"

#include "fitter_threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

using fitter_threads::OnThreads;
using fitter_threads::Piece;
using Vector = std::array<long double, kMatrixSize + 1>;

int ThreadsFor(int threads, int count) {
  return fitter_threads::ThreadsFor(threads, count, kPointsPerFitterThread);
}

void Report(const MessageSink& messages, const char* line, MessageDestination destination) {
  if (messages) messages(line, destination);
}

}  // namespace

bool CompleteList(ParameterList& lista, int np, int nf, const MessageSink& messages) {
  int next = nf + 1;
  for (int j = 1; j <= np; ++j) {
    int occurrences = 0;
    for (int k = 1; k <= nf; ++k) {
      if (lista[k] == j) ++occurrences;
    }
    if (occurrences == 0) {
      // With entries outside 1..np more indices are missing than there is room for; the count
      // still goes on so that the check below reports it.
      if (next <= kMatrixSize) lista[next] = j;
      ++next;
    } else if (occurrences > 1) {
      Report(messages, "pause 1 in routine MRQMIN", MessageDestination::kConsoleAndResultFile);
      Report(messages, "Improper permutation in LISTA", MessageDestination::kConsoleOnly);
      return false;
    }
  }
  if (next != np + 1) {
    Report(messages, "pause 2 in routine MRQMIN", MessageDestination::kConsoleAndResultFile);
    Report(messages, "Improper permutation in LISTA", MessageDestination::kConsoleOnly);
    return false;
  }
  return true;
}

namespace {

void ClearSums(int nf, Matrix& curvature, Vector& gradient) {
  for (int j = 1; j <= nf; ++j) {
    for (int k = 1; k <= j; ++k) curvature[j][k] = 0;
    gradient[j] = 0;
  }
}

// Sums over the points: *into[c] += (dj[i] · w[i]) · with[c][i] for i ascending, for c < kSums
// (at most 6), each sum in a register of its own.
template <int kSums>
void SumRun(const long double* dj, const long double* w, std::size_t n,
            const long double* const* with, long double* const* into) {
  static_assert(kSums >= 1 && kSums <= 6);
  const long double* c[6];
  long double s[6];
  for (int k = 0; k < 6; ++k) {
    c[k] = with[k < kSums ? k : 0];
    s[k] = k < kSums ? *into[k] : 0;
  }
  long double s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3], s4 = s[4], s5 = s[5];
  const long double *c0 = c[0], *c1 = c[1], *c2 = c[2], *c3 = c[3], *c4 = c[4], *c5 = c[5];
  for (std::size_t i = 0; i < n; ++i) {
    const long double u = dj[i] * w[i];
    s0 += u * c0[i];
    if constexpr (kSums > 1) s1 += u * c1[i];
    if constexpr (kSums > 2) s2 += u * c2[i];
    if constexpr (kSums > 3) s3 += u * c3[i];
    if constexpr (kSums > 4) s4 += u * c4[i];
    if constexpr (kSums > 5) s5 += u * c5[i];
  }
  *into[0] = s0;
  if constexpr (kSums > 1) *into[1] = s1;
  if constexpr (kSums > 2) *into[2] = s2;
  if constexpr (kSums > 3) *into[3] = s3;
  if constexpr (kSums > 4) *into[4] = s4;
  if constexpr (kSums > 5) *into[5] = s5;
}

// The sums of one row that run over the same points.
struct SumGroup {
  DerivativeSupportRange range;
  int count = 0;
  std::array<const long double*, kMatrixSize + 1> with{};
  std::array<long double*, kMatrixSize + 1> into{};
};

// Runs every sum of a group over its points, up to six at a time.
void RunGroup(const long double* dj, const long double* w, const SumGroup& group) {
  const int first = group.range.first;
  const std::size_t n = static_cast<std::size_t>(group.range.last - first);
  if (group.range.last <= first) return;
  std::array<const long double*, kMatrixSize + 1> with{};
  for (int c = 0; c < group.count; ++c) with[c] = group.with[c] + first;
  const long double* const* from = with.data();
  long double* const* into = group.into.data();
  int k = 0;
  for (; k + 6 <= group.count; k += 6) SumRun<6>(dj + first, w + first, n, from + k, into + k);
  switch (group.count - k) {
    case 5: SumRun<5>(dj + first, w + first, n, from + k, into + k); break;
    case 4: SumRun<4>(dj + first, w + first, n, from + k, into + k); break;
    case 3: SumRun<3>(dj + first, w + first, n, from + k, into + k); break;
    case 2: SumRun<2>(dj + first, w + first, n, from + k, into + k); break;
    case 1: SumRun<1>(dj + first, w + first, n, from + k, into + k); break;
    default: break;
  }
}

// Adds the curvature and gradient of every point to curvature[1..nf][k <= j] and gradient[1..nf],
// the model values model[1..pointCount] of `parameters` and the weights already known. Only the
// derivatives the free parameters need are formed. Every sum takes its terms point by point in
// ascending order, as a loop over the points adding each point's terms would; running over the
// points once per sum keeps the sum in a register.
//
// Where a column is +0 (v, p and Rp outside the eclipse, see DerivativeSupport) the sums with it
// run only over the points where it can differ from +0. The terms left out are then (dj w) · (+0)
// or ((+0) w) · c, zeros of either sign as long as the weights, the other columns, their products
// with the weights and the residuals are finite; and adding a zero of either sign to a sum that
// started at +0 leaves it as it is (such a sum never becomes -0: x + y is -0 only for two -0). That
// premise holds when chi² and every diagonal sum come out finite (a diagonal term (dj w) dj is
// finite only if dj, dj w and w are, chi²'s terms r r w only if r and w are). When one does not, the
// sums are formed again over all points.
void AccumulateCurvature(const long double* times, const long double* values,
                         const ModelPoint* model, const long double* weights, int pointCount,
                         const ParameterVector& parameters, int np, const ParameterList& lista,
                         int nf, Matrix& curvature, Vector& gradient, CurvatureColumns& work,
                         long double chi2, const ModelOptions& options = {}, int threads = 1,
                         bool fallBack = true) {
  const std::size_t n = pointCount > 0 ? static_cast<std::size_t>(pointCount) : 0;
  const int count = static_cast<int>(n);
  const int last = np < kParameterCount ? np : kParameterCount;
  const int parts = ThreadsFor(threads, count);
  // Column c holds the derivatives of parameter c at the points 1..n (from index 0); column 0 is
  // zero, for an index the model does not differentiate.
  if (work.derivatives.size() < (kParameterCount + 1) * (n + 1)) {
    work.derivatives.assign((kParameterCount + 1) * (n + 1), 0.0L);
  }
  work.residuals.resize(n + 1);
  const std::size_t stride = n + 1;
  auto columnOf = [&](int index) { return index >= 1 && index <= last ? index : 0; };
  auto column = [&](int index) -> long double* {
    return work.derivatives.data() + columnOf(index) * stride;
  };
  std::array<bool, kParameterCount + 1> wanted{};
  for (int j = 1; j <= nf; ++j) {
    if (lista[j] >= 1 && lista[j] <= last) {
      wanted[lista[j]] = true;
    } else if (!wanted[0]) {
      wanted[0] = true;
      std::fill(column(0), column(0) + stride, 0.0L);
    }
  }
  std::array<DerivativeSupportRange, kParameterCount + 1> support{};
  support.fill({0, count});
  const bool sparse = std::isfinite(chi2);
  // The columns with the options in one pass over the points and their sub-samples.
  int optionIndices[kParameterCount];
  int optionColumns = 0;
  if (options.Active()) {
    for (int c = 1; c <= kParameterCount; ++c)
      if (wanted[c]) optionIndices[optionColumns++] = c;
  }
  // The columns of Fs, Fp, m and a in one pass when all four are wanted (they are the whole
  // points' columns; the geometry does not move with them).
  const bool fluxColumns = !options.Active() && last == kParameterCount && wanted[kFs] &&
                           wanted[kFp] && wanted[kM] && wanted[kA];
  // One window for v, p and Rp together (a zero column inside it adds zeros): the sums of a row
  // then run over at most two ranges. Outside its window a column is never read (the sums with
  // it run inside it) until the fallback below forms it whole.
  if (sparse && !options.Active() && (wanted[kV] || wanted[kP] || wanted[kRp])) {
    const DerivativeSupportRange joint =
        GeometrySupport(parameters, model + 1, count, wanted[kV], wanted[kP], wanted[kRp]);
    for (const int c : {kV, kP, kRp})
      if (wanted[c]) support[c] = joint;
  }
  long double* residuals = work.residuals.data();
  // The options' columns are formed whole; each piece says where its v, p and Rp columns can
  // differ from +0, and the sums with them run inside the union of those windows. The geometry the
  // model pass kept serves a single piece (it was formed for exactly those times).
  std::vector<DerivativeSupportRange> optionWindows(static_cast<std::size_t>(parts > 0 ? parts : 1),
                                                    DerivativeSupportRange{0, 0});
  // Every column and residual is a point's own value: the threads take a piece of the points each.
  OnThreads(parts, [&](int part) {
    const DerivativeSupportRange piece = Piece(count, part, parts);
    const int size = piece.last - piece.first;
    if (optionColumns > 0 && size > 0) {
      long double* outs[kParameterCount];
      for (int k = 0; k < optionColumns; ++k) outs[k] = column(optionIndices[k]) + piece.first;
      OptionsDerivativeColumns(options, parameters, times + 1 + piece.first, model + 1 + piece.first,
                               size, optionIndices, optionColumns, outs,
                               &optionWindows[static_cast<std::size_t>(part)],
                               parts == 1 ? &work.subsampleGeometries : nullptr);
    }
    if (fluxColumns && size > 0)
      ModelFluxDerivativeColumns(parameters, model + 1 + piece.first, size, column(kFs) + piece.first,
                                 column(kFp) + piece.first, column(kM) + piece.first,
                                 column(kA) + piece.first);
    for (int c = 1; c <= kParameterCount && !options.Active(); ++c) {
      if (!wanted[c]) continue;
      if (fluxColumns && (c == kFs || c == kFp || c == kM || c == kA)) continue;
      const int first = std::max(support[c].first, piece.first);
      const int end = std::min(support[c].last, piece.last);
      if (end > first)
        ModelDerivativeColumn(parameters, times + 1 + first, model + 1 + first, end - first, c,
                              column(c) + first);
    }
    for (int i = piece.first; i < piece.last; ++i) residuals[i] = values[i + 1] - model[i + 1].value;
  });
  if (optionColumns > 0 && sparse) {
    DerivativeSupportRange joint{count, 0};
    for (int part = 0; part < parts; ++part) {
      const DerivativeSupportRange piece = Piece(count, part, parts);
      const DerivativeSupportRange window = optionWindows[static_cast<std::size_t>(part)];
      if (piece.last <= piece.first || window.last <= window.first) continue;
      joint.first = std::min(joint.first, piece.first + window.first);
      joint.last = std::max(joint.last, piece.first + window.last);
    }
    if (joint.last <= joint.first) joint = {0, 0};
    for (const int c : {kV, kP, kRp}) support[c] = joint;
  }
  const long double* w = weights + 1;

  auto sums = [&](bool windowed) {
    // Row j takes the sums with the columns of lista[1..j] and, as its last, the gradient with the
    // residuals (u · residual has the bits of residual · u). Each group of sums is one task; the
    // threads take the tasks, largest first, each sum whole on one thread.
    struct Task {
      const long double* dj;
      SumGroup group;
    };
    std::vector<Task> tasks;
    for (int j = 1; j <= nf; ++j) {
      const int cj = columnOf(lista[j]);
      const long double* dj = column(lista[j]);
      std::array<SumGroup, kMatrixSize + 1> groups{};
      int groupCount = 0;
      auto add = [&](const long double* with, long double* into, int ck) {
        DerivativeSupportRange range{0, count};
        if (windowed) {
          range.first = std::max(support[cj].first, support[ck].first);
          range.last = std::min(support[cj].last, support[ck].last);
        }
        int g = 0;
        while (g < groupCount && (groups[g].range.first != range.first ||
                                  groups[g].range.last != range.last))
          ++g;
        if (g == groupCount) groups[groupCount++].range = range;
        groups[g].with[groups[g].count] = with;
        groups[g].into[groups[g].count] = into;
        ++groups[g].count;
      };
      for (int k = 1; k <= j; ++k) add(column(lista[k]), &curvature[j][k], columnOf(lista[k]));
      add(residuals, &gradient[j], 0);
      for (int g = 0; g < groupCount; ++g) tasks.push_back({dj, groups[g]});
    }
    if (parts <= 1) {
      for (const Task& task : tasks) RunGroup(task.dj, w, task.group);
      return;
    }
    auto cost = [](const Task& task) {
      return static_cast<long long>(task.group.range.last - task.group.range.first) *
             ((task.group.count + 5) / 6 * 2 + task.group.count);
    };
    std::stable_sort(tasks.begin(), tasks.end(),
                     [&cost](const Task& a, const Task& b) { return cost(a) > cost(b); });
    std::atomic<std::size_t> next{0};
    OnThreads(std::min<int>(parts, static_cast<int>(tasks.size())), [&](int) {
      for (std::size_t t = next++; t < tasks.size(); t = next++) RunGroup(tasks[t].dj, w, tasks[t].group);
    });
  };
  // Column 0 and the residuals count as non-zero everywhere.
  support[0] = {0, count};
  sums(sparse);
  if (!sparse || !fallBack) return;
  bool finite = true;
  for (int j = 1; j <= nf; ++j) finite = finite && std::isfinite(curvature[j][j]);
  if (finite) return;
  // The premise failed: every column over all points, every sum again.
  ClearSums(nf, curvature, gradient);
  for (int c = 1; c <= kParameterCount; ++c) {
    // (The options' columns are formed whole already.)
    if (!wanted[c] || options.Active() || (support[c].first == 0 && support[c].last == count))
      continue;
    OnThreads(parts, [&](int part) {
      const DerivativeSupportRange piece = Piece(count, part, parts);
      if (piece.last > piece.first)
        ModelDerivativeColumn(parameters, times + 1 + piece.first, model + 1 + piece.first,
                              piece.last - piece.first, c, column(c) + piece.first);
    });
  }
  sums(false);
}

// Model values (kept in model[1..pointCount]) and weights of every point, and chi². With
// weightErrors (the errors weights[i] were formed from, kept beside them) a weight is formed again
// only where its error has changed; an equal error gives the same weight, bit for bit.
long double EvaluateChi2(const long double* times, const long double* values,
                         const long double* errors, int pointCount,
                         const ParameterVector& parameters, ModelPoint* model,
                         long double* weights, const ModelOptions& options = {},
                         long double* weightErrors = nullptr, int threads = 1,
                         SubsampleGeometries* geometries = nullptr) {
  // The model and the weights point by point, a piece of the points on each thread; chi² in
  // point order. The sub-samples' geometry is kept for a single piece only.
  const int parts = ThreadsFor(threads, pointCount);
  if (geometries != nullptr) geometries->valid = false;
  OnThreads(parts, [&](int part) {
    const DerivativeSupportRange piece = Piece(pointCount, part, parts);
    if (piece.last > piece.first)
      EvaluateOptionsPoints(options, parameters, times + 1 + piece.first, piece.last - piece.first,
                            model + 1 + piece.first, parts == 1 ? geometries : nullptr);
    for (int i = piece.first + 1; i <= piece.last; ++i) {
      if (weightErrors == nullptr || !(weightErrors[i] == errors[i])) {
        weights[i] = 1 / (errors[i] * errors[i]);
        if (weightErrors != nullptr) weightErrors[i] = errors[i];
      }
    }
  });
  long double chi2 = 0;
  for (int i = 1; i <= pointCount; ++i) {
    const long double residual = values[i] - model[i].value;
    chi2 += residual * residual * weights[i];
  }
  return chi2;
}

// Whether a step is formed block by block (kBlockedFitPoints).
bool Blocked(int pointCount, int threads) {
  return pointCount >= kBlockedFitPoints && ThreadsFor(threads, pointCount) == 1;
}

// EvaluateChi2 block by block: chi² alone, in point order, the weights formed as EvaluateChi2
// forms them.
long double BlockedChi2(const long double* times, const long double* values, const long double* errors,
                        int pointCount, const ParameterVector& parameters, const ModelOptions& options,
                        CurvatureColumns& work) {
  work.blockModel.resize(kFitterBlockPoints + 1);
  ModelPoint* model = work.blockModel.data() + 1;
  long double chi2 = 0;
  for (int first = 0; first < pointCount; first += kFitterBlockPoints) {
    const int size = std::min(kFitterBlockPoints, pointCount - first);
    EvaluateOptionsPoints(options, parameters, times + 1 + first, size, model);
    for (int i = 0; i < size; ++i) {
      const long double error = errors[first + 1 + i];
      const long double weight = 1 / (error * error);
      const long double residual = values[first + 1 + i] - model[i].value;
      chi2 += residual * residual * weight;
    }
  }
  return chi2;
}

// AccumulateCurvature block by block: each block's model points and weights formed again, its
// columns and sums over its own points (the windows of v, p and Rp the block's: outside them the
// terms are zeros, as outside the whole series' windows), the sums carried on from block to block.
// The test of the windows' premise comes after the last block, and when it fails every sum is
// formed again over all points, block by block.
void BlockedCurvature(const long double* times, const long double* values, const long double* errors,
                      int pointCount, const ParameterVector& parameters, int np, const ParameterList& lista,
                      int nf, Matrix& curvature, Vector& gradient, CurvatureColumns& work, long double chi2,
                      const ModelOptions& options) {
  work.blockModel.resize(kFitterBlockPoints + 1);
  work.blockWeights.resize(kFitterBlockPoints + 1);
  auto pass = [&](long double chi2ForWindows) {
    for (int first = 0; first < pointCount; first += kFitterBlockPoints) {
      const int size = std::min(kFitterBlockPoints, pointCount - first);
      EvaluateOptionsPoints(options, parameters, times + 1 + first, size, work.blockModel.data() + 1,
                            &work.subsampleGeometries);
      for (int i = 1; i <= size; ++i) work.blockWeights[i] = 1 / (errors[first + i] * errors[first + i]);
      AccumulateCurvature(times + first, values + first, work.blockModel.data(), work.blockWeights.data(),
                          size, parameters, np, lista, nf, curvature, gradient, work, chi2ForWindows,
                          options, 1, false);
    }
  };
  pass(chi2);
  if (!std::isfinite(chi2)) return;
  bool finite = true;
  for (int j = 1; j <= nf; ++j) finite = finite && std::isfinite(curvature[j][j]);
  if (finite) return;
  ClearSums(nf, curvature, gradient);
  pass(std::numeric_limits<long double>::quiet_NaN());
}

void Reserve(FitterState& state, int pointCount) {
  const std::size_t size = pointCount > 0 ? static_cast<std::size_t>(pointCount) + 1 : 1;
  if (state.model.size() < size) state.model.resize(size);
  if (state.weights.size() < size || state.weightErrors.size() != state.weights.size()) {
    state.weights.resize(std::max(size, state.weights.size()));
    state.weightErrors.assign(state.weights.size(), std::numeric_limits<long double>::quiet_NaN());
  }
}

void MirrorCurvature(int nf, Matrix& curvature) {
  for (int j = 2; j <= nf; ++j) {
    for (int k = 1; k <= j - 1; ++k) curvature[k][j] = curvature[j][k];
  }
}

}  // namespace

void ComputeCurvature(const long double* times, const long double* values, const long double* errors,
                      int pointCount, const ParameterVector& parameters, int np,
                      const ParameterList& lista, int nf, Matrix& curvature, Vector& gradient,
                      long double& chi2) {
  std::vector<ModelPoint> model(pointCount > 0 ? pointCount + 1 : 1);
  std::vector<long double> weights(model.size());
  CurvatureColumns columns;
  ClearSums(nf, curvature, gradient);
  chi2 = EvaluateChi2(times, values, errors, pointCount, parameters, model.data(), weights.data());
  AccumulateCurvature(times, values, model.data(), weights.data(), pointCount, parameters, np,
                      lista, nf, curvature, gradient, columns, chi2);
  MirrorCurvature(nf, curvature);
}

void MRQMIN(const long double* times, const long double* values, const long double* errors,
            int pointCount, ParameterVector& parameters, int np, ParameterList& lista, int nf,
            Matrix& covariance, Matrix& curvature, long double& chi2, long double& lambda, bool& ok,
            FitterState& state) {
  ok = true;
  if (lambda < 0) {
    if (!CompleteList(lista, np, nf, state.messages)) {
      ok = false;
      return;
    }
    lambda = 0.001L;
    ClearSums(nf, curvature, state.gradient);
    if (Blocked(pointCount, state.threads)) {
      chi2 = BlockedChi2(times, values, errors, pointCount, parameters, state.modelOptions, state.columns);
      BlockedCurvature(times, values, errors, pointCount, parameters, np, lista, nf, curvature,
                       state.gradient, state.columns, chi2, state.modelOptions);
    } else {
      Reserve(state, pointCount);
      chi2 = EvaluateChi2(times, values, errors, pointCount, parameters, state.model.data(),
                          state.weights.data(), state.modelOptions, state.weightErrors.data(),
                          state.threads, &state.columns.subsampleGeometries);
      AccumulateCurvature(times, values, state.model.data(), state.weights.data(), pointCount,
                          parameters, np, lista, nf, curvature, state.gradient, state.columns,
                          chi2, state.modelOptions, state.threads);
    }
    MirrorCurvature(nf, curvature);
    state.bestChi2 = chi2;
  }

  RhsMatrix rhs{};
  for (int j = 1; j <= nf; ++j) {
    for (int k = 1; k <= nf; ++k) covariance[j][k] = curvature[j][k];
    covariance[j][j] = (lambda + 1) * curvature[j][j];
    rhs[j][1] = state.gradient[j];
  }
  GAUSSJ(covariance, nf, rhs, 1, ok, state.messages);
  if (!ok) return;

  Vector step{};
  for (int j = 1; j <= nf; ++j) step[j] = rhs[j][1];
  if (lambda == 0) {
    SortCovariance(covariance, np, lista, nf);
    return;
  }

  // Fixed parameters enter the trial at their current values.
  ParameterVector trial = parameters;
  for (int j = 1; j <= nf; ++j) trial[lista[j]] = parameters[lista[j]] + step[j];

  // chi² decides whether the trial is taken; its curvature and gradient are needed only then.
  const bool blocked = Blocked(pointCount, state.threads);
  if (blocked) {
    chi2 = BlockedChi2(times, values, errors, pointCount, trial, state.modelOptions, state.columns);
  } else {
    Reserve(state, pointCount);
    chi2 = EvaluateChi2(times, values, errors, pointCount, trial, state.model.data(),
                        state.weights.data(), state.modelOptions, state.weightErrors.data(),
                        state.threads, &state.columns.subsampleGeometries);
  }

  if (chi2 < state.bestChi2) {
    ClearSums(nf, covariance, step);
    if (blocked) {
      BlockedCurvature(times, values, errors, pointCount, trial, np, lista, nf, covariance, step,
                       state.columns, chi2, state.modelOptions);
    } else {
      AccumulateCurvature(times, values, state.model.data(), state.weights.data(), pointCount, trial,
                          np, lista, nf, covariance, step, state.columns, chi2,
                          state.modelOptions, state.threads);
    }
    MirrorCurvature(nf, covariance);
    lambda = 0.1L * lambda;
    state.bestChi2 = chi2;
    for (int j = 1; j <= nf; ++j) {
      for (int k = 1; k <= nf; ++k) curvature[j][k] = covariance[j][k];
      state.gradient[j] = step[j];
      parameters[lista[j]] = trial[lista[j]];
    }
  } else {
    lambda = 10 * lambda;
    chi2 = state.bestChi2;
  }
}

void GAUSSJ(Matrix& a, int n, RhsMatrix& b, int m, bool& ok, const MessageSink& messages) {
  ok = true;
  std::array<int, kMatrixSize + 1> pivotCount{};
  std::array<int, kMatrixSize + 1> rowIndex{};
  std::array<int, kMatrixSize + 1> columnIndex{};
  for (int i = 1; i <= n; ++i) {
    long double largest = 0;
    int pivotRow = 0;
    int pivotColumn = 0;
    for (int j = 1; j <= n; ++j) {
      if (pivotCount[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (pivotCount[k] != 0) continue;
        // Written as "not greater" so that ties and NaNs go to the element found last.
        if (!(largest > std::fabs(a[j][k]))) {
          largest = std::fabs(a[j][k]);
          pivotRow = j;
          pivotColumn = k;
        }
      }
    }
    ++pivotCount[pivotColumn];
    if (pivotRow != pivotColumn) {
      for (int l = 1; l <= n; ++l) std::swap(a[pivotRow][l], a[pivotColumn][l]);
      for (int l = 1; l <= m; ++l) std::swap(b[pivotRow][l], b[pivotColumn][l]);
    }
    rowIndex[i] = pivotRow;
    columnIndex[i] = pivotColumn;
    const long double pivot = a[pivotColumn][pivotColumn];
    if (pivot == 0 || std::isnan(pivot)) {
      Report(messages, "pause 2 in GAUSSJ - singular matrix",
             MessageDestination::kConsoleAndResultFile);
      ok = false;
      return;
    }
    const long double q = 1 / pivot;
    a[pivotColumn][pivotColumn] = 1;
    for (int l = 1; l <= n; ++l) a[pivotColumn][l] *= q;
    for (int l = 1; l <= m; ++l) b[pivotColumn][l] *= q;
    for (int row = 1; row <= n; ++row) {
      if (row == pivotColumn) continue;
      const long double f = a[row][pivotColumn];
      a[row][pivotColumn] = 0;
      for (int l = 1; l <= n; ++l) a[row][l] -= a[pivotColumn][l] * f;
      for (int l = 1; l <= m; ++l) b[row][l] -= b[pivotColumn][l] * f;
    }
  }
  for (int l = n; l >= 1; --l) {
    if (rowIndex[l] != columnIndex[l]) {
      for (int k = 1; k <= n; ++k) std::swap(a[k][rowIndex[l]], a[k][columnIndex[l]]);
    }
  }
}

void SortCovariance(Matrix& covariance, int np, const ParameterList& lista, int nf) {
  Matrix& c = covariance;
  for (int j = 1; j <= np - 1; ++j) {
    for (int i = j + 1; i <= np; ++i) c[i][j] = 0;
  }
  for (int i = 1; i <= nf - 1; ++i) {
    for (int j = i + 1; j <= nf; ++j) {
      if (lista[j] > lista[i]) {
        c[lista[j]][lista[i]] = c[i][j];
      } else {
        c[lista[i]][lista[j]] = c[i][j];
      }
    }
  }
  const long double keep = c[1][1];
  for (int j = 1; j <= np; ++j) {
    c[1][j] = c[j][j];
    c[j][j] = 0;
  }
  c[lista[1]][lista[1]] = keep;
  for (int j = 2; j <= nf; ++j) c[lista[j]][lista[j]] = c[1][j];
  for (int j = 2; j <= np; ++j) {
    for (int i = 1; i <= j - 1; ++i) c[i][j] = c[j][i];
  }
}
