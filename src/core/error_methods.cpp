// Error methods of the campaign: the copies of the AR and permutation methods, the noise
// diagnostics of the direct fit's residuals and their report lines.
#include "error_methods.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

#include "fit_campaign.h"
#include "number_text.h"

namespace {

// Turns the direct fit's residuals into noise diagnostics, an error scale and the data copies that
// correlated-noise methods fit. ResidualsInTimeOrder comes first: the design's rows and the
// simulated or shifted noise follow its time order, and its 1-based indices lead back to the data
// set's places. Each copy maker prepares once what its copies share and returns a function that
// owns this data. That function draws from the random source only when called, so the order of
// calls decides which numbers a copy gets.
constexpr long double kUndefined = std::numeric_limits<long double>::quiet_NaN();

// A simulated series' start-up transient is left below this share of the noise.
constexpr long double kBurnInTolerance = 1e-10L;

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a method
// without a name.
const char* ErrorMethodName(ErrorMethod method) {
  switch (method) {
    case ErrorMethod::kAutoregressive:
      return "ar";
    case ErrorMethod::kPermutation:
      return "permutation";
    case ErrorMethod::kPosterior:
      return "posterior";
    case ErrorMethod::kMonteCarlo:
      break;
  }
  return "mc";
}

// Searches by ErrorMethodName, so both directions share one spelling; a new method must also join
// this list to be found. The match is exact, and an unknown name gives nullopt.
std::optional<ErrorMethod> ErrorMethodNamed(const std::string& name) {
  for (const ErrorMethod m : {ErrorMethod::kMonteCarlo, ErrorMethod::kAutoregressive, ErrorMethod::kPermutation,
                              ErrorMethod::kPosterior})
    if (name == ErrorMethodName(m)) return m;
  return std::nullopt;
}

ResidualSeries ResidualsInTimeOrder(const DataSet& data, const ParameterVector& parameters,
                                    const ModelOptions& modelOptions) {
  ResidualSeries series;
  const int n = data.pointCount;
  series.order.resize(n);
  // Indices start at 1 like the data set's arrays: times 5, 3, 4 at places 1 to 3 give the order
  // 2, 3, 1.
  std::iota(series.order.begin(), series.order.end(), 1);
  std::stable_sort(series.order.begin(), series.order.end(),
                   [&data](int a, int b) { return data.times[a] < data.times[b]; });
  for (const int i : series.order) {
    const long double model = OptionsModelFlux(modelOptions, parameters, data.times[i]);
    series.model.push_back(model);
    series.residuals.push_back(data.measuredFluxes[i] - model);
    series.errors.push_back(data.fluxErrors[i]);
  }
  return series;
}

void DiagnoseResiduals(const EvaluationInputs& inputs, const DataSet& data, const ParameterVector& fitted,
                       bool fitOk, NoiseSummary& summary, int threads) {
  summary.beta = kUndefined;
  summary.reducedChi2 = kUndefined;
  // Both values are already NaN here, so an early return leaves them undefined. The mean spacing
  // below divides by n - 1 and needs two points.
  if (!fitOk || data.pointCount < 2) return;
  const ResidualSeries series = ResidualsInTimeOrder(data, fitted, inputs.model);
  std::vector<long double> z;
  for (std::size_t t = 0; t < series.residuals.size(); ++t) {
    // One zero error leaves both diagnostics undefined, since neither is set before this loop
    // ends.
    if (series.errors[t] == 0) return;
    z.push_back(series.residuals[t] / std::fabs(series.errors[t]));
  }
  FitWork work;
  ResetFitState(inputs, work);
  summary.reducedChi2 = ReducedChi2OfResiduals(z, work.freeCount);

  long double tE = 0, tD = 0, fwhm = 0;
  EclipseDurations(fitted, tE, tD, fwhm);
  const int n = data.pointCount;
  // n points span n - 1 intervals: 101 points over 5 hours are 0.05 hours apart, so tE = 3 and tD
  // = 2 give an ingress of 0.5 hours, or 10 points.
  const long double spacing = (data.times[series.order[n - 1]] - data.times[series.order[0]]) / (n - 1);
  const long double ingressPoints = (tE - tD) / 2 / spacing;
  // Equal times make the spacing 0 and the quotient infinite or NaN; beta then stays NaN while the
  // reduced chi² is kept.
  if (std::isfinite(ingressPoints) && ingressPoints > 0)
    summary.beta = TimeAveragingFactor(z, ingressPoints, threads).beta;
}

long double ErrorScaleFactor(long double beta, long double reducedChi2) {
  // NaN fails the comparison and so counts as 1. The factor never shrinks errors: a reduced chi²
  // of 2.25 with beta 1.2 gives 1.5 * 1.2 = 1.8, and 0.8 with beta 0.9 gives 1.
  const long double fromChi2 = reducedChi2 > 1 ? std::sqrt(reducedChi2) : 1;
  const long double fromBeta = beta > 1 ? beta : 1;
  return fromChi2 * fromBeta;
}

FitDesign DesignInTimeOrder(const EvaluationInputs& inputs, const DataSet& data,
                            const ParameterVector& parameters, const ResidualSeries& series) {
  FitWork work;
  ResetFitState(inputs, work);
  FitDesign design;
  // Column j - 1 belongs to free parameter work.lista[j], because the fit's list counts from 1.
  design.columns.assign(work.freeCount, {});
  if (inputs.model.Active()) {
    // The fitter's forward differences of the model with its options, point by point in series order.
    const int n = static_cast<int>(series.order.size());
    std::vector<long double> times(n);
    std::vector<ModelPoint> points(n);
    for (int t = 0; t < n; ++t) {
      times[t] = data.times[series.order[t]];
      EvaluateOptionsPoint(inputs.model, parameters, times[t], points[t]);
    }
    for (int j = 1; j <= work.freeCount; ++j) {
      design.columns[j - 1].resize(n);
      OptionsDerivativeColumn(inputs.model, parameters, times.data(), points.data(), n, work.lista[j],
                              design.columns[j - 1].data());
    }
    for (const int i : series.order) design.errors.push_back(data.fluxErrors[i]);
    return design;
  }
  // Without options, one call per point fills the derivatives by parameter number, and the free
  // ones are picked out.
  for (const int i : series.order) {
    DerivativeVector derivatives{};
    ModelDerivatives(parameters, data.times[i], kParameterCount, derivatives);
    for (int j = 1; j <= work.freeCount; ++j) design.columns[j - 1].push_back(derivatives[work.lista[j]]);
    design.errors.push_back(data.fluxErrors[i]);
  }
  return design;
}

CopyMaker ArCopies(const ResidualSeries& series, const ArModel& model) {
  // The function returned outlives the caller's series, so it holds its own; copies of the
  // function share this one.
  auto shared = std::make_shared<const ResidualSeries>(series);
  const int burnIn = ArDecayLength(model, kBurnInTolerance);
  return [shared, model, burnIn](std::int32_t, RandomSource& random, long double* copy) {
    NormalDeviates deviates([&random] { return random.Uniform(); });
    const ResidualSeries& s = *shared;
    const std::vector<long double> noise =
        SimulateAr(model, static_cast<int>(s.order.size()), burnIn, deviates);
    // The noise is in units of the flux error, hence the product. Writing through order puts each
    // value at its point's place in the data set: with order 2, 3, 1 the first simulated value
    // goes to copy[2].
    for (std::size_t t = 0; t < s.order.size(); ++t)
      copy[s.order[t]] = s.model[t] + std::fabs(s.errors[t]) * noise[t];
  };
}

CopyMaker PermutationCopies(const ResidualSeries& series, const std::vector<int>& shifts,
                            const FitDesign& design) {
  auto shared = std::make_shared<const ResidualSeries>(series);
  auto basis = std::make_shared<const DesignBasis>(OrthonormalDesignBasis(design));
  // The residuals' scale per direction: sum z^2 / (N - rank) of the normalised residuals.
  long double scale = 0;
  const long long n = static_cast<long long>(series.residuals.size());
  // The basis must describe the same points as the residuals, and n above the rank keeps the
  // divisor N - rank positive.
  const bool usable = basis->rank > 0 && basis->points == n && n > basis->rank &&
                      series.errors.size() == series.residuals.size();
  if (usable) {
    std::vector<long double> z(series.residuals.size());
    for (std::size_t t = 0; t < z.size(); ++t) z[t] = series.residuals[t] / std::fabs(series.errors[t]);
    // For example, a sum of z² of 360 over 100 points at rank 10 gives sqrt(360 / 90) = 2.
    scale = std::sqrt(ReducedChi2OfResiduals(z, basis->rank));
  }
  // A zero flux error makes the scale infinite or NaN; the copies are then shifted residuals
  // without a draw.
  const bool restore = usable && scale > 0 && std::isfinite(scale);
  return [shared, shifts, basis, scale, restore](std::int32_t k, RandomSource& random, long double* copy) {
    const ResidualSeries& s = *shared;
    // Starts from the fit's residuals on each call, so restored noise does not build up from copy
    // to copy.
    std::vector<long double> restored = s.residuals;
    if (restore) {
      NormalDeviates deviates([&random] { return random.Uniform(); });
      const std::vector<long double> absorbed = AbsorbedWhiteNoise(*basis, s.errors, scale, deviates);
      for (std::size_t t = 0; t < absorbed.size(); ++t) restored[t] += absorbed[t];
    }
    // The shift comes after the restoring, so both parts of the noise move together. k must lie in
    // 1..shifts.size().
    const std::vector<long double> shifted = ShiftedResidualCopy(s.model, restored, shifts[k - 1]);
    for (std::size_t t = 0; t < s.order.size(); ++t) copy[s.order[t]] = shifted[t];
  };
}
