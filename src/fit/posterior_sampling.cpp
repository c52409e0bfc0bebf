// The posterior of one light curve from its direct fit to its draws.
#include "posterior_sampling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

#include "eclipse_reparametrisation.h"
#include "event_search.h"

namespace {

constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

// The user's prior on a model parameter, read from the model vector the layout unpacks (|v|, |p|).
class FoldedModelPrior final : public PriorPiece {
 public:
  FoldedModelPrior(PosteriorLayout layout, ModelPriorSpec spec)
      : layout_(std::move(layout)), spec_(std::move(spec)) {
    if (spec_.gaussian)
      inner_ = std::make_unique<GaussianPrior>(0, spec_.echo, spec_.first, spec_.second);
    else
      inner_ = std::make_unique<UniformPrior>(0, spec_.echo, spec_.first, spec_.second);
  }
  long double LogDensity(const std::vector<long double>& theta) const override {
    ParameterVector model;
    OuNoise noise;
    if (layout_.Unpack(theta, model, noise) == -kInfinity) return -kInfinity;
    long double x = model[spec_.index];
    if (spec_.index == kV || spec_.index == kP) x = std::fabs(x);
    return inner_->LogDensity({x});
  }
  std::string Echo() const override { return spec_.echo; }

 private:
  PosteriorLayout layout_;
  ModelPriorSpec spec_;
  std::unique_ptr<PriorPiece> inner_;
};

bool NonGrazing(const ParameterVector& best) {
  ParameterVector sampling;
  return SamplingFromModel(best, sampling);
}

}  // namespace

std::vector<std::size_t> EvenlySpread(std::size_t total, std::size_t count) {
  std::vector<std::size_t> out;
  if (total <= count) {
    out.resize(total);
    std::iota(out.begin(), out.end(), std::size_t{0});
    return out;
  }
  for (std::size_t k = 0; k < count; ++k)
    out.push_back(static_cast<std::size_t>((static_cast<unsigned long long>(k) * total) / count));
  return out;
}

