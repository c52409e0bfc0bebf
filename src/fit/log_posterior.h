// The log posterior a sampler explores, as a sum of small pieces: prior objects (each the log density
// of one parameter and the line that echoes it) and one likelihood object.
//
// Conventions every piece keeps
// - theta is the sampler's parameter vector; a prior names the entry it applies to by index.
// - -infinity means "outside the support": the sampler rejects such a point and moves on.
// - NaN (or +infinity) is a bug in a piece; the sampler ends its run with a termination value of its
//   own. A prior with sigma <= 0 or low >= high is such a bug: check the bounds before building it.
// - Pieces are immutable after construction, may be evaluated on several threads at once, and do not
//   throw (the sampler's worker threads would end the program).
// The echo lines use the notation of the command line (NAME=MEAN±SIGMA, NAME=LOW..HIGH, in UTF-8,
// numbers with up to 10 significant digits and "." as the decimal separator): language-neutral.
#pragma once

#include <memory>
#include <string>
#include <vector>

class PriorPiece {
 public:
  virtual ~PriorPiece() = default;
  virtual long double LogDensity(const std::vector<long double>& theta) const = 0;
  virtual std::string Echo() const = 0;
};

// N(mean, sigma^2) on theta[index], normalised: -((x - mean) / sigma)^2 / 2 - ln sigma - ln(2 pi) / 2.
class GaussianPrior final : public PriorPiece {
 public:
  GaussianPrior(int index, std::string name, long double mean, long double sigma);
  long double LogDensity(const std::vector<long double>& theta) const override;
  std::string Echo() const override;  // "v=311.8±3.1"

 private:
  int index_;
  std::string name_;
  long double mean_, sigma_, logNormalisation_;
};

// Uniform on [low, high] for theta[index]: -ln(high - low) inside (ends included), -infinity outside.
class UniformPrior final : public PriorPiece {
 public:
  UniformPrior(int index, std::string name, long double low, long double high);
  long double LogDensity(const std::vector<long double>& theta) const override;
  std::string Echo() const override;  // "v=300..320"

 private:
  int index_;
  std::string name_;
  long double low_, high_, logDensity_;
};

// Log-uniform on [low, high] (0 < low < high) for theta[index], a scale parameter such as a noise
// time scale: density 1 / (x ln(high / low)) inside, -infinity outside.
class LogUniformPrior final : public PriorPiece {
 public:
  LogUniformPrior(int index, std::string name, long double low, long double high);
  long double LogDensity(const std::vector<long double>& theta) const override;
  std::string Echo() const override;  // "tau=0.002..30 (ln)"

 private:
  int index_;
  std::string name_;
  long double low_, high_, logNormalisation_;
};

class LikelihoodPiece {
 public:
  virtual ~LikelihoodPiece() = default;
  virtual long double LogLikelihood(const std::vector<long double>& theta) const = 0;
};

class LogPosterior {
 public:
  void AddPrior(std::shared_ptr<const PriorPiece> prior) { priors_.push_back(std::move(prior)); }
  void SetLikelihood(std::shared_ptr<const LikelihoodPiece> likelihood) { likelihood_ = std::move(likelihood); }

  // The sum of the priors' log densities and the log likelihood (0 without a likelihood). When the
  // priors already give -infinity the likelihood is not evaluated; a NaN from any piece is NaN.
  long double operator()(const std::vector<long double>& theta) const;

  // One line per prior, in the order they were added.
  std::vector<std::string> EchoLines() const;

 private:
  std::vector<std::shared_ptr<const PriorPiece>> priors_;
  std::shared_ptr<const LikelihoodPiece> likelihood_;
};
