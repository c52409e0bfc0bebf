// The fit campaign with random variations and its statistics.
#include "fit_campaign.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#include <cmath>
#include <optional>
#include <limits>

#include "number_text.h"
#include "text_file.h"
#include "windows1252.h"

namespace {

constexpr long double kUndefined = std::numeric_limits<long double>::quiet_NaN();

// Upper probability limits of the bands 1..5 (|deviation| below 0.5, 1, 1.5, 2, 2.5 sigma).
constexpr long double kBandLimits[] = {0.383L, 0.6826L, 0.8664L, 0.9546L, 0.9876L};

// The log is replaced as a whole, heading and chi² together: it never ends in a partly written
// number, and never holds lines of another evaluation that started or ended meanwhile. A chi²
// that is no finite number gets one fixed text, whatever sign or spelling the arithmetic left in it.
void WriteChi2Log(const std::string& fileName, long double chi2) {
  ReplaceFileContents(fileName, Chi2LogContents(chi2));
}

}  // namespace

void MeanAndSpread(const long double* values, int count, long double& mean, long double& spread) {
  long double sum = 0;
  int defined = 0;
  for (int k = 1; k <= count; ++k) {
    if (std::isnan(values[k])) continue;
    sum += values[k];
    ++defined;
  }
  if (defined == 0) {
    mean = spread = kUndefined;
    return;
  }
  mean = sum / defined;
  long double squares = 0;
  for (int k = 1; k <= count; ++k) {
    if (std::isnan(values[k])) continue;
    squares += (values[k] - mean) * (values[k] - mean);
  }
  spread = std::sqrt(squares / (defined > 1 ? defined - 1 : defined));
}

std::string Chi2LogContents(long double chi2) { return Chi2LogContents(chi2, kChi2NotFinite); }

std::string Chi2LogContents(long double chi2, const std::string& notFinite) {
  const std::string line = std::isfinite(chi2) ? FixedText(chi2, 10, 3) : notFinite;
  return kChi2LogHeading + Utf8ToWindows1252(line) + "\r\n";
}

void MersenneTwisterRandom::Seed(std::uint64_t seed) { engine_.seed(seed); }

std::unique_ptr<RandomSource> MersenneTwisterRandom::Copy() const {
  return std::make_unique<MersenneTwisterRandom>(*this);
}

void MersenneTwisterRandom::Discard(unsigned long long count) { engine_.discard(count); }

long double MersenneTwisterRandom::Uniform() {
  // Exact in the 64-bit mantissa, so at most 1 - 2^-64.
  return std::ldexp(static_cast<long double>(engine_()), -64);
}

long double SignOf(long double x) { return x >= 0 ? 1.0L : -1.0L; }

long double VaryValue(long double value, long double sigma, RandomSource& random) {
  const long double u1 = random.Uniform();
  int band = 1;
  while (band <= 5 && !(u1 < kBandLimits[band - 1])) ++band;
  const long double u2 = random.Uniform();
  const long double sign = SignOf((u2 - 0.5L) * 2);
  const long double offset = sigma * 0.5L * (band - 1) + u1 * 0.5L * sigma;
  return value + sign * offset;
}

int FreeParameterCount(bool varySlope, bool varyQuadratic) {
  if (!varySlope) return 6;
  return varyQuadratic ? 8 : 7;
}

bool ParameterFree(const EvaluationInputs& inputs, int index) {
  if (inputs.held[index]) return false;
  return index <= FreeParameterCount(inputs.varySlope, inputs.varyQuadratic);
}

void ResetFitState(const EvaluationInputs& inputs, FitWork& work) {
  work.parameters = inputs.startValues;
  int next = 0;
  for (int i = 1; i <= kMatrixSize; ++i)
    if (ParameterFree(inputs, i)) work.lista[++next] = i;
  work.freeCount = next;
  for (int i = 1; i <= kMatrixSize; ++i)
    if (!ParameterFree(inputs, i)) work.lista[++next] = i;
  work.fitter.modelOptions = inputs.model;
}

