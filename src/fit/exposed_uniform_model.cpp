// The exposed model of two uniform disks: the model's pass over the points and its derivative
// columns, formed sub-sample by sub-sample as OptionsModelFlux (exposure.cpp) sums ModelFlux.
#include "exposed_uniform_model.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "exposed_uniform_kernel.h"
#include "model_kernel.h"

using exposed_uniform_kernel::ExposedUniform;
using model_kernel::kDerivativeStep;

namespace {

// finish(i, sum) with the sum of Sum<kIndex> at times[i] for i = from.. as long as every
// sub-sample of the point takes a closed case; returns the first i where one does not (or last).
// Kept out of line so that the loop holds no call and keeps what it can in registers.
template <int kIndex, typename Finish>
__attribute__((noinline)) int ClosedRun(const ExposedUniform& k, const long double* times, int from,
                                        int last, Finish& finish) {
  int i = from;
  for (; i < last; ++i) {
    long double sum;
    if (!k.Sum<kIndex>(times[i], sum)) break;
    finish(i, sum);
  }
  return i;
}

// ClosedFluxSums for the points i = from..to-1 that ApartAt found, without the test.
template <typename Emit>
__attribute__((noinline)) void ApartFluxRun(const ExposedUniform& k, const long double* times,
                                            int from, int to, Emit& emit) {
  for (int i = from; i < to; ++i) {
    auto emitHere = [&](int n, long double sum) { emit(i, n, sum); };
    k.ClosedFluxSums(times[i], emitHere, ExposedUniform::kAllApart);
  }
}

// ClosedRun for the sums of FluxSums: emit(i, n, sum) where the first and the last sub-sample
// decide, finish(i, sums) with all four where each sub-sample is tested.
template <typename Emit, typename Finish>
__attribute__((noinline)) int ClosedFluxRun(const ExposedUniform& k, const long double* times,
                                            int from, int last, Emit& emit, Finish& finish) {
  int i = from;
  for (; i < last; ++i) {
    auto emitHere = [&](int n, long double sum) { emit(i, n, sum); };
    if (k.ClosedFluxSums(times[i], emitHere)) continue;
    long double sums[4];
    if (!k.FluxSums<true>(times[i], sums)) break;
    finish(i, sums);
  }
  return i;
}

// finish(i, sum) for i = from..to-1 with the sum of ClosedSum for the disks apart: the points that
// ApartAt found (Sum<kIndex>'s sums there, without the test).
template <typename Finish>
__attribute__((noinline)) void ApartRun(const ExposedUniform& k, const long double* times, int from,
                                        int to, long double origin, Finish& finish) {
  for (int i = from; i < to; ++i) finish(i, k.ClosedSum(times[i], origin, k.plain.apart));
}

// finish(i, sum) with the sum of Sum<kIndex> at times[i] for every i in first..last-1; with kept,
// PairedSum appends the geometries it forms to it.
template <int kIndex, typename Finish>
void SumRange(const ExposedUniform& k, const long double* times, int first, int last,
              Finish finish, std::vector<SubsampleGeometries::Entry>* kept = nullptr) {
  if constexpr (kIndex == 0 || kIndex == kT0) {
    // The points apart at either end without the test of each (for the whole range only).
    if (first == 0) {
      const long double origin = kIndex == kT0 ? k.movedT0 : k.t0;
      const ExposedUniform::ApartEnds ends = k.ApartAt(times, last, origin);
      ApartRun(k, times, 0, ends.left, origin, finish);
      ApartRun(k, times, ends.right, last, origin, finish);
      first = ends.left;
      last = ends.right;
    }
  }
  int i = first;
  while (i < last) {
    i = ClosedRun<kIndex>(k, times, i, last, finish);
    if (i >= last) break;
    finish(i, k.PairedSum<kIndex>(times[i], i, kept));
    ++i;
  }
}

inline long double ExposedDifference(long double sum, int subsamples, long double value) {
  const long double flux = sum / subsamples;
  return flux == value ? 0.0L : (flux - value) / kDerivativeStep;
}

// OptionsDerivativeColumns for an exposure with uniform disks: column n of out for indices[n]
// (each 1..8, each once; duplicates and other indices are the caller's).
void Columns(const ExposedUniform& k, const long double* times, const ModelPoint* points,
             int count, const int* indices, int indexCount, long double* const* out,
             DerivativeSupportRange* window, const std::vector<SubsampleGeometries::Entry>* kept) {
  const SubsampleGeometries::Entry* keptNext = kept != nullptr ? kept->data() : nullptr;
  const SubsampleGeometries::Entry* keptEnd = kept != nullptr ? kept->data() + kept->size() : nullptr;
  long double* column[kParameterCount + 1] = {};
  for (int n = 0; n < indexCount; ++n) column[indices[n]] = out[n];
  // The points at either end whose v, p and Rp columns are certainly +0.
  int first = 0, last = count;
  if (column[kV] != nullptr || column[kP] != nullptr || column[kRp] != nullptr) {
    // Flat holds for every point before ends.left and from ends.right on by its first test.
    ExposedUniform::ApartEnds ends{0, count};
    if (k.apartByDistance) ends = k.ApartAt(times, count, k.t0, k.apartBoth);
    first = ends.left;
    while (first < count && k.Flat(times[first])) ++first;
    last = std::max(ends.right, first);
    while (last > first && k.Flat(times[last - 1])) --last;
  }
  if (window != nullptr) *window = {first, last};
  // Inside the window too (a body wholly hidden for a while between the contacts) a point whose
  // v, p and Rp columns are certainly +0 is not summed again.
  std::vector<char> flat;
  if (column[kV] != nullptr || column[kP] != nullptr || column[kRp] != nullptr) {
    flat.resize(static_cast<std::size_t>(last - first));
    for (int i = first; i < last; ++i) flat[i - first] = k.Flat(times[i]);
  }
  auto geometryColumn = [&](auto index, long double* into) {
    if (into == nullptr) return;
    constexpr int kIndex = decltype(index)::value;
    for (int i = 0; i < first; ++i) into[i] = 0;
    int i = first;
    while (i < last) {
      if (flat[i - first]) {
        into[i++] = 0;
        continue;
      }
      int end = i + 1;
      while (end < last && !flat[end - first]) ++end;
      SumRange<kIndex>(k, times, i, end, [&](int point, long double sum) {
        into[point] = ExposedDifference(sum, k.subsamples, points[point].value);
      });
      i = end;
    }
    for (int i = last; i < count; ++i) into[i] = 0;
  };
  if (long double* into = column[kT0]) {
    SumRange<kT0>(k, times, 0, count, [&](int i, long double sum) {
      into[i] = ExposedDifference(sum, k.subsamples, points[i].value);
    });
  }
  geometryColumn(std::integral_constant<int, kV>{}, column[kV]);
  geometryColumn(std::integral_constant<int, kP>{}, column[kP]);
  geometryColumn(std::integral_constant<int, kRp>{}, column[kRp]);
  if (column[kFs] || column[kFp] || column[kM] || column[kA]) {
    long double* const fluxColumns[4] = {column[kFs], column[kFp], column[kM], column[kA]};
    auto emit = [&](int i, int n, long double sum) {
      if (long double* into = fluxColumns[n])
        into[i] = ExposedDifference(sum, k.subsamples, points[i].value);
    };
    auto finish = [&](int i, const long double* sums) {
      for (int n = 0; n < 4; ++n) emit(i, n, sums[n]);
    };
    const ExposedUniform::ApartEnds ends = k.ApartAt(times, count, k.t0);
    ApartFluxRun(k, times, 0, ends.left, emit);
    ApartFluxRun(k, times, ends.right, count, emit);
    int i = ends.left;
    while (i < ends.right) {
      i = ClosedFluxRun(k, times, i, ends.right, emit, finish);
      if (i >= ends.right) break;
      long double sums[4];
      k.FluxSums<false>(times[i], sums, i, &keptNext, keptEnd);
      finish(i, sums);
      ++i;
    }
  }
}

}  // namespace

void EvaluateExposedUniformPoints(const ParameterVector& parameters, const long double* offsets,
                                  int subsamples, const long double* times, int count,
                                  ModelPoint* points,
                                  std::vector<SubsampleGeometries::Entry>* kept) {
  const ExposedUniform uniform(parameters, offsets, subsamples);
  auto finish = [&](int point, long double sum) { points[point].value = sum / subsamples; };
  SumRange<0>(uniform, times, 0, count, finish, kept);
}

void ExposedUniformColumns(const ParameterVector& parameters, const long double* offsets,
                           int subsamples, const long double* times, const ModelPoint* points,
                           int count, const int* indices, int indexCount, long double* const* out,
                           DerivativeSupportRange* window,
                           const std::vector<SubsampleGeometries::Entry>* kept) {
  const ExposedUniform uniform(parameters, offsets, subsamples);
  Columns(uniform, times, points, count, indices, indexCount, out, window, kept);
}
