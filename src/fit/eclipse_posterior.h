// The posterior of an eclipse light curve, as pieces of a LogPosterior: what is sampled (the free
// model parameters, in duration terms where possible, and the noise parameters), the prior that keeps
// the density flat in the model's own parameters, the noise parameters' priors, and the likelihood of
// the measured fluxes under white noise with a free error scale or white plus Ornstein-Uhlenbeck noise.
//
// The sampled vector theta: first the free parameters in parameter order (t0, v, p, Rp, Fs, Fp, m, a),
// where v and p become tE and tD when both are free (see eclipse_reparametrisation.h); then the noise
// parameters: the error scale s, and for the OU model its amplitude A and time scale tau.
// Held parameters keep the values given to the layout. With v or p held the durations are not
// independent, so the free ones are sampled as they are.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "chain_summary.h"
#include "eclipse_model.h"
#include "ensemble_sampler.h"
#include "log_posterior.h"
#include "model_options.h"
#include "ou_noise_likelihood.h"

enum class NoiseKind {
  kWhite,       // independent errors s sigma_i
  kWhiteAndOu,  // the same plus an OU component of amplitude A and time scale tau
};

using FreeFlags = std::array<bool, kParameterCount + 1>;  // [index 1..8], element 0 unused

class PosteriorLayout {
 public:
  // free[i]: model parameter i is sampled; values: the model vector whose held entries stay fixed
  // (its free entries are not used). reparametrise false keeps v and p as they are even when both
  // are free: the fallback for grazing events and transits, which have no inner contacts to sample.
  PosteriorLayout(const FreeFlags& free, const ParameterVector& values, NoiseKind noise,
                  bool reparametrise = true);

  // v and p both free: sampled as tE and tD.
  bool Reparametrised() const { return reparametrised_; }
  NoiseKind Noise() const { return noise_; }
  int Dimension() const { return static_cast<int>(indices_.size()) + NoiseDimension(); }
  int ModelDimension() const { return static_cast<int>(indices_.size()); }
  int NoiseDimension() const { return noise_ == NoiseKind::kWhite ? 1 : 3; }
  // The model (or sampling) index 1..8 of each of the first ModelDimension() entries of theta.
  const std::vector<int>& Indices() const { return indices_; }
  int ErrorScaleEntry() const { return ModelDimension(); }
  int AmplitudeEntry() const { return noise_ == NoiseKind::kWhite ? -1 : ModelDimension() + 1; }
  int TimeScaleEntry() const { return noise_ == NoiseKind::kWhite ? -1 : ModelDimension() + 2; }
  // "t0", "tE", "tD", "Rp", ..., then "s", "A", "tau": one name per entry of theta.
  std::vector<std::string> Names() const;

  // The model vector and the noise of theta, and the return value ln |d(model) / d(theta)| (0 when
  // not reparametrised); -infinity where theta is no non-grazing event (reparametrised only) or
  // theta has the wrong length. The noise of the white model has A = 0.
  long double Unpack(const std::vector<long double>& theta, ParameterVector& model, OuNoise& noise) const;
  // theta of a model vector and noise; false (theta unchanged) when the model vector is not a
  // non-grazing event and the layout is reparametrised.
  bool Pack(const ParameterVector& model, const OuNoise& noise, std::vector<long double>& theta) const;

 private:
  bool reparametrised_ = false;
  NoiseKind noise_;
  ParameterVector values_;
  std::vector<int> indices_;
};

// The prior flat in the model's parameters: ln |d(model) / d(theta)|, -infinity outside the
// layout's support. Echo "flat in t0, v, p, Rp, ..." (the free model parameters).
class FlatModelPrior final : public PriorPiece {
 public:
  explicit FlatModelPrior(PosteriorLayout layout) : layout_(std::move(layout)) {}
  long double LogDensity(const std::vector<long double>& theta) const override;
  std::string Echo() const override;

 private:
  PosteriorLayout layout_;
};

// A prior on the model's own parameters whatever is sampled: `prior` reads a vector of the eight
// model parameters at entries 0..7 (t0 at 0, v at 1, ..., a at 7), filled from theta by the layout.
class ModelParameterPrior final : public PriorPiece {
 public:
  ModelParameterPrior(PosteriorLayout layout, std::shared_ptr<const PriorPiece> prior)
      : layout_(std::move(layout)), prior_(std::move(prior)) {}
  long double LogDensity(const std::vector<long double>& theta) const override;
  std::string Echo() const override { return prior_->Echo(); }

 private:
  PosteriorLayout layout_;
  std::shared_ptr<const PriorPiece> prior_;
};

// The measurements: times in ascending order, fluxes and flux errors, one per time.
struct LightCurve {
  std::vector<long double> times, fluxes, errors;
};

// The noise parameters' priors: s log-uniform on [1e-3, 1e3]; for the OU model A uniform on
// [0, largest flux - smallest flux] and tau log-uniform on [smallest positive spacing of the times,
// their span].
std::vector<std::shared_ptr<const PriorPiece>> NoisePriors(const PosteriorLayout& layout,
                                                           const LightCurve& data);

// ln N(fluxes - model(theta); 0, C(noise(theta))): the model at every time with the options
// (OptionsModelFlux; ModelFlux itself without options), the covariance diag((s sigma_i)^2) for
// white noise, that plus A^2 exp(-|t_i - t_j| / tau) for the OU model (by the Kalman filter).
// -infinity outside the layout's support or where the covariance is not positive definite.
class EclipseLikelihood final : public LikelihoodPiece {
 public:
  EclipseLikelihood(PosteriorLayout layout, LightCurve data, ModelOptions options);
  long double LogLikelihood(const std::vector<long double>& theta) const override;

 private:
  PosteriorLayout layout_;
  LightCurve data_;
  ModelOptions options_;
  long double sumLogErrors_ = 0;  // sum of ln sigma_i; NaN when an error is not positive
};

// What a report gives figures of, for one sampled point: the eight model parameters (t0, v, p, Rp,
// Fs, Fp, m, a; v and p as the sampling side gives them, positive), the durations tE, tD and FWHM by
// the campaign's formulas (tD 0 when p >= 1 - Rp; NaN where not defined), then the noise parameters
// (s, and A and tau for the OU model). Empty outside the support.
constexpr int kReportedModelValues = 11;
std::vector<long double> ReportedValues(const PosteriorLayout& layout, const std::vector<long double>& theta);

struct ReportedFigures {
  std::vector<std::string> names;  // "t0", "v", "p", "Rp", "Fs", "Fp", "m", "a", "tE", "tD", "FWHM", "s"...
  // Per value: median, 16 and 84 % quantiles (Quantile's interpolation), mean and standard deviation
  // over every walker of every stored step of `samples` where the value is defined (not NaN).
  std::vector<long double> median, quantile16, quantile84, mean, standardDeviation;
};
ReportedFigures ReportFigures(const PosteriorLayout& layout, const Chain& samples);

// Flat model prior, the noise priors and the likelihood in one LogPosterior.
LogPosterior EclipsePosterior(const PosteriorLayout& layout, const LightCurve& data,
                              const ModelOptions& options);
