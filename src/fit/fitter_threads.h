// The fitter's threads: how many share out a step over a number of points, the points' pieces, and
// running the pieces (used by the fitter in levenberg_marquardt.cpp only).
#pragma once

#include <algorithm>

#include "eclipse_model.h"
#include "parts_on_threads.h"

namespace fitter_threads {

// The most threads one step shares out over, as many as OnThreads starts.
constexpr int kMaxFitterThreads = parts_on_threads::kMaxThreads;

// The threads that share out `count` points: at most `threads`, each with at least `perThread`
// points, at least the caller's own.
inline int ThreadsFor(int threads, int count, int perThread) {
  if (threads <= 1 || count <= 0) return 1;
  const int most = count / perThread;
  return std::max(1, std::min(std::min(threads, most), kMaxFitterThreads));
}

// Points first..last-1 of piece `part` of `parts` equal pieces of 0..count-1.
inline DerivativeSupportRange Piece(int count, int part, int parts) {
  const long long n = count > 0 ? count : 0;
  return {static_cast<int>(n * part / parts), static_cast<int>(n * (part + 1) / parts)};
}

using parts_on_threads::OnThreads;

}  // namespace fitter_threads
