// The layout of the sampled vector, the flat prior in model terms, the noise priors and the light
// curve's likelihood.
#include "eclipse_posterior.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "eclipse_reparametrisation.h"
#include "natural_log.h"

namespace {

// Builds the log posterior of an eclipse light curve around a flat vector theta of free model
// parameters followed by noise parameters. PosteriorLayout owns that ordering, and the priors, the
// likelihood and the report all decode theta through its Unpack, so a change of order belongs
// there. Unpack also returns the log Jacobian of the duration sampling: FlatModelPrior adds it as
// a density, while the other callers only test it for -infinity. EclipsePosterior joins the
// pieces, and ReportFigures turns a finished chain back into model terms.
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
constexpr long double kLn2Pi = 1.83787706640934548356065947281123528L;  // bc -l: l(8*a(1))
// The empty entry 0 lets the 1-based parameter indices be used directly.
const char* const kModelNames[] = {"", "t0", "v", "p", "Rp", "Fs", "Fp", "m", "a"};

}  // namespace

// Durations replace v and p only if both are free, because one duration alone would not determine
// the held partner.
PosteriorLayout::PosteriorLayout(const FreeFlags& free, const ParameterVector& values, NoiseKind noise,
                                 bool reparametrise)
    : reparametrised_(reparametrise && free[kV] && free[kP]), noise_(noise), values_(values) {
  // Ascending order here fixes the order of theta. With t0, v, p and Rp free and OU noise,
  // indices_ is 1, 2, 3, 4, so s sits at entry 4, A at 5 and tau at 6.
  for (int i = 1; i <= kParameterCount; ++i)
    if (free[i]) indices_.push_back(i);
}

std::vector<std::string> PosteriorLayout::Names() const {
  std::vector<std::string> names;
  for (int i : indices_) {
    if (reparametrised_ && i == kTE) names.push_back("tE");
    else if (reparametrised_ && i == kTD) names.push_back("tD");
    else names.push_back(kModelNames[i]);
  }
  names.push_back("s");
  if (noise_ == NoiseKind::kWhiteAndOu) {
    names.push_back("A");
    names.push_back("tau");
  }
  return names;
}

// Starts from the held values, overwrites the free ones from theta, then converts durations if
// needed. A return of 0 is a valid log Jacobian, so callers must compare with -infinity to detect
// failure.
long double PosteriorLayout::Unpack(const std::vector<long double>& theta, ParameterVector& model,
                                    OuNoise& noise) const {
  if (static_cast<int>(theta.size()) != Dimension()) return -kInfinity;
  ParameterVector filled = values_;
  // When reparametrised, entries 2 and 3 of filled now hold tE and tD, not v and p, until
  // ModelFromSampling converts them.
  for (std::size_t k = 0; k < indices_.size(); ++k) filled[indices_[k]] = theta[k];
  noise.errorScale = theta[ErrorScaleEntry()];
  // White noise has no A or tau entry (their index is -1), so the test must come before theta is
  // read. The time scale 1 is a filler, as an amplitude of 0 selects the white branch of the
  // likelihood.
  noise.amplitude = noise_ == NoiseKind::kWhite ? 0 : theta[AmplitudeEntry()];
  noise.timeScale = noise_ == NoiseKind::kWhite ? 1 : theta[TimeScaleEntry()];
  if (!reparametrised_) {
    model = filled;
    return 0;
  }
  return ModelFromSampling(filled, model);
}

// Held parameters are dropped, not compared with the layout's values, and the signs of v and p are
// lost when reparametrised. A later Unpack therefore returns the same model only if the held
// entries agree and v and p are positive.
bool PosteriorLayout::Pack(const ParameterVector& model, const OuNoise& noise,
                           std::vector<long double>& theta) const {
  ParameterVector sampled = model;
  if (reparametrised_ && !SamplingFromModel(model, sampled)) return false;
  // Built aside and moved in at the end, which leaves theta untouched on failure.
  std::vector<long double> out;
  for (int i : indices_) out.push_back(sampled[i]);
  out.push_back(noise.errorScale);
  if (noise_ == NoiseKind::kWhiteAndOu) {
    out.push_back(noise.amplitude);
    out.push_back(noise.timeScale);
  }
  theta = std::move(out);
  return true;
}

long double FlatModelPrior::LogDensity(const std::vector<long double>& theta) const {
  ParameterVector model;
  OuNoise noise;
  return layout_.Unpack(theta, model, noise);
}