PosteriorSampling SamplePosterior(const PosteriorSetup& setup) {
  PosteriorSampling out;
  // Time order for the noise model's filter.
  const std::size_t n = setup.data.times.size();
  const std::vector<std::size_t> order = TimeOrder(setup.data.times);
  LightCurve data;
  for (std::size_t i : order) {
    data.times.push_back(setup.data.times[i]);
    data.fluxes.push_back(setup.data.fluxes[i]);
    data.errors.push_back(std::fabs(setup.data.errors[i]));
  }
  ParameterVector best = setup.best;
  best[kV] = std::fabs(best[kV]);
  best[kP] = std::fabs(best[kP]);
  // The noise's start: the white part at the errors' scale, the correlated part small beside it with
  // a time scale of a few spacings; the burn-in finds the rest.
  long double meanError = 0;
  for (long double e : data.errors) meanError += e;
  meanError = n > 0 ? meanError / n : 0;
  long double spacing = kInfinity;
  for (std::size_t i = 1; i < n; ++i)
    if (data.times[i] > data.times[i - 1]) spacing = std::min(spacing, data.times[i] - data.times[i - 1]);
  const long double span = n > 1 ? data.times.back() - data.times.front() : 0;
  const long double meanSpacing = n > 1 ? span / (n - 1) : 1;
  OuNoise noise{1, 0, 1};
  std::vector<long double> noiseSigma = {1 / std::sqrt(2.0L * std::max<std::size_t>(n, 1))};
  if (setup.noise == NoiseKind::kWhiteAndOu) {
    noise.errorScale = 0.8L;
    noise.amplitude = 0.3L * meanError;
    noise.timeScale = std::min(std::max(3 * meanSpacing, 2 * spacing), span / 2);
    noiseSigma = {0.1L, 0.1L * meanError, 0.3L * noise.timeScale};
  }
  // The durations where the fit is non-grazing and its covariance maps onto them (it does not within
  // a thousandth of a spread of the grazing edge); else v and p.
  PosteriorLayout layout(setup.free, best, setup.noise, NonGrazing(best));
  SquareMatrix ball = SamplingCovariance(layout, best, noise, setup.covariance, noiseSigma);
  if (ball.empty() && layout.Reparametrised()) {
    layout = PosteriorLayout(setup.free, best, setup.noise, false);
    ball = SamplingCovariance(layout, best, noise, setup.covariance, noiseSigma);
  }
  out.reparametrised = layout.Reparametrised();
  out.names = layout.Names();
  LogPosterior posterior = EclipsePosterior(layout, data, setup.options);
  for (const ModelPriorSpec& spec : setup.priors) posterior.AddPrior(std::make_shared<FoldedModelPrior>(layout, spec));
  std::vector<long double> centre;
  if (!layout.Pack(best, noise, centre)) return out;
  std::vector<long double> fallback;
  for (int k = 0; k < layout.Dimension(); ++k) {
    if (k >= layout.ModelDimension()) {
      fallback.push_back(noiseSigma[k - layout.ModelDimension()]);
      continue;
    }
    const long double x = std::fabs(centre[k]);
    fallback.push_back(layout.Indices()[k] == kT0 ? 1e-3L * std::max(meanSpacing, 1e-6L) : 1e-3L * std::max(x, 1e-3L));
  }
  // A direct fit whose covariance does not bound a parameter (v, p and Rp of a grazing event move
  // together along a valley; p's error may come out 10^5) would start walkers far outside any
  // sensible region: each model entry's spread is capped at a share of its range, the correlations
  // kept.
  if (ball.size() == static_cast<std::size_t>(layout.Dimension())) {
    std::vector<long double> factor(ball.size(), 1);
    for (int k = 0; k < layout.ModelDimension(); ++k) {
      const int index = layout.Indices()[k];
      const long double x = std::fabs(centre[k]);
      long double cap = kInfinity;
      if (index == kT0) cap = span / 20;
      else if (index == kP && !layout.Reparametrised()) cap = 0.1L;
      else if (index == kV || index == kP || index == kRp) cap = 0.2L * x;  // also tE (at kV) and tD (at kP)
      else if (index == kFs || index == kFp) cap = 0.2L * std::max(x, meanError);
      const long double sigma = std::sqrt(std::fabs(ball[k][k]));
      if (sigma > cap && cap > 0) factor[k] = cap / sigma;
    }
    for (std::size_t a = 0; a < ball.size(); ++a)
      for (std::size_t b = 0; b < ball.size(); ++b) ball[a][b] *= factor[a] * factor[b];
  }
  if (ball.size() != static_cast<std::size_t>(layout.Dimension())) {
    ball.assign(layout.Dimension(), std::vector<long double>(layout.Dimension(), 0));
    for (int k = 0; k < layout.Dimension(); ++k) ball[k][k] = fallback[k] * fallback[k];
  }
  auto inside = [&](const std::vector<long double>& x) { return std::isfinite(posterior(x)); };
  ConvergenceOptions options = setup.convergence;
  options.threads = setup.threads;
  Walkers start = DrawStartBall(centre, ball, fallback, setup.walkers, setup.seed, inside);
  out.run = RunUntilConverged(posterior, StretchMove(), StartState(start, setup.seed), options);
  if (out.run.termination == SamplerTermination::kDegenerateStart) {
    // Walkers that do not span the space: near the support's edge many draws of a ball stretched
    // along a strong correlation are drawn again, shrunk or left at the centre. The ball of the
    // diagonal alone (each entry's own spread) spans it.
    SquareMatrix diagonal(ball.size(), std::vector<long double>(ball.size(), 0));
    for (std::size_t k = 0; k < ball.size(); ++k) diagonal[k][k] = ball[k][k];
    start = DrawStartBall(centre, diagonal, fallback, setup.walkers, setup.seed, inside);
    out.run = RunUntilConverged(posterior, StretchMove(), StartState(start, setup.seed), options);
  }
  out.termination = out.run.termination;
  out.sampled = Usable(out.run.termination) && out.run.samples.StoredSteps() > 0;
  if (!out.sampled) return out;
  const Chain& samples = out.run.samples;
  std::vector<long double> theta(samples.dimension);
  for (long long s = 0; s < samples.StoredSteps(); ++s)
    for (int w = 0; w < samples.walkers; ++w) {
      for (int j = 0; j < samples.dimension; ++j) theta[j] = samples.At(s, w, j);
      ParameterVector model;
      OuNoise drawn;
      layout.Unpack(theta, model, drawn);
      model[kV] = std::fabs(model[kV]);
      model[kP] = std::fabs(model[kP]);
      out.models.push_back(model);
      out.noises.push_back(drawn);
    }
  return out;
}
