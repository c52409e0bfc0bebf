// The evaluation core: beginning and computing one evaluation, the direct fit, the quantiles.
#include "evaluation_core.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <future>
#include <system_error>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "exposure.h"
#include "measurement_reader.h"
#include "number_text.h"
#include "parameter_names.h"
#include "results_report.h"
#include "time_system.h"

namespace {

constexpr long double kUndefined = std::numeric_limits<long double>::quiet_NaN();

// Every evaluation creates the chi² log anew and appends to the result file: neither may be the
// measurement file, or its data would be lost.
void RefuseWritingOverTheMeasurements(const EvaluationInputs& in, const std::string& chi2LogFileName) {
  auto isMeasurementFile = [&](const std::string& other) {
    std::error_code missing;  // a file that is not there yet is another file
    return !other.empty() && std::filesystem::equivalent(in.measurementFileName, other, missing);
  };
  if (isMeasurementFile(chi2LogFileName))
    throw MeasurementFileError(in.measurementFileName, 0, Say("file.is_chi2_log"));
  if (isMeasurementFile(in.resultFileName))
    throw MeasurementFileError(in.measurementFileName, 0, Say("file.is_result_file"));
}

// An output that cannot be written the way the evaluation writes it is refused before either
// output gets a byte.
void RefuseUnwritableOutputs(const EvaluationInputs& in, const std::string& chi2LogFileName) {
  for (const auto& [name, problem] : {std::pair{in.resultFileName, AppendingProblem(in.resultFileName)},
                                      std::pair{chi2LogFileName, ReplacingProblem(chi2LogFileName)}})
    if (!problem.empty())
      throw OutputFileError(Say("file.output_problem", {{"file", ShownName(name)}, {"problem", problem}}));
}

}  // namespace

void ScatterErrors(const EvaluationInputs& in, DataSet& data) {
  const int n = data.pointCount;
  for (int i = 1; i <= n; ++i) data.fluxErrors[i] = 1;
  data.measuredFluxes = data.fluxes;
  const int free = FreeParameterCount(in.varySlope, in.varyQuadratic);
  auto fail = [&](const CoreMessage& problem) { throw MeasurementFileError(in.measurementFileName, 0, problem); };
  if (n <= free) fail(Say("scatter.too_few_points", {{"points", IntegerText(n)}, {"free", IntegerText(free)}}));
  const DirectFitResult fit = FitMeasurements(in, data);
  if (!fit.Ok()) fail(Say("scatter.no_direct_fit"));
  const long double sigma = std::sqrt(fit.chi2 / (n - free));
  const long double error = std::fabs(sigma * in.errorMagnificationFactor);
  if (!(sigma > 0) || !std::isfinite(error) || error == 0)
    fail(Say("scatter.zero_or_not_finite"));
  for (int i = 1; i <= n; ++i) data.fluxErrors[i] = error;
  data.source.scatterSigma = sigma;
}

const char* const kVersionText = "19.5.2014";
const char* const kChi2LogFileName = "test.txt";

std::int32_t CappedVariationCount(std::int32_t count) { return count > 1000 ? 1000 : count; }

int ParseStartValue(const std::string& text, long double& value, bool& held) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  const bool mark = end > 0 && text[end - 1] == '!';
  if (mark) {
    --end;
    while (end > 0 && text[end - 1] == ' ') --end;
  }
  const int problem = ParseAnswerReal(mark ? text.substr(0, end) : text, value);
  if (problem == 0) held = mark;
  return problem;
}

bool YesAnswer(const std::string& answer) { return answer == "j" || answer == "J"; }

std::string ProposedResultFileName(const std::string& measurementFileName) {
  const std::string bare = measurementFileName.substr(measurementFileName.rfind('/') + 1);
  const std::size_t csv = bare.find(".csv");
  if (csv == std::string::npos) return "res.txt";
  return bare.substr(0, csv) + "res.txt";
}