namespace {

struct Message {
  CoreMessage message;
  MessageDestination destination;
};

// The fitter's own lines (its diagnostics, written in src/fit) pass through as they are.
Message FitterLine(const std::string& line, MessageDestination destination) {
  return {Say("fit.line", {{"text", line}}), destination};
}

// One way a fit can end, with everything the campaign takes from it.
struct FitEnding {
  bool failed = false;
  bool ok = true;                  // the ok flag of the fit's last MRQMIN call
  bool chi2FromPrevious = false;   // the fitter left chi² alone: it is still the previous fit's
  long double chi2 = 0;            // otherwise the chi² variable when the fit ended
  std::vector<Message> messages;   // the fitter's and the campaign's lines, in order
  FitWork work;                    // the fit state at the end (parameters: the fitted vector)
};

// A fit run without knowing the previous fit's chi². Its first stopping test compares the first
// call's chi² with it, so both ways on are kept: the fit ending after that call, and the fit going
// on. When the first call already ends the fit (failure), `onward` holds that ending.
struct FitRecord {
  unsigned long long draws = 0;  // random numbers drawn for the varied fluxes
  bool firstCallEnds = false;
  long double firstChi2 = 0;
  FitEnding stopped;
  FitEnding onward;
  std::vector<long double> varied;  // the varied fluxes, 1-based
};

// Copies the fit state, without the fitter's message sink, which stays the receiver's own.
void CopyFitState(const FitWork& from, FitWork& to) {
  to.parameters = from.parameters;
  to.lista = from.lista;
  to.freeCount = from.freeCount;
  to.covariance = from.covariance;
  to.curvature = from.curvature;
  to.fitter.gradient = from.fitter.gradient;
  to.fitter.bestChi2 = from.fitter.bestChi2;
  to.fitter.modelOptions = from.fitter.modelOptions;
}

// The fit state without the fitter's work space, small enough to keep per fit.
FitWork Snapshot(const FitWork& work) {
  FitWork copy;
  CopyFitState(work, copy);
  return copy;
}

// A failed fit: its reason (none when the fitter said it), then campaign.failed.
void Fail(FitEnding& ending, std::optional<CoreMessage> reason) {
  ending.failed = true;
  ending.ok = false;
  if (reason) ending.messages.push_back({std::move(*reason), MessageDestination::kConsoleAndResultFile});
  ending.messages.push_back({Say("campaign.failed"), MessageDestination::kConsoleAndResultFile});
}

// A fit that stops with every free parameter at its start value took no step at all: its "result"
// would be the start values, so it counts as failed.
bool NeverMoved(const EvaluationInputs& inputs, const FitWork& work) {
  for (int j = 1; j <= work.freeCount; ++j) {
    const int i = work.lista[j];
    if (!(work.parameters[i] == inputs.startValues[i])) return false;
  }
  return true;
}

CoreMessage NeverMovedReason(std::int32_t k) { return Say("campaign.fit_never_moved", {{"fit", IntegerText(k)}}); }

CoreMessage NotFiniteReason(std::int32_t k) { return Say("campaign.fit_not_finite", {{"fit", IntegerText(k)}}); }

// Fit k on the varied fluxes record.varied, from a fresh state (parameters at the start values,
// LISTA 1..8). `work` is the caller's, reused from fit to fit for its work space.
void RunFit(const EvaluationInputs& inputs, const DataSet& data, std::int32_t k, FitWork& work,
            FitRecord& record) {
  ResetFitState(inputs, work);
  std::vector<Message>* sink = &record.onward.messages;
  work.fitter.messages = [&sink](const std::string& line, MessageDestination destination) {
    sink->push_back(FitterLine(line, destination));
  };
  const long double* values = record.varied.data();
  auto call = [&](long double& chi2, long double& lambda, bool& ok) {
    MRQMIN(data.times.data(), values, data.fluxErrors.data(), data.pointCount, work.parameters,
           kParameterCount, work.lista, work.freeCount, work.covariance, work.curvature, chi2,
           lambda, ok, work.fitter);
  };
  auto finish = [&](FitEnding& ending, long double chi2, bool ok) {
    ending.chi2 = chi2;
    ending.ok = ok;
    work.fitter.messages = nullptr;
    ending.work = Snapshot(work);
  };

  // The first call. A chi² it leaves alone is the previous fit's.
  long double chi2 = std::numeric_limits<long double>::quiet_NaN();
  long double lambda = -0.1L;
  bool ok = true;
  call(chi2, lambda, ok);
  FitEnding& onward = record.onward;
  onward.chi2FromPrevious = lambda < 0;
  if (!ok || !std::isfinite(chi2)) {
    // Not finite while taken from the previous fit cannot happen: that fit would have failed.
    record.firstCallEnds = true;
    Fail(onward, ok ? std::optional<CoreMessage>(NotFiniteReason(k)) : std::nullopt);
    finish(onward, chi2, false);
    return;
  }
  record.firstChi2 = chi2;

  // Ending after the first call: the covariance call on a copy of the state.
  if (NeverMoved(inputs, work)) {
    FitEnding& stopped = record.stopped;
    stopped.messages = onward.messages;
    Fail(stopped, NeverMovedReason(k));
    stopped.chi2 = chi2;
    stopped.work = Snapshot(work);
  } else {
    FitEnding& stopped = record.stopped;
    stopped.messages = onward.messages;
    FitWork copy = Snapshot(work);
    copy.fitter.messages = [&stopped](const std::string& line, MessageDestination destination) {
      stopped.messages.push_back(FitterLine(line, destination));
    };
    long double zero = 0;
    bool finalOk = true;
    MRQMIN(data.times.data(), values, data.fluxErrors.data(), data.pointCount, copy.parameters,
           kParameterCount, copy.lista, copy.freeCount, copy.covariance, copy.curvature, chi2, zero,
           finalOk, copy.fitter);
    stopped.chi2 = chi2;
    stopped.ok = finalOk;
    copy.fitter.messages = nullptr;
    stopped.work = Snapshot(copy);
    // A matrix that stays singular at the end leaves no covariance: the fit has failed.
    if (!finalOk) Fail(stopped, std::nullopt);
  }

  // Going on, exactly as the loop of a fit does from its second call.
  for (int calls = 1;; ++calls) {
    if (calls > 1) {
      const long double previous = chi2;
      call(chi2, lambda, ok);
      if (!ok) {
        Fail(onward, std::nullopt);
        finish(onward, chi2, false);
        return;
      }
      if (!std::isfinite(chi2)) {
        Fail(onward, NotFiniteReason(k));
        finish(onward, chi2, false);
        return;
      }
      if (std::fabs(previous - chi2) < 0.1L && previous > chi2) break;
    }
    if (calls == kMaxFitIterations) {
      Fail(onward, Say("campaign.fit_no_convergence", {{"fit", IntegerText(k)}, {"steps", IntegerText(kMaxFitIterations)}}));
      finish(onward, chi2, false);
      return;
    }
  }
  if (NeverMoved(inputs, work)) {
    Fail(onward, NeverMovedReason(k));
    finish(onward, chi2, false);
    return;
  }
  lambda = 0;
  call(chi2, lambda, ok);
  if (!ok) Fail(onward, std::nullopt);
  finish(onward, chi2, ok);
}

// Fit k of a copy (CampaignOptions::copies) on record.varied (FitCopy); only `onward` is used,
// and it never takes chi² from another fit.
void RunCopyFit(const EvaluationInputs& inputs, const DataSet& data, std::int32_t k, FitWork& work,
                FitRecord& record) {
  FitEnding& ending = record.onward;
  work.fitter.messages = [&ending](const std::string& line, MessageDestination destination) {
    ending.messages.push_back(FitterLine(line, destination));
  };
  const CopyFitOutcome outcome = FitCopy(inputs, data, record.varied.data(), k, work);
  work.fitter.messages = nullptr;
  if (outcome.failed) Fail(ending, outcome.reason);
  ending.chi2 = outcome.chi2;
  ending.ok = outcome.ok;
  ending.work = Snapshot(work);
}

void Emit(const EvaluationOutput& output, const std::vector<Message>& messages) {
  for (const Message& m : messages) output.Tell(m.message, m.destination);
}

// Hands out the fits in order with their varied fluxes, and collects their records.
class FitQueue {
 public:
  FitQueue(const EvaluationInputs& inputs, const DataSet& data, RandomSource& random,
           std::int32_t fitCount, const CopyMaker& copies)
      : inputs_(inputs),
        data_(data),
        copies_(copies),
        random_(random),
        records_(fitCount + 1),
        doneFlags_(fitCount + 1, false) {}

