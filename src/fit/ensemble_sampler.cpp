// The ensemble sampler's loop, its stretch move, the start checks and the pool of threads that
// evaluates the log posteriors of a half-step.
#include "ensemble_sampler.h"

#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "natural_log.h"

namespace {

// Runs an ensemble of walkers in half-steps, moving each half with the other half as its
// reference. Sample checks the start, fills in missing log probabilities, then for each half draws
// proposals and acceptance numbers, evaluates the proposals in the pool and accepts or rejects
// them in order. Random numbers are drawn on the calling thread and the pool only evaluates, so
// the thread count does not alter the random stream. The state carries the generator along with
// the walkers, which lets a later call continue from it.
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

// Scales a 64-bit draw into [0, 1). A long double with a 64-bit significand holds the product
// exactly, so even the largest draw stays below 1.
long double Uniform(std::mt19937_64& random) { return static_cast<long double>(random()) * 0x1p-64L; }

// Takes the high 64 bits of draw times n, which lies in [0, n): a draw of 2^63 with n = 10 gives
// 5. Each call uses exactly one draw; n must be positive for the result to be a valid index.
int Index(std::mt19937_64& random, std::size_t n) {
  return static_cast<int>((static_cast<unsigned __int128>(random()) * n) >> 64);
}

// Calls task(i) for i in [0, count) on `threads` threads (the caller is one of them): thread w takes
// i = w, w + threads, ... Each task writes only its own slot, so the outcome does not depend on the
// schedule.
class EvaluationPool {
 public:
  // Threads start in the constructor body, after the mutex, conditions and counters exist;
  // workers_ is declared before them, so starting threads in its initialiser would be too early.
  explicit EvaluationPool(int threads) : threadCount_(threads < 1 ? 1 : threads) {
    for (int w = 1; w < threadCount_; ++w) workers_.emplace_back([this, w] { Work(w); });
  }
  ~EvaluationPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    start_.notify_all();
    // Joining must finish before the members go, as the workers use them and destroying a joinable
    // std::thread terminates the program.
    for (auto& worker : workers_) worker.join();
  }
  EvaluationPool(const EvaluationPool&) = delete;
  EvaluationPool& operator=(const EvaluationPool&) = delete;

  // Blocks until every worker has finished its share. With 3 threads and count 8 the caller takes
  // 0, 3, 6, worker 1 takes 1, 4, 7 and worker 2 takes 2, 5.
  void Run(int count, const std::function<void(int)>& task) {
    if (threadCount_ == 1) {
      for (int i = 0; i < count; ++i) task(i);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Only a pointer is kept, which is valid because Run does not return while a worker may
      // still use it.
      task_ = &task;
      count_ = count;
      // Counts all workers, even those with no index to take, since each one reports back.
      busy_ = threadCount_ - 1;
      ++generation_;
    }
    start_.notify_all();
    for (int i = 0; i < count; i += threadCount_) task(i);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
  }

 private:
  void Work(int w) {
    long long seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // Comparing generations handles spurious wakeups and also a worker that reaches the wait
      // after the notification: it sees the new number and goes straight on.
      start_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
      const std::function<void(int)>* task = task_;
      const int count = count_;
      // The evaluations run unlocked, otherwise the workers would take turns instead of working in
      // parallel.
      lock.unlock();
      for (int i = w; i < count; i += threadCount_) (*task)(i);
      lock.lock();
      // Decrementing under the mutex also makes the results written by this worker visible to the
      // caller once its wait ends.
      if (--busy_ == 0) done_.notify_one();
    }
  }

  const int threadCount_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  const std::function<void(int)>* task_ = nullptr;
  int count_ = 0;
  int busy_ = 0;
  long long generation_ = 0;
  bool quit_ = false;
};