void RefuseStartsWithoutInfluence(const EvaluationInputs& in, const DataSet& data) {
  if (data.pointCount <= 0) return;  // refused for that by the reader's caller
  std::vector<CoreMessage> reasons;
  std::string names;
  int free = 0;
  const ParameterVector& start = in.startValues;
  std::vector<ModelPoint> points(data.pointCount > 0 ? data.pointCount : 1);
  for (int i = 1; i <= data.pointCount; ++i) EvaluateModelPoint(start, data.times[i], points[i - 1]);
  std::vector<long double> column(points.size());
  for (int j = 1; j <= kParameterCount; ++j) {
    if (!ParameterFree(in, j)) continue;
    ++free;
    if ((j == kP || j == kV) && start[j] == 0) {
      reasons.push_back(Say("start.reason.squared", {{"name", kParameterNames[j]}}));
    } else {
      ModelDerivativeColumn(start, data.times.data() + 1, points.data(), data.pointCount, j,
                            column.data());
      bool influence = false;
      for (int i = 0; i < data.pointCount; ++i) influence = influence || column[i] != 0;
      if (influence) continue;
      reasons.push_back(Say("start.reason.no_point", {{"name", kParameterNames[j]}, {"value", in.startValueTexts[j]}}));
    }
    names += (names.empty() ? "" : ",") + LowerParameterName(j);
  }
  const std::string file = ShownName(in.measurementFileName);
  if (free == 0) throw StartValueError(Say("start.nothing_free", {{"file", file}}));
  // No degree of freedom left: the direct fit's covariance is singular and every fit of a campaign
  // would only reproduce the points. Files without errors say so with the scatter's errors, which
  // need the degrees of freedom first.
  if (!data.source.errorsFromScatter && data.pointCount <= free)
    throw MeasurementFileError(in.measurementFileName, 0,
                               Say("file.points_not_more_than_free",
                                   {{"points", IntegerText(data.pointCount)}, {"free", IntegerText(free)}}));
  if (reasons.empty()) return;
  CoreMessage refusal = Say(reasons.size() > 1 ? "start.without_influence.many" : "start.without_influence.one",
                            {{"file", file}, {"names", names}});
  refusal.items = std::move(reasons);
  throw StartValueError(std::move(refusal));
}

EvaluationInputs InputsInHours(const EvaluationInputs& in, const MeasurementSource& source) {
  EvaluationInputs converted = in;
  converted.startValues[kT0] = HoursOf(source.timeSystem, in.startValues[kT0], source.dayStart);
  // The default count of the exposure's sub-samples compares it with the ingress duration in hours.
  if (!in.exposureText.empty()) {
    converted.model.exposure =
        in.exposureHasUnit ? in.exposureHours : HoursOfSpan(source.timeSystem, in.model.exposure);
    if (!in.supersampleGiven)
      converted.model.supersample = DefaultSupersample(converted.model.exposure, in.ingressDuration);
  }
  return converted;
}

void BeginEvaluation(EvaluationInputs& in, DataSet& data, const std::string& chi2LogFileName,
                     TextFileWriter& resultFile) {
  // Reading comes first, so that a file refused here leaves the chi² log and result file alone;
  // it is read beside the data set, so that a refused file leaves that as it was too.
  auto read = std::make_unique<DataSet>(data);
  ReadMeasurements(in.measurementFileName, in.errorMagnificationFactor, *read, in.read);
  if (read->pointCount == 0) throw MeasurementFileError(in.measurementFileName, 0, Say("file.no_points"));
  RefuseWritingOverTheMeasurements(in, chi2LogFileName);
  RefuseUnwritableOutputs(in, chi2LogFileName);
  // The start values and the exposure in hours, as the fit works; a start no fit could move is
  // refused before the scatter's errors, which come from a fit, are worked out.
  EvaluationInputs converted = InputsInHours(in, read->source);
  RefuseStartsWithoutInfluence(converted, *read);
  if (read->source.errorsFromScatter) ScatterErrors(converted, *read);
  in = converted;
  data = *read;
  // Appending creates a missing file; an existing result file is only ever added to. Opening waits
  // while another evaluation writes the same result file, so the chi² log is started only once
  // this evaluation has its turn.
  resultFile.Open(in.resultFileName, TextFileWriter::Mode::kAppend);
  ReplaceFileContents(chi2LogFileName, kChi2LogHeading);
  data.measuredFluxes = data.fluxes;
  const ParameterVector& v = in.startValues;
  in.startParameters = MakeParameterVector(v[kT0], v[kV], v[kP], v[kRp], v[kFs], v[kFp], v[kM], v[kA]);
}