  // The next fit to run and its record with the varied fluxes drawn, or 0 when none is left.
  std::int32_t Take(FitRecord*& record) {
    std::lock_guard<std::mutex> lock(drawMutex_);
    if (next_ > limit_.load() || next_ >= static_cast<std::int32_t>(records_.size())) return 0;
    const std::int32_t k = next_++;
    auto fresh = std::make_unique<FitRecord>();
    fresh->varied.resize(data_.pointCount > 0 ? data_.pointCount + 1 : 1);
    const unsigned long long before = random_.draws;
    if (copies_) {
      copies_(k, random_, fresh->varied.data());
    } else {
      for (int i = 1; i <= data_.pointCount; ++i)
        fresh->varied[i] = VaryValue(data_.measuredFluxes[i], data_.fluxErrors[i], random_);
    }
    fresh->draws = random_.draws - before;
    record = fresh.get();
    std::lock_guard<std::mutex> recordsLock(recordsMutex_);
    records_[k] = std::move(fresh);
    return k;
  }

  void Done(std::int32_t k) {
    {
      std::lock_guard<std::mutex> lock(recordsMutex_);
      doneFlags_[k] = true;
    }
    ready_.notify_all();
  }

  void Failed(std::exception_ptr error) {
    {
      std::lock_guard<std::mutex> lock(recordsMutex_);
      if (!error_) error_ = error;
    }
    Stop(0);
    ready_.notify_all();
  }