// Uses the model names even when durations are sampled, since the density is flat in v and p, not
// in tE and tD.
std::string FlatModelPrior::Echo() const {
  std::string text = "flat in";
  const char* separator = " ";
  for (int i : layout_.Indices()) {
    text += separator;
    text += kModelNames[i];
    separator = ", ";
  }
  return text;
}

long double ModelParameterPrior::LogDensity(const std::vector<long double>& theta) const {
  ParameterVector model;
  OuNoise noise;
  // Only the support is taken from Unpack; the log Jacobian is discarded, so this piece supplies
  // no volume term of its own.
  if (layout_.Unpack(theta, model, noise) == -kInfinity) return -kInfinity;
  // Skips the unused element 0, which puts t0 at entry 0 as the wrapped prior expects.
  std::vector<long double> values(model.value.begin() + 1, model.value.end());
  return prior_->LogDensity(values);
}

// The bounds come from the data. Times 0, 0, 2, 5 give tau a range from 2 to 5, because the
// repeated time contributes no positive spacing.
std::vector<std::shared_ptr<const PriorPiece>> NoisePriors(const PosteriorLayout& layout,
                                                           const LightCurve& data) {
  std::vector<std::shared_ptr<const PriorPiece>> priors;
  priors.push_back(std::make_shared<LogUniformPrior>(layout.ErrorScaleEntry(), "s", 1e-3L, 1e3L));
  // White noise has no A or tau to constrain, and fewer than two times offer no spacing from which
  // to bound tau.
  if (layout.Noise() == NoiseKind::kWhite || data.times.size() < 2) return priors;
  long double low = data.fluxes.empty() ? 0 : data.fluxes[0], high = low;
  for (long double f : data.fluxes) {
    low = std::min(low, f);
    high = std::max(high, f);
  }
  long double spacing = kInfinity;
  for (std::size_t i = 1; i < data.times.size(); ++i) {
    const long double dt = data.times[i] - data.times[i - 1];
    if (dt > 0) spacing = std::min(spacing, dt);
  }
  const long double span = data.times.back() - data.times.front();
  priors.push_back(std::make_shared<UniformPrior>(layout.AmplitudeEntry(), "A", 0, high - low));
  priors.push_back(std::make_shared<LogUniformPrior>(layout.TimeScaleEntry(), "tau", spacing, span));
  return priors;
}

EclipseLikelihood::EclipseLikelihood(PosteriorLayout layout, LightCurve data, ModelOptions options)
    : layout_(std::move(layout)), data_(std::move(data)), options_(options) {
  // The errors do not depend on theta, so their log sum is computed once here and reused by each
  // white-noise evaluation.
  for (long double e : data_.errors) {
    // Written as a negation so that a NaN error is caught as well as zero and negative ones.
    if (!(e > 0)) {
      sumLogErrors_ = std::numeric_limits<long double>::quiet_NaN();
      break;
    }
    sumLogErrors_ += NaturalLog(e);
  }
}

// Forms residuals against the model, then picks a closed form for a diagonal covariance or the OU
// factorisation. Points outside the support end at -infinity before any model flux is computed.
long double EclipseLikelihood::LogLikelihood(const std::vector<long double>& theta) const {
  ParameterVector model;
  OuNoise noise;
  if (layout_.Unpack(theta, model, noise) == -kInfinity) return -kInfinity;
  const std::size_t n = data_.times.size();
  std::vector<long double> residuals(n);
  const bool options = options_.Active();
  for (std::size_t i = 0; i < n; ++i) {
    const long double flux = options ? OptionsModelFlux(options_, model, data_.times[i])
                                     : ModelFlux(model, data_.times[i]);
    // Far outside any sensible region (a huge Rp or v) the model's own formulas may lose
    // finiteness; such a point is not a bug of the posterior, merely impossible.
    if (!std::isfinite(flux)) return -kInfinity;
    residuals[i] = data_.fluxes[i] - flux;
  }
  // Tests the amplitude and not the noise kind, so an OU layout with A exactly 0 also takes this
  // cheaper branch.
  if (noise.amplitude == 0) {
    // White noise: the covariance is diagonal, ln det = 2 N ln s + 2 sum ln sigma_i.
    const long double s = noise.errorScale;
    // The NaN left by the constructor for a bad error turns into -infinity here, so it does not
    // reach the caller as NaN.
    if (!(s > 0) || !std::isfinite(s) || std::isnan(sumLogErrors_)) return -kInfinity;
    long double quadratic = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const long double z = residuals[i] / (s * data_.errors[i]);
      quadratic += z * z;
    }
    if (!std::isfinite(quadratic)) return -kInfinity;
    // The factor 2 turns logs of standard deviations into logs of variances. Two points with sigma
    // 1 and s = 2 give 2 * (2 ln 2 + 0) = ln 16, the determinant of diag(4, 4).
    const long double logDeterminant = 2 * (static_cast<long double>(n) * NaturalLog(s) + sumLogErrors_);
    return -0.5L * (quadratic + logDeterminant + static_cast<long double>(n) * kLn2Pi);
  }
  const OuNoiseFactorisation factorisation(data_.times, data_.errors, noise);
  return factorisation.LogLikelihood(residuals);
}