bool UsableAsBestFit(const DirectFitResult& direct) {
  switch (direct.outcome) {
    case DirectFitOutcome::kConverged:
    case DirectFitOutcome::kNoConvergence:
    case DirectFitOutcome::kSingularAtMinimum:
    case DirectFitOutcome::kNoCovariance:
      return std::isfinite(direct.chi2);
    default:
      return false;
  }
}

bool FailBeforeAnyCopy(NoiseSummary::Refusal refusal, const CoreMessage& reason, const EvaluationInputs& inputs,
                       DataSet& data, const EvaluationOutput& output, CampaignResults& results) {
  if (refusal != NoiseSummary::Refusal::kNone) results.noise.refusal = refusal;
  output.Tell(reason, MessageDestination::kConsoleAndResultFile);
  output.Tell(Say("campaign.failed"), MessageDestination::kConsoleAndResultFile);
  for (int j = 1; j <= data.pointCount; ++j) data.firstFitModel[j] = data.fluxes[j];
  results.fitCount = inputs.variationCount > 0 ? inputs.variationCount : 0;
  results.completedFits = 0;
  results.cancelled = false;
  results.chi2 = kUndefined;
  results.ok = false;
  return false;
}

bool TakeDirectFitAsBest(const std::string& method, const DirectFitResult& direct, const EvaluationInputs& inputs,
                         DataSet& data, const EvaluationOutput& output, CampaignResults& results) {
  if (!UsableAsBestFit(direct))
    return FailBeforeAnyCopy(NoiseSummary::Refusal::kNoDirectFit, Say("method.no_direct_fit", {{"method", method}}),
                             inputs, data, output, results);
  if (!direct.Ok()) {
    // The copies need the residuals and the derivatives at a point of lowest chi² found, not the
    // covariance; each copy then finds its own minimum from there.
    results.noise.fromUnconvergedFit = true;
    output.Tell(Say("method.unconverged_direct_fit", {{"method", method}}), MessageDestination::kConsoleAndResultFile);
  }
  return true;
}