  // Waits until fit k's record is complete; rethrows a worker's exception.
  std::unique_ptr<FitRecord> Wait(std::int32_t k) {
    std::unique_lock<std::mutex> lock(recordsMutex_);
    ready_.wait(lock, [&] {
      return error_ || (static_cast<std::size_t>(k) < doneFlags_.size() && doneFlags_[k]);
    });
    if (error_) std::rethrow_exception(error_);
    return std::move(records_[k]);
  }

  // No fit after `last` is handed out any more.
  void Stop(std::int32_t last) {
    std::int32_t current = limit_.load();
    while (last < current && !limit_.compare_exchange_weak(current, last)) {
    }
  }

  const EvaluationInputs& inputs_;
  const DataSet& data_;
  const CopyMaker& copies_;

 private:
  // The source, counting the numbers drawn from it.
  struct CountedSource : RandomSource {
    explicit CountedSource(RandomSource& s) : source(s) {}
    long double Uniform() override {
      ++draws;
      return source.Uniform();
    }
    RandomSource& source;
    unsigned long long draws = 0;
  } random_;
  std::mutex drawMutex_;
  std::int32_t next_ = 1;
  std::atomic<std::int32_t> limit_{std::numeric_limits<std::int32_t>::max()};
  std::mutex recordsMutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<FitRecord>> records_;
  std::vector<bool> doneFlags_;
  std::exception_ptr error_;
};

void Work(FitQueue& queue) {
  try {
    auto work = std::make_unique<FitWork>();
    FitRecord* record = nullptr;
    while (const std::int32_t k = queue.Take(record)) {
      (queue.copies_ ? RunCopyFit : RunFit)(queue.inputs_, queue.data_, k, *work, *record);
      queue.Done(k);
    }
  } catch (...) {
    queue.Failed(std::current_exception());
  }
}

}  // namespace