// The order of the values must match the names built in ReportFigures, since the two are paired by
// position alone.
std::vector<long double> ReportedValues(const PosteriorLayout& layout, const std::vector<long double>& theta) {
  ParameterVector model;
  OuNoise noise;
  if (layout.Unpack(theta, model, noise) == -kInfinity) return {};
  std::vector<long double> values(model.value.begin() + 1, model.value.end());
  long double tE, tD, fwhm;
  EclipseDurations(model, tE, tD, fwhm);
  values.push_back(tE);
  values.push_back(tD);
  values.push_back(fwhm);
  // The noise entries are copied straight from theta, as the duration conversion leaves them
  // alone.
  for (int k = layout.ModelDimension(); k < layout.Dimension(); ++k) values.push_back(theta[k]);
  return values;
}

// Collects one column per reported value over all stored points and summarises each column
// separately. Memory grows with the number of stored points times the number of values.
ReportedFigures ReportFigures(const PosteriorLayout& layout, const Chain& samples) {
  ReportedFigures figures;
  for (int i = 1; i <= kParameterCount; ++i) figures.names.push_back(kModelNames[i]);
  for (const char* name : {"tE", "tD", "FWHM"}) figures.names.push_back(name);
  const std::vector<std::string> sampled = layout.Names();
  // Skips the sampled model names, already covered by the fixed eleven, and keeps only the noise
  // names at the tail.
  figures.names.insert(figures.names.end(), sampled.begin() + layout.ModelDimension(), sampled.end());
  const std::size_t count = figures.names.size();
  std::vector<std::vector<long double>> columns(count);
  std::vector<long double> theta(samples.dimension);
  for (long long s = 0; s < samples.StoredSteps(); ++s)
    for (int w = 0; w < samples.walkers; ++w) {
      for (int j = 0; j < samples.dimension; ++j) theta[j] = samples.At(s, w, j);
      const std::vector<long double> values = ReportedValues(layout, theta);
      if (values.size() != count) continue;  // a stored point is always inside; kept for safety
      // NaN is dropped value by value, so an undefined duration does not discard the rest of its
      // point, and columns may differ in length.
      for (std::size_t k = 0; k < count; ++k)
        if (!std::isnan(values[k])) columns[k].push_back(values[k]);
    }
  for (const auto& column : columns) {
    figures.median.push_back(Quantile(column, 0.5L));
    figures.quantile16.push_back(Quantile(column, 0.16L));
    figures.quantile84.push_back(Quantile(column, 0.84L));
    long double sum = 0;
    for (long double x : column) sum += x;
    const long double mean = column.empty() ? std::numeric_limits<long double>::quiet_NaN() : sum / column.size();
    long double squares = 0;
    // A second pass over the column, because the deviations need the finished mean.
    for (long double x : column) squares += (x - mean) * (x - mean);
    figures.mean.push_back(mean);
    // Divides by n - 1, so a column with a single value has no defined deviation and gets NaN.
    figures.standardDeviation.push_back(column.size() > 1 ? std::sqrt(squares / (column.size() - 1))
                                                          : std::numeric_limits<long double>::quiet_NaN());
  }
  return figures;
}

LogPosterior EclipsePosterior(const PosteriorLayout& layout, const LightCurve& data,
                              const ModelOptions& options) {
  LogPosterior posterior;
  // This piece brings in the log Jacobian; adding it a second time would count the change of
  // variables twice.
  posterior.AddPrior(std::make_shared<FlatModelPrior>(layout));
  for (auto& prior : NoisePriors(layout, data)) posterior.AddPrior(prior);
  posterior.SetLikelihood(std::make_shared<EclipseLikelihood>(layout, data, options));
  return posterior;
}