bool RunMethodCampaign(const EvaluationInputs& inputs, DataSet& data, RandomSource& random,
                       const EvaluationOutput& output, const std::string& chi2LogFileName,
                       CampaignResults& results, const CampaignOptions& options,
                       const MethodSettings& method, DirectFitResult& direct) {
  NoiseSummary& noise = results.noise;
  noise = NoiseSummary{};
  noise.method = method.method;
  DiagnoseResiduals(inputs, data, direct.parameters, direct.Ok(), noise, CampaignThreadCount(options.threads));
  if (method.scaleErrors) {
    const long double factor = ErrorScaleFactor(noise.beta, noise.reducedChi2);
    noise.scaled = true;
    noise.scaleFactor = factor;
    for (int i = 1; i <= data.pointCount; ++i) data.fluxErrors[i] *= factor;
    // The fit of the same data with errors scaled by one factor has the same parameters.
    direct.chi2 /= factor * factor;
    for (int j = 1; j <= kParameterCount; ++j) direct.errors[j] *= factor;
  }
  if (method.method == ErrorMethod::kMonteCarlo)
    return RunFitCampaign(inputs, data, random, output, chi2LogFileName, results, options);

  auto refuse = [&](NoiseSummary::Refusal refusal, const CoreMessage& reason) {
    return FailBeforeAnyCopy(refusal, reason, inputs, data, output, results);
  };
  const std::string name = ErrorMethodName(method.method);
  if (!TakeDirectFitAsBest(name, direct, inputs, data, output, results)) return false;
  const ResidualSeries series = ResidualsInTimeOrder(data, direct.parameters, inputs.model);
  CampaignOptions methodOptions = options;
  if (method.method == ErrorMethod::kAutoregressive) {
    noise.ar = FitArModelToResiduals(series.residuals,
                                     DesignInTimeOrder(inputs, data, direct.parameters, series));
    if (!noise.ar.valid)
      return refuse(NoiseSummary::Refusal::kNoNoiseModel, Say("method.no_noise_model", {{"method", name}}));
    methodOptions.copies = ArCopies(series, noise.ar.model);
  }
  // Every copy is fitted from the best fit; permutation fits one copy per shift.
  EvaluationInputs fitInputs = inputs;
  fitInputs.startValues = direct.parameters;
  if (method.method == ErrorMethod::kPermutation) {
    const std::vector<int> shifts = PermutationShifts(data.pointCount, inputs.variationCount);
    noise.shiftCount = static_cast<int>(shifts.size());
    if (shifts.empty())
      return refuse(NoiseSummary::Refusal::kTooFewPoints, Say("method.too_few_points", {{"method", name}}));
    fitInputs.variationCount = noise.shiftCount;
    methodOptions.copies =
        PermutationCopies(series, shifts, DesignInTimeOrder(inputs, data, direct.parameters, series));
  }
  const bool ok = RunFitCampaign(fitInputs, data, random, output, chi2LogFileName, results, methodOptions);
  noise.copyCount = results.fitCount;
  noise.failedCopies = results.failedCopies;
  return ok;
}