int CampaignThreadCount(int requested) {
  if (requested > 0) return requested;
  if (const char* text = std::getenv("ECLIPSEFIT_THREADS")) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && value > 0 && value <= 1024) return static_cast<int>(value);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

bool RunFitCampaign(const EvaluationInputs& inputs, DataSet& data, RandomSource& random,
                    const EvaluationOutput& output, const std::string& chi2LogFileName,
                    CampaignResults& results, const CampaignOptions& options) {
  results.completedFits = 0;
  results.failedCopies = 0;
  results.cancelled = false;
  long double chi2 = 10;
  bool ok = true;
  const std::int32_t fitCount = inputs.variationCount > 0 ? inputs.variationCount : 0;
  results.fitCount = fitCount;

  // Threads draw ahead of the fits that run, from a copy: `random` itself skips the numbers of the
  // fits that ran when the campaign ends. A source without a copy is drawn from fit by fit.
  const std::unique_ptr<RandomSource> copy = random.Copy();
  int threads = copy != nullptr ? CampaignThreadCount(options.threads) : 1;
  if (threads > fitCount) threads = fitCount > 0 ? fitCount : 1;

  FitQueue queue(inputs, data, copy != nullptr ? *copy : random, fitCount, options.copies);
  for (int j = 1; j <= data.pointCount; ++j) data.firstFitModel[j] = data.fluxes[j];
  std::unique_ptr<FitWork> inlineWork;
  std::vector<std::thread> workers;
  struct Joiner {
    FitQueue& queue;
    std::vector<std::thread>& workers;
    ~Joiner() {
      queue.Stop(0);
      for (std::thread& worker : workers) worker.join();
    }
  } joiner{queue, workers};
  if (threads > 1) {
    // Under a limit on threads or address space the campaign runs on the threads the system
    // starts, down to none: every thread count gives the same results.
    for (int t = 0; t < threads; ++t) {
      try {
        workers.emplace_back(Work, std::ref(queue));
      } catch (const std::system_error&) {
        break;
      }
    }
    if (workers.empty()) threads = 1;
  }
  if (threads <= 1) inlineWork = std::make_unique<FitWork>();

  std::unique_ptr<FitRecord> last;
  FitWork lastWork;
  std::vector<Message> firstFailure;
  unsigned long long drawsOfFitsRun = 0;
  for (std::int32_t k = 1; k <= fitCount; ++k) {
    std::unique_ptr<FitRecord> record;
    if (threads > 1) {
      record = queue.Wait(k);
    } else {
      FitRecord* taken = nullptr;
      queue.Take(taken);
      (options.copies ? RunCopyFit : RunFit)(inputs, data, k, *inlineWork, *taken);
      queue.Done(k);
      record = queue.Wait(k);
    }
    const long double previous = chi2;
    const bool stopsAtFirst = !options.copies && !record->firstCallEnds &&
                              std::fabs(previous - record->firstChi2) < 0.1L &&
                              previous > record->firstChi2;
    FitEnding& ending = stopsAtFirst ? record->stopped : record->onward;
    // A failed copy is counted and left out, without its lines; a failed variation ends the campaign.
    const bool failed = ending.failed && !options.copies;
    if (failed) queue.Stop(k);
    if (!options.copies || !ending.failed) Emit(output, ending.messages);
    if (ending.failed && options.copies) {
      // The first failed copy's reason is told should too many fail (without its campaign.failed).
      if (results.failedCopies++ == 0)
        firstFailure.assign(ending.messages.begin(), ending.messages.end() - (ending.messages.empty() ? 0 : 1));
    } else {
      chi2 = ending.chi2FromPrevious ? previous : ending.chi2;
      ok = ending.ok;
    }
    if (!ending.failed) {
      const std::int32_t slot = results.completedFits + 1;
      results.fitted[slot] = ending.work.parameters;
      results.fitChi2[slot] = chi2;
      if (slot == 1) {
        for (int j = 1; j <= data.pointCount; ++j)
          data.firstFitModel[j] = OptionsModelFlux(inputs.model, results.fitted[1], data.times[j]);
      }
      EclipseDurations(results.fitted[slot], results.tE[slot], results.tD[slot], results.fwhm[slot]);
      results.completedFits = slot;
    }
    lastWork = Snapshot(ending.work);
    drawsOfFitsRun += record->draws;
    last = std::move(record);
    if (options.progress) options.progress(k, fitCount);
    if (failed) break;
    if (k < fitCount && options.stop && options.stop()) {
      results.cancelled = true;
      break;
    }
  }

  queue.Stop(0);
  for (std::thread& worker : workers) worker.join();
  workers.clear();

  if (last) {
    // As after fitting one variation after another: the last fit's varied fluxes and state, and
    // the random numbers of the fits that ran drawn and no more (below).
    for (int i = 1; i <= data.pointCount; ++i) data.variedFluxes[i] = last->varied[i];
    CopyFitState(lastWork, results.work);
  }
  if (copy != nullptr) random.Discard(drawsOfFitsRun);
  if (options.copies && results.failedCopies > MostFailedCopies(fitCount)) {
    output.Tell(Say("campaign.too_many_failed_copies", {{"failed", IntegerText(results.failedCopies)},
                                                        {"copies", IntegerText(fitCount)},
                                                        {"most", IntegerText(MostFailedCopies(fitCount))}}),
                MessageDestination::kConsoleAndResultFile);
    Emit(output, firstFailure);
    output.Tell(Say("campaign.failed"), MessageDestination::kConsoleAndResultFile);
    ok = false;
  }
  results.chi2 = chi2;
  results.ok = ok;
  if (!chi2LogFileName.empty()) WriteChi2Log(chi2LogFileName, chi2);
  return ok;
}