// Whether the walkers span all d dimensions (see Sample).
bool SpansTheSpace(const Walkers& walkers, std::size_t d) {
  // A stretch move stays on the line through two walkers, so an ensemble lying in a
  // lower-dimensional plane would never leave it. The check looks for such a plane through the
  // correlation matrix.
  const std::size_t k = walkers.size();
  std::vector<long double> mean(d, 0);
  for (const auto& w : walkers)
    for (std::size_t j = 0; j < d; ++j) mean[j] += w[j];
  for (auto& m : mean) m /= k;
  std::vector<std::vector<long double>> c(d, std::vector<long double>(d, 0));
  for (const auto& w : walkers)
    for (std::size_t i = 0; i < d; ++i)
      for (std::size_t j = 0; j <= i; ++j) c[i][j] += (w[i] - mean[i]) * (w[j] - mean[j]);
  // A coordinate equal in all walkers has zero scatter and would cause a division by zero below.
  for (std::size_t i = 0; i < d; ++i)
    if (!(c[i][i] > 0) || !std::isfinite(c[i][i])) return false;
  std::vector<long double> scale(d);
  for (std::size_t i = 0; i < d; ++i) scale[i] = std::sqrt(c[i][i]);
  // Scaling to unit diagonal makes the pivot threshold independent of the units; it also cancels
  // the missing division by the walker count.
  for (std::size_t i = 0; i < d; ++i)
    for (std::size_t j = 0; j <= i; ++j) c[i][j] /= scale[i] * scale[j];
  // Cholesky of the correlation matrix (lower triangle, in place).
  for (std::size_t j = 0; j < d; ++j) {
    long double pivot = c[j][j];
    for (std::size_t m = 0; m < j; ++m) pivot -= c[j][m] * c[j][m];
    // The pivot is the share of coordinate j's variance that the earlier coordinates do not
    // explain. Two perfectly correlated coordinates give 1 - 1 * 1 = 0 and fail.
    if (!(pivot > 1e-10L)) return false;
    c[j][j] = std::sqrt(pivot);
    for (std::size_t i = j + 1; i < d; ++i) {
      long double s = c[i][j];
      for (std::size_t m = 0; m < j; ++m) s -= c[i][m] * c[j][m];
      c[i][j] = s / c[j][j];
    }
  }
  return true;
}

bool NotFinite(long double logProbability) { return std::isnan(logProbability) || logProbability == kInfinity; }

}  // namespace

// Moves each walker along its line to a random partner from the other half. The caller must size
// proposals and logFactors to the active half beforehand.
void StretchMove::Propose(const Walkers& active, const Walkers& complement, std::mt19937_64& random,
                          Walkers& proposals, std::vector<long double>& logFactors) const {
  for (std::size_t k = 0; k < active.size(); ++k) {
    const std::vector<long double>& x = active[k];
    const std::vector<long double>& c = complement[Index(random, complement.size())];
    const long double root = (a_ - 1) * Uniform(random) + 1;
    // Gives z between 1/a and a with density proportional to 1/sqrt(z). For a = 2 and a uniform of
    // 0.5, root is 1.5 and z is 1.125.
    const long double z = root * root / a_;
    proposals[k].resize(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) proposals[k][j] = c[j] + z * (x[j] - c[j]);
    // This volume term for the stretch in d dimensions is needed in the acceptance ratio to keep
    // the target distribution invariant.
    logFactors[k] = (static_cast<long double>(x.size()) - 1) * NaturalLog(z);
  }
}

SamplerState StartState(Walkers walkers, std::uint64_t seed) {
  SamplerState state;
  state.walkers = std::move(walkers);
  state.random.seed(seed);
  state.accepted.assign(state.walkers.size(), 0);
  return state;
}

bool Usable(SamplerTermination termination) {
  return termination == SamplerTermination::kCompleted || termination == SamplerTermination::kStopped;
}