DirectFitResult FitMeasurements(const EvaluationInputs& inputs, const DataSet& data, int threads) {
  DirectFitResult result;
  FitWork work;
  ResetFitState(inputs, work);
  work.fitter.threads = threads;
  work.fitter.messages = [&result](const std::string& line, MessageDestination) {
    result.messages.push_back(line);
  };
  const long double* times = data.times.data();
  const long double* fluxes = data.measuredFluxes.data();
  const long double* errors = data.fluxErrors.data();

  long double chi2 = 0;
  long double lambda = -1;
  bool ok = true;
  bool converged = false;
  MRQMIN(times, fluxes, errors, data.pointCount, work.parameters, kParameterCount, work.lista,
         work.freeCount, work.covariance, work.curvature, chi2, lambda, ok, work.fitter);
  // chi² after each call, to see whether the last calls still gained anything.
  std::vector<long double> history = {chi2};
  constexpr std::size_t kWindow = 10;
  for (int calls = 1; ok && std::isfinite(chi2) && calls < kDirectFitMaxCalls; ++calls) {
    const long double previous = chi2;
    MRQMIN(times, fluxes, errors, data.pointCount, work.parameters, kParameterCount, work.lista,
           work.freeCount, work.covariance, work.curvature, chi2, lambda, ok, work.fitter);
    history.push_back(chi2);
    const bool accepted = chi2 < previous;
    const long double tiny = 1e-10L * previous;
    // Converged: a nearly undamped (Gauss-Newton) step that gains almost nothing; or the last
    // calls together gained almost nothing (the model's contacts put kinks into chi², at which
    // damped steps creep on by rounding-sized gains); or a lambda so large that no step lowers chi²
    // any more. One strongly damped step may gain little far from the minimum, so that alone ends
    // nothing.
    const bool stalled = history.size() > kWindow && history[history.size() - 1 - kWindow] - chi2 <= tiny;
    if ((accepted && lambda < 1 && previous - chi2 <= tiny) || stalled || lambda > 1e15L) {
      converged = true;
      break;
    }
  }
  result.parameters = work.parameters;
  result.chi2 = std::isfinite(chi2) ? chi2 : kUndefined;
  for (int i = 1; i <= kMatrixSize; ++i) {
    result.errors[i] = kUndefined;
    for (int j = 1; j <= kMatrixSize; ++j) result.correlation[i][j] = kUndefined;
  }
  if (!ok) {
    result.outcome = DirectFitOutcome::kSingular;
    return result;
  }
  if (!std::isfinite(chi2)) {
    result.outcome = DirectFitOutcome::kNotFinite;
    return result;
  }
  if (!converged) {
    result.outcome = DirectFitOutcome::kNoConvergence;
    return result;
  }
  bool moved = false;
  for (int j = 1; j <= work.freeCount; ++j)
    moved = moved || !(work.parameters[work.lista[j]] == inputs.startValues[work.lista[j]]);
  if (!moved) {
    result.outcome = DirectFitOutcome::kNoStep;
    return result;
  }

  lambda = 0;
  MRQMIN(times, fluxes, errors, data.pointCount, work.parameters, kParameterCount, work.lista,
         work.freeCount, work.covariance, work.curvature, chi2, lambda, ok, work.fitter);
  if (!ok) {
    result.outcome = DirectFitOutcome::kSingularAtMinimum;
    return result;
  }
  const Matrix& c = work.covariance;
  for (int i = 1; i <= kMatrixSize; ++i) {
    if (!(c[i][i] >= 0)) {  // not a covariance matrix: no errors to give
      result.outcome = DirectFitOutcome::kNoCovariance;
      return result;
    }
  }
  result.outcome = DirectFitOutcome::kConverged;
  for (int i = 1; i <= kMatrixSize; ++i) {
    result.errors[i] = std::sqrt(c[i][i]);
    for (int j = 1; j <= kMatrixSize; ++j) {
      const long double scale = std::sqrt(c[i][i] * c[j][j]);
      result.correlation[i][j] = scale > 0 ? c[i][j] / scale : kUndefined;
    }
  }
  return result;
}

std::optional<CoreMessage> DirectFitReason(DirectFitOutcome outcome) {
  switch (outcome) {
    case DirectFitOutcome::kSingular: return Say("direct_fit.singular");
    case DirectFitOutcome::kNotFinite: return Say("direct_fit.not_finite");
    case DirectFitOutcome::kNoConvergence:
      return Say("direct_fit.no_convergence", {{"steps", IntegerText(kDirectFitMaxCalls)}});
    case DirectFitOutcome::kNoStep: return Say("direct_fit.no_step");
    case DirectFitOutcome::kSingularAtMinimum: return Say("direct_fit.singular_at_minimum");
    case DirectFitOutcome::kNoCovariance: return Say("direct_fit.no_covariance");
    case DirectFitOutcome::kNotRun:
    case DirectFitOutcome::kConverged: break;
  }
  return std::nullopt;
}

long double Percentile(const std::vector<long double>& sorted, long double q) {
  if (sorted.empty()) return kUndefined;
  const long double h = (sorted.size() - 1) * q;
  const std::size_t low = static_cast<std::size_t>(std::floor(h));
  if (low + 1 >= sorted.size()) return sorted.back();
  return sorted[low] + (h - low) * (sorted[low + 1] - sorted[low]);
}

Quantiles QuantilesOf(const long double* values, int count) {
  std::vector<long double> sorted;
  for (int k = 1; k <= count; ++k)
    if (!std::isnan(values[k])) sorted.push_back(values[k]);
  std::sort(sorted.begin(), sorted.end());
  return {Percentile(sorted, 0.5L), Percentile(sorted, 0.16L), Percentile(sorted, 0.84L)};
}