std::int32_t MostFailedCopies(std::int32_t copies) { return copies > 0 ? copies / 10 : 0; }

bool CampaignComplete(const CampaignResults& results) {
  return results.completedFits + results.failedCopies >= results.fitCount &&
         results.failedCopies <= MostFailedCopies(results.fitCount);
}

void ComputeStatistics(std::int32_t n, CampaignResults& results) {
  const int count = n < results.completedFits ? n : results.completedFits;
  results.statisticsFitCount = count > 0 ? count : 0;
  for (int j = 1; j <= kParameterCount; ++j) {
    if (count > 1) {
      long double sum = 0;
      for (int k = 1; k <= count; ++k) sum += results.fitted[k][j];
      const long double mean = sum / count;
      long double squares = 0;
      for (int k = 1; k <= count; ++k)
        squares += (results.fitted[k][j] - mean) * (results.fitted[k][j] - mean);
      results.parameterMeans[j] = mean;
      results.parameterSpreads[j] = std::sqrt(squares / (count - 1));
    } else if (count == 1) {
      results.parameterMeans[j] = results.fitted[1][j];
      results.parameterSpreads[j] = 0;
    } else {
      results.parameterMeans[j] = kUndefined;
      results.parameterSpreads[j] = kUndefined;
    }
  }
  const int used = count > 0 ? count : 0;
  MeanAndSpread(results.tE.data(), used, results.tEMean, results.tESpread);
  MeanAndSpread(results.tD.data(), used, results.tDMean, results.tDSpread);
  MeanAndSpread(results.fwhm.data(), used, results.fwhmMean, results.fwhmSpread);
}
