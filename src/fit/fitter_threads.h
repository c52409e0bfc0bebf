// The fitter's threads: how many share out a step over a number of points, the points' pieces, and
// running the pieces (used by the fitter in levenberg_marquardt.cpp only).
#pragma once

#include <algorithm>
#include <array>
#include <exception>
#include <thread>

#include "eclipse_model.h"

namespace fitter_threads {

// The most threads one step shares out over.
constexpr int kMaxFitterThreads = 64;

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

// work(part) for part = 0..parts-1, all but the first on threads of their own; a part whose
// thread cannot be started (a limit on threads or address space) runs on the caller's.
template <typename Work>
void OnThreads(int parts, const Work& work) {
  if (parts <= 1) {
    work(0);
    return;
  }
  // Parts first..parts-1 started in turn; from the first that cannot be started (no thread, or
  // no memory for one) the caller runs them.
  std::array<std::thread, kMaxFitterThreads> pool;
  int started = 1;
  try {
    for (; started < parts && started < kMaxFitterThreads; ++started)
      pool[started] = std::thread([&work, part = started] { work(part); });
  } catch (const std::exception&) {
  }
  for (int part = started; part < parts; ++part) work(part);
  work(0);
  for (int part = 1; part < started; ++part) pool[part].join();
}


}  // namespace fitter_threads
