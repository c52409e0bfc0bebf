// Numbered parts of a piece of work run on threads of their own, the caller's thread running the
// first part and every part whose thread cannot be started. Standard library only.
#pragma once

#include <array>
#include <exception>
#include <thread>

namespace parts_on_threads {

// The most threads OnThreads starts (the caller's own counted).
constexpr int kMaxThreads = 64;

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
  std::array<std::thread, kMaxThreads> pool;
  int started = 1;
  try {
    for (; started < parts && started < kMaxThreads; ++started)
      pool[started] = std::thread([&work, part = started] { work(part); });
  } catch (const std::exception&) {
  }
  for (int part = started; part < parts; ++part) work(part);
  work(0);
  for (int part = 1; part < started; ++part) pool[part].join();
}

}  // namespace parts_on_threads
