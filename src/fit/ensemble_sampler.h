// The affine-invariant ensemble sampler (Goodman & Weare 2010, as emcee runs it): K walkers in d
// dimensions, updated in two halves; each walker of one half gets a proposal from a Move that uses
// the other half, and is accepted with probability min(1, factor * p(proposal) / p(walker)).
//
// The halves: by default (as emcee's randomize_split) each step deals the walkers anew, a random
// permutation of the labels k mod 2 (Fisher-Yates, from the last position down) putting walker k in
// half label[k]; each half lists its walkers in index order. The fixed split (walkers 0..K/2-1,
// then the rest) is the other choice; it mixes more slowly (tau about 10 % longer on a 6-d Gaussian, as with emcee).
//
// Reproducibility: the random state is a 64-bit Mersenne Twister carried in the SamplerState value.
// Every draw of a step (the split at its start; per half the move's draws for all its walkers, then
// one acceptance uniform per walker, in walker order) is made on the calling thread before the
// half's log posteriors are evaluated; only those evaluations run in parallel, each writing its own
// slot. So the chain is the same bytes for every thread count, and a run continued from a returned
// state equals one long run.
//
// Random values: uniforms are k 2^-64 in [0, 1) from one 64-bit draw each (exact in long double);
// an index in [0, n) is the top of the 128-bit product draw * n. Acceptance compares ln u with the
// log ratio, u a uniform, using the repository's own logarithm.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "log_posterior.h"

using Walkers = std::vector<std::vector<long double>>;  // [walker][parameter]

// The proposal step of the sampler. Implementations are stateless (all randomness from `random`) and
// are called on the sampler's calling thread only.
class Move {
 public:
  virtual ~Move() = default;
  // For every walker active[k]: proposals[k] and logFactors[k], the log of the factor the move
  // multiplies the acceptance ratio by. complement is the other half of the ensemble. The output
  // vectors arrive sized to active.size().
  virtual void Propose(const Walkers& active, const Walkers& complement, std::mt19937_64& random,
                       Walkers& proposals, std::vector<long double>& logFactors) const = 0;
};

// The stretch move: a partner c drawn uniformly from the complement, z from g(z) ~ 1/sqrt(z) on
// [1/a, a] (z = ((a - 1) u + 1)^2 / a), proposal c + z (x - c), log factor (d - 1) ln z. Per walker
// the partner's index is drawn first, then u.
class StretchMove final : public Move {
 public:
  explicit StretchMove(long double a = 2) : a_(a) {}
  void Propose(const Walkers& active, const Walkers& complement, std::mt19937_64& random,
               Walkers& proposals, std::vector<long double>& logFactors) const override;

 private:
  long double a_;
};

struct SamplerState {
  Walkers walkers;
  // ln p of each walker; empty in a fresh state (the sampler evaluates them first).
  std::vector<long double> logProbabilities;
  std::mt19937_64 random;
  long long steps = 0;                // full steps (both halves) done since the start
  std::vector<long long> accepted;    // accepted proposals per walker since the start
};

// A fresh state: the start walkers and the seed of the random state.
SamplerState StartState(Walkers walkers, std::uint64_t seed);

// How a run ended. Only kCompleted and kStopped leave a chain that may be used (Usable).
enum class SamplerTermination {
  kNotRun,               // the sampler was not called; nothing to use
  kCompleted,            // every requested step was made
  kStopped,              // the progress hook asked to stop; the chain so far is sound
  kTooFewWalkers,        // refused: fewer than twice as many walkers as parameters
  kDegenerateStart,      // refused: the start walkers are not finite, not all of the parameter
                         // count, or do not span the parameter space (the ensemble then never can)
  kStartOutsideSupport,  // refused: a start walker has log posterior -infinity
  kNotFinite             // a log posterior was NaN or +infinity (a bug in a piece): the run ended at
                         // once; the chain up to the last full step is kept for diagnosis only
};
bool Usable(SamplerTermination termination);

struct SamplerOptions {
  long long steps = 1000;  // full steps to make in this run
  int threads = 1;         // threads evaluating the log posterior (the results do not depend on it)
  int keepEvery = 1;       // store every keepEvery-th step in the chain (thinning)
  bool randomSplit = true; // deal the walkers into the two halves anew at every step
};

struct SamplerHooks {
  // Called after every full step with the steps made in this run; false stops the run (kStopped).
  std::function<bool(long long stepsDone)> progress;
};

// The stored steps of one run: positions [stored step][walker][parameter] in one flat vector.
struct Chain {
  int walkers = 0;
  int dimension = 0;
  int keepEvery = 1;
  std::vector<long double> positions;
  std::vector<long double> logProbabilities;  // [stored step][walker]
  long long proposals = 0;                    // proposals made in this run (walkers x steps)
  long long acceptedProposals = 0;
  long long StoredSteps() const {
    return walkers == 0 ? 0 : static_cast<long long>(logProbabilities.size()) / walkers;
  }
  long double At(long long step, int walker, int parameter) const {
    return positions[(static_cast<std::size_t>(step) * walkers + walker) * dimension + parameter];
  }
};

struct SamplerRun {
  SamplerTermination termination = SamplerTermination::kNotRun;
  SamplerState state;  // after the last full step (the start state when refused)
  Chain chain;
  std::vector<long double> notFinitePoint;  // kNotFinite: the point whose log posterior was NaN/+inf
};

// Runs options.steps full steps from `start`. The refusals are checked before any step: at least
// 2 d walkers (d = the length of the first walker), all of length d and finite, and their centred
// spread of full rank (every Cholesky pivot of their correlation matrix above 1e-10, so that no
// parameter is, to that precision, a linear combination of the others).
SamplerRun Sample(const LogPosterior& logPosterior, const Move& move, SamplerState start,
                  const SamplerOptions& options, const SamplerHooks& hooks = {});