SamplerRun Sample(const LogPosterior& logPosterior, const Move& move, SamplerState start,
                  const SamplerOptions& options, const SamplerHooks& hooks) {
  SamplerRun run;
  run.state = std::move(start);
  SamplerState& state = run.state;
  const std::size_t walkerCount = state.walkers.size();
  const std::size_t d = walkerCount == 0 ? 0 : state.walkers[0].size();
  // At least 2d walkers leave at least d in each half.
  if (d == 0 || walkerCount < 2 * d) {
    run.termination = SamplerTermination::kTooFewWalkers;
    return run;
  }
  for (const auto& w : state.walkers) {
    bool finite = w.size() == d;
    for (std::size_t j = 0; finite && j < d; ++j) finite = std::isfinite(w[j]);
    if (!finite) {
      run.termination = SamplerTermination::kDegenerateStart;
      return run;
    }
  }
  if (!SpansTheSpace(state.walkers, d)) {
    run.termination = SamplerTermination::kDegenerateStart;
    return run;
  }
  if (state.accepted.size() != walkerCount) state.accepted.assign(walkerCount, 0);

  EvaluationPool pool(options.threads);
  const int keepEvery = options.keepEvery < 1 ? 1 : options.keepEvery;
  run.chain.walkers = static_cast<int>(walkerCount);
  run.chain.dimension = static_cast<int>(d);
  run.chain.keepEvery = keepEvery;

  // A state that already has one log probability per walker is not evaluated again, so it must
  // come from the same posterior.
  if (state.logProbabilities.size() != walkerCount) {
    state.logProbabilities.assign(walkerCount, 0);
    pool.Run(static_cast<int>(walkerCount),
             [&](int k) { state.logProbabilities[k] = logPosterior(state.walkers[k]); });
    for (std::size_t k = 0; k < walkerCount; ++k) {
      if (NotFinite(state.logProbabilities[k])) {
        run.termination = SamplerTermination::kNotFinite;
        run.notFinitePoint = state.walkers[k];
        // Cleared so that a later call with this state evaluates the walkers afresh instead of
        // trusting a partial check.
        state.logProbabilities.clear();
        return run;
      }
      if (state.logProbabilities[k] == -kInfinity) {
        run.termination = SamplerTermination::kStartOutsideSupport;
        state.logProbabilities.clear();
        return run;
      }
    }
  }

  // label[k]: the half of walker k; the fixed split puts the first K/2 walkers in half 0.
  std::vector<int> label(walkerCount);
  for (std::size_t k = 0; k < walkerCount; ++k) label[k] = k < walkerCount / 2 ? 0 : 1;
  Walkers active, complement, proposals;
  std::vector<std::size_t> members;
  std::vector<long double> logFactors, uniforms, proposalLogs;
  for (long long step = 0; step < options.steps; ++step) {
    // Taken before any random draw of the step, so a failure in the second half can also undo the
    // first half's moves and the generator.
    const SamplerState before = state;
    const long long proposalsBefore = run.chain.proposals, acceptedBefore = run.chain.acceptedProposals;
    if (options.randomSplit) {
      // Alternating labels are set first and then shuffled, so the halves differ by at most one
      // walker: 9 walkers always split 5 and 4.
      for (std::size_t k = 0; k < walkerCount; ++k) label[k] = static_cast<int>(k % 2);
      for (std::size_t i = walkerCount - 1; i > 0; --i) std::swap(label[i], label[Index(state.random, i + 1)]);
    }
    for (int h = 0; h < 2; ++h) {
      members.clear();
      active.clear();
      complement.clear();
      // Rebuilt for each half, so the second half sees the positions just accepted in the first.
      for (std::size_t k = 0; k < walkerCount; ++k) {
        if (label[k] == h) {
          members.push_back(k);
          active.push_back(state.walkers[k]);
        } else {
          complement.push_back(state.walkers[k]);
        }
      }
      const std::size_t count = members.size();
      proposals.assign(count, {});
      logFactors.assign(count, 0);
      move.Propose(active, complement, state.random, proposals, logFactors);
      uniforms.resize(count);
      // One number is drawn per proposal before the outcomes are known, which keeps the random
      // stream independent of the log posterior values.
      for (auto& u : uniforms) u = Uniform(state.random);
      proposalLogs.assign(count, 0);
      pool.Run(static_cast<int>(count), [&](int k) { proposalLogs[k] = logPosterior(proposals[k]); });
      for (std::size_t k = 0; k < count; ++k) {
        if (NotFinite(proposalLogs[k])) {
          run.termination = SamplerTermination::kNotFinite;
          run.notFinitePoint = proposals[k];
          // Restores the whole step; the proposal counters live in the chain and are put back
          // separately.
          state = before;
          run.chain.proposals = proposalsBefore;
          run.chain.acceptedProposals = acceptedBefore;
          return run;
        }
        const std::size_t walker = members[k];
        const long double logRatio = logFactors[k] + proposalLogs[k] - state.logProbabilities[walker];
        ++run.chain.proposals;
        // A proposal outside the support has a ratio of -infinity, and nothing compares below
        // that, so it is rejected without a special case.
        if (NaturalLog(uniforms[k]) < logRatio) {
          state.walkers[walker] = proposals[k];
          state.logProbabilities[walker] = proposalLogs[k];
          ++state.accepted[walker];
          ++run.chain.acceptedProposals;
        }
      }
    }
    ++state.steps;
    // Counts steps of this call, not of the whole state: keepEvery 5 with 12 steps stores after
    // steps 5 and 10. A rejected walker is stored again at its old position, as the chain's
    // weights require.
    if ((step + 1) % keepEvery == 0) {
      for (const auto& w : state.walkers) run.chain.positions.insert(run.chain.positions.end(), w.begin(), w.end());
      run.chain.logProbabilities.insert(run.chain.logProbabilities.end(), state.logProbabilities.begin(),
                                        state.logProbabilities.end());
    }
    // Called after the step is complete and stored, so stopping here leaves a state that can be
    // continued.
    if (hooks.progress && !hooks.progress(step + 1)) {
      run.termination = SamplerTermination::kStopped;
      return run;
    }
  }
  run.termination = SamplerTermination::kCompleted;
  return run;
}
