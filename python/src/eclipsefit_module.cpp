// The private extension _eclipsefit under the Python package eclipsefit: the model, the
// measurement readers and the evaluation (Evaluate) of the program, over numpy arrays. It only
// converts: the package's Python layer checks the arguments and names them; this file maps the
// buffers, releases the GIL around the computation and turns the readers' refusals into
// eclipsefit.MeasurementFileError.
//
// Numbers: times, parameters and options arrive as float64 or numpy.longdouble (on x86-64 the
// same 80-bit type as the program's long double) and are computed on in long double exactly as
// the fitter does. The model's results leave as float64 through ToDoubleArray only, the one place
// where long double becomes double; the readers' values and the fits' per-fit values leave as
// numpy.longdouble, unchanged; an evaluation's statistics as batch mode's JSON line.
//
// Standard library, pybind11 and the program's fit, core and texts headers only: no Qt header here.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <Python.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "eclipse_model.h"
#include "error_methods.h"
#include "evaluation.h"
#include "evaluation_core.h"
#include "event_starts.h"
#include "exposure.h"
#include "input_echo.h"
#include "inputs_and_data.h"
#include "language.h"
#include "measurement_reader.h"
#include "message_catalogue.h"
#include "model_options.h"
#include "module_texts.h"
#include "module_values.h"
#include "number_text.h"
#include "parameter_names.h"
#include "posterior_options.h"
#include "results_export.h"
#include "text_file.h"
#include "time_stamps.h"
#include "time_system.h"

namespace py = pybind11;

namespace {

// The exception classes, created once when the module is imported and kept for its lifetime.
PyObject* errorClass = nullptr;
PyObject* measurementFileErrorClass = nullptr;
PyObject* refusedInputClass = nullptr;
PyObject* fitFailedClass = nullptr;

// The program's language for the texts made while it lives. The language is one process-wide
// setting, also read below the catalogue (the text file layer's and the time stamps' sentences,
// made while a file is read without the GIL): a scope holds it for its thread until it ends, and
// another thread's scope waits for it without the GIL. Fit ends its scope before it computes.
std::recursive_mutex languageInUse;

class LanguageScope {
 public:
  explicit LanguageScope(const std::string& code) {
    const std::optional<Language> language = LanguageOfCode(code);
    if (!language) throw py::value_error(ModuleText("code.language", {{"value", code}}));
    {
      py::gil_scoped_release release;
      languageInUse.lock();
    }
    saved_ = CurrentLanguage();
    SetLanguage(*language);
  }
  ~LanguageScope() {
    SetLanguage(saved_);
    languageInUse.unlock();
  }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;

 private:
  Language saved_ = Language::kGerman;
};

// A refused measurement file as eclipsefit.MeasurementFileError with the program's message.
[[noreturn]] void RaiseMeasurementFileError(const std::string& message, const std::string& file, int line,
                                            const std::string& problem) {
  py::object error = py::reinterpret_borrow<py::object>(measurementFileErrorClass)(Text(message));
  error.attr("file") = Text(file);
  error.attr("line") = line;
  error.attr("problem") = Text(problem);
  PyErr_SetObject(measurementFileErrorClass, error.ptr());
  throw py::error_already_set();
}

// The one conversion from long double to double: a float64 array of the given shape.
py::array_t<double> ToDoubleArray(const std::vector<long double>& values, std::vector<py::ssize_t> shape) {
  py::array_t<double> out(shape);
  double* to = out.mutable_data();
  for (std::size_t i = 0; i < values.size(); ++i) to[i] = static_cast<double>(values[i]);
  return out;
}

// The times as long double: a numpy.longdouble array is read in place, anything else goes
// through float64 (the Python layer has checked that it is one-dimensional and real).
std::vector<long double> Times(const py::array& t) {
  std::vector<long double> times;
  if (py::isinstance<py::array_t<long double>>(t)) {
    const auto a = py::array_t<long double, py::array::c_style | py::array::forcecast>::ensure(t);
    if (!a || a.ndim() != 1) throw py::value_error(ModuleText("array.not_one_dimensional", {{"name", "t"}}));
    times.assign(a.data(), a.data() + a.shape(0));
  } else {
    const auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(t);
    if (!a || a.ndim() != 1) throw py::value_error(ModuleText("array.not_one_dimensional", {{"name", "t"}}));
    times.assign(a.data(), a.data() + a.shape(0));
  }
  return times;
}

// A numpy.longdouble array of `count` values, read in place (the Python layer builds it).
std::vector<long double> LongDoubles(const py::array& array, int count, const char* name) {
  const auto a = py::array_t<long double, py::array::c_style | py::array::forcecast>::ensure(array);
  if (!a || a.ndim() != 1 || a.shape(0) != count)
    throw py::value_error(ModuleText("array.count", {{"name", name}, {"count", std::to_string(count)}}));
  return std::vector<long double>(a.data(), a.data() + count);
}

ParameterVector Parameters(const py::array& array) {
  const std::vector<long double> values = LongDoubles(array, kParameterCount, "params");
  ParameterVector parameters;
  for (int j = 1; j <= kParameterCount; ++j) parameters[j] = values[j - 1];
  return parameters;
}

// The model at every time and, with `derivatives`, the fitter's forward-difference columns for
// t0, v, p, Rp, Fs, Fp, m, a (rows 0..7). `parameterArray` holds the eight parameters,
// `optionArray` u1, u2 and the exposure (0: none), both numpy.longdouble.
py::object Model(const py::array& t, const py::array& parameterArray, const py::array& optionArray,
                 int supersample, bool derivatives) {
  const ParameterVector parameters = Parameters(parameterArray);
  const std::vector<long double> option = LongDoubles(optionArray, 3, "options");
  const long double u1 = option[0], u2 = option[1], exposure = option[2];
  ModelOptions options;
  options.exposure = exposure;
  options.supersample = supersample;
  options.u1 = u1;
  options.u2 = u2;

  const std::vector<long double> times = Times(t);
  // The model's column functions count points in int.
  if (times.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw py::value_error(
        ModuleText("array.too_many_times", {{"count", std::to_string(std::numeric_limits<int>::max())}}));
  const int n = static_cast<int>(times.size());
  std::vector<long double> values(times.size());
  std::vector<long double> columns(derivatives ? times.size() * kParameterCount : 0);
  {
    py::gil_scoped_release release;
    // As the fitter evaluates its points: the point first, then each column from it.
    std::vector<ModelPoint> points(times.size());
    for (int i = 0; i < n; ++i) {
      EvaluateOptionsPoint(options, parameters, times[i], points[i]);
      values[i] = points[i].value;
    }
    if (derivatives && n > 0)
      for (int j = 1; j <= kParameterCount; ++j)
        OptionsDerivativeColumn(options, parameters, times.data(), points.data(), n, j,
                                columns.data() + static_cast<std::size_t>(j - 1) * times.size());
  }
  py::array_t<double> flux = ToDoubleArray(values, {n});
  if (!derivatives) return std::move(flux);
  return py::make_tuple(flux, ToDoubleArray(columns, {kParameterCount, n}));
}

// The default count of sub-samples of an exposure, as batch mode chooses it from the start values.
int DefaultSupersampleOf(const py::array& parameterArray, const py::array& exposureArray) {
  return DefaultSupersample(LongDoubles(exposureArray, 1, "exposure")[0],
                            IngressDuration(Parameters(parameterArray)));
}

// Whether the quadratic profile I = 1 - u1 x - u2 x^2 turns negative for some x = 1 - mu in
// [0, 1], tested as batch mode's --ld tests it (the minimum lies at an end or at the vertex).
bool NegativeProfile(const py::array& coefficientArray) {
  const std::vector<long double> u = LongDoubles(coefficientArray, 2, "ld");
  const long double u1 = u[0], u2 = u[1];
  auto intensity = [&](long double x) { return 1 - u1 * x - u2 * x * x; };
  bool negative = intensity(1) < 0;
  if (u2 != 0) {
    const long double vertex = -u1 / (2 * u2);
    if (vertex > 0 && vertex < 1 && intensity(vertex) < 0) negative = true;
  }
  return negative;
}

// A measurement file through the program's reader. Returns (times in the file's system, fluxes,
// errors or None, hours since the day start, info). The Python layer has checked the options;
// `windowArray` holds the window's two ends as numpy.longdouble.
py::tuple Read(const py::bytes& path, int timeColumn, int fluxColumn, int errorColumn,
               const std::vector<std::string>& columnNames, const std::optional<std::string>& timeSystem,
               const std::optional<py::array>& windowArray, bool sapFlux, bool magnitudes,
               const std::string& language) {
  MeasurementReadOptions options;
  options.timeColumn = timeColumn;
  options.fluxColumn = fluxColumn;
  options.errorColumn = errorColumn;
  if (columnNames.size() > options.columnNames.size()) throw py::value_error(ModuleText("columns.too_many_names"));
  for (std::size_t k = 0; k < columnNames.size(); ++k) options.columnNames[k] = columnNames[k];
  options.magnitudes = magnitudes;
  if (timeSystem) {
    const std::optional<TimeSystem> system = TimeSystemNamed(*timeSystem);
    if (!system) throw py::value_error(ModuleText("code.time_system", {{"name", "time"}}));
    options.timeSystem = *system;
    options.timeSystemGiven = true;
  }
  if (windowArray) {
    const std::vector<long double> window = LongDoubles(*windowArray, 2, "window");
    options.window = true;
    options.windowFrom = window[0];
    options.windowTo = window[1];
  }
  options.sapFlux = sapFlux;

  const std::string fileName = path;
  MeasurementFile file;
  // The text file layer words its problems while it reads: the language holds from here on.
  const LanguageScope scope(language);
  try {
    py::gil_scoped_release release;
    file = ReadMeasurementFile(fileName, 1, options);
  } catch (const MeasurementFileError& e) {
    // The readers give their problems as message ids: the program's words from the catalogue.
    RaiseMeasurementFileError(ErrorText(e), e.FileName(), e.Line(), ProblemText(e));
  } catch (const TextFileError& e) {
    RaiseMeasurementFileError(e.what(), e.FileName(), e.Line(), e.Problem());
  }
  std::vector<long double> times, fluxes, errors;
  for (const MeasurementPoints::Point& point : file.points) {
    times.push_back(point.time);
    fluxes.push_back(point.flux);
    errors.push_back(point.error);
  }
  const MeasurementSource& source = file.source;
  py::list messages;
  for (const std::string& line : MeasurementSourceLines(source)) messages.append(Text(line));
  py::dict info;
  info["time_system"] = Text(TimeSystemKey(source.timeSystem));
  info["time_label"] = Text(TimeSystemLabel(source.timeSystem));
  info["day_start"] = LongDoubleArray({source.dayStart}).attr("__getitem__")(0);
  info["errors_from_scatter"] = source.errorsFromScatter;
  info["messages"] = messages;
  py::object error = source.errorsFromScatter ? py::object(py::none()) : py::object(LongDoubleArray(errors));
  return py::make_tuple(LongDoubleArray(times), LongDoubleArray(fluxes), error, LongDoubleArray(file.hours),
                        info);
}


// ---------------------------------------------------------------- the evaluation

// A real as batch mode reads an option's text (ParseAnswerReal); None for text that is no number.
py::object ParsedReal(const std::string& text) {
  long double value = 0;
  if (ParseAnswerReal(text, value) != 0) return py::none();
  return LongDoubleArray({value}).attr("__getitem__")(0);
}

// A refusal of the core as a text. The start values' messages name the measurement file, which
// points handed over from Python do not have: their 'Datei "": ' goes.
std::string RefusalText(const std::string& text) {
  // The prefix in the language's words: file.problem's text for the file "" without its item.
  CoreMessage problem = Say("file.problem", {{"file", ""}});
  const CoreMessage item = Say("campaign.failed");
  problem.items.push_back(item);
  const std::string full = Text(problem), itemText = Text(item);
  const std::string noFile = full.substr(0, full.size() - itemText.size());
  return text.compare(0, noFile.size(), noFile) == 0 ? text.substr(noFile.size()) : text;
}

py::array_t<long double> PerFit(const DataArray& values, int count) {
  return LongDoubleArray(std::vector<long double>(values.begin() + 1, values.begin() + 1 + count));
}

// Batch mode's evaluation of one file, for points handed over instead of read: the same inputs
// (the Python layer has checked their types and converted them), the kind's set-up and the start
// values not `given` found from the points (StartsForFile, the core's, as batch mode calls it;
// `startTexts` are the given values' texts for its messages), the same conversion to hours (t0's
// start value, the exposure; `exposureInHours` for one given with its unit), the same refusals of
// starts without influence, the same errors from the scatter when `errorArray` is None, one call
// of Evaluate without the GIL, the kind's durations, and the JSON line batch mode writes (with the
// kind's member where batch mode writes it). `language` ("de", "en") words every text. Returns a dict: outcome ("refused", "completed",
// "campaign_failed", "method_refused"), refusals (texts), messages (texts of the campaign's
// lines), json (batch mode's line, for the file name ""), fits (per-fit values, numpy.longdouble,
// named as the fits file's columns). Ctrl-C between two fits stops the campaign and raises
// KeyboardInterrupt.
py::dict Fit(const py::array& timeArray, const py::array& fluxArray, const std::optional<py::array>& errorArray,
             const std::string& timeSystemName, const py::array& startArray,
             const std::vector<std::string>& startTexts, const std::vector<bool>& given,
             const std::string& kindName, bool builtinStarts, const std::optional<py::array>& periodArray,
             const std::optional<py::array>& shadowSpeedArray, const std::vector<bool>& held, bool varySlope,
             bool varyQuadratic, std::int32_t count, const py::array& factorArray,
             const std::optional<py::array>& exposureArray, bool exposureInHours, std::optional<int> supersample,
             const std::optional<py::array>& ldArray, const std::string& methodName, bool scaleErrors,
             std::uint64_t seed, int threads, const std::string& language, const std::string& noiseName,
             const std::vector<std::string>& priorTexts) {
  std::optional<LanguageScope> scope(std::in_place, language);
  const std::optional<EventKind> eventKind = EventKindNamed(kindName);
  if (!eventKind) throw py::value_error(ModuleText("code.kind"));
  if (given.size() != static_cast<std::size_t>(kParameterCount) ||
      startTexts.size() != static_cast<std::size_t>(kParameterCount))
    throw py::value_error(ModuleText("array.count", {{"name", "start"}, {"count", "8"}}));
  const std::optional<TimeSystem> system = TimeSystemNamed(timeSystemName);
  if (!system) throw py::value_error(ModuleText("code.time_system", {{"name", "time_system"}}));
  const std::optional<ErrorMethod> method = ErrorMethodNamed(methodName);
  if (!method) throw py::value_error(ModuleText("code.method"));
  if (held.size() != static_cast<std::size_t>(kParameterCount)) throw py::value_error(ModuleText("array.count", {{"name", "fix"}, {"count", "8"}}));
  const std::vector<long double> times = Times(timeArray);
  const int n = static_cast<int>(times.size());
  if (times.size() > static_cast<std::size_t>(kMaxPointCount))
    throw py::value_error(ModuleText("array.too_many_points", {{"count", std::to_string(kMaxPointCount)}}));
  const std::vector<long double> fluxes = LongDoubles(fluxArray, n, "flux");
  const long double factor = LongDoubles(factorArray, 1, "factor")[0];

  // The inputs as batch mode's options leave them: start values in the file's time system, the
  // count capped, the exposure in the file's unit and its default count from the start values.
  EvaluationInputs in;
  in.measurementFileName.clear();
  const std::vector<long double> start = LongDoubles(startArray, kParameterCount, "start");
  KindOptions kind;
  kind.kind = *eventKind;
  kind.builtinStarts = builtinStarts;
  if (periodArray) kind.period = LongDoubles(*periodArray, 1, "period")[0];
  if (shadowSpeedArray) kind.shadowSpeed = LongDoubles(*shadowSpeedArray, 1, "shadow_speed")[0];
  for (int j = 1; j <= kParameterCount; ++j) {
    in.startValues[j] = start[j - 1];
    in.startValueTexts[j] = startTexts[j - 1];
    in.held[j] = held[j - 1];
    kind.given[j] = given[j - 1];
  }
  if (CurrentLanguage() != Language::kGerman) in.language = LanguageCode(CurrentLanguage());
  in.varySlope = varySlope;
  in.varyQuadratic = varyQuadratic;
  in.slopeAnswer = varySlope ? YesText() : "n";
  in.quadraticAnswer = varyQuadratic ? YesText() : "n";
  in.variationCountText = IntegerText(count);
  in.variationCount = CappedVariationCount(count);
  in.errorMagnificationFactor = factor;
  if (exposureArray) {
    in.model.exposure = LongDoubles(*exposureArray, 1, "exposure")[0];
    in.exposureText = "given";  // the texts only mark an option as given: the JSON writes values
    // With its unit: already in hours, whatever the time system (as batch mode's "0.04s").
    in.exposureHasUnit = exposureInHours;
    in.exposureHours = exposureInHours ? in.model.exposure : 0;
    if (supersample) {
      in.model.supersample = *supersample;
      in.supersampleGiven = true;
    } else {
      in.ingressDuration = IngressDuration(in.startValues);
      in.model.supersample = DefaultSupersample(in.model.exposure, in.ingressDuration);
    }
  }
  if (ldArray) {
    const std::vector<long double> u = LongDoubles(*ldArray, 2, "ld");
    in.model.u1 = u[0];
    in.model.u2 = u[1];
    in.limbDarkeningText = "given";
  }
  MethodSettings settings;
  settings.method = *method;
  settings.scaleErrors = scaleErrors;
  // The posterior's noise model and priors, read and checked as batch mode reads --noise and --prior.
  std::vector<PriorOption> priors;
  {
    // The argument's name before the catalogue's words, as batch mode puts the option's.
    std::string option = "noise";
    std::string problem = TakeNoiseValue(noiseName, settings.posterior);
    if (!problem.empty()) throw py::value_error(option + ": " + problem);
    PosteriorOptionsGiven posteriorGiven;
    posteriorGiven.priorTexts = priorTexts;
    posteriorGiven.noise = noiseName != "ou";
    problem = CheckPosteriorOptions(posteriorGiven, in, kind, settings, priors, option);
    if (!problem.empty()) throw py::value_error(option + ": " + problem);
  }

  // The points as the reader hands them to the data set: hours since the first point's day, the
  // errors multiplied by the factor (by magnitude).
  auto data = std::make_unique<DataSet>();
  MeasurementSource& source = data->source;
  source.timeSystem = *system;
  source.errorsFromScatter = !errorArray;
  if (n > 0) source.dayStart = DayStartOf(*system, times[0]);
  data->MakeRoomFor(n);
  data->pointCount = n;
  std::vector<long double> errors;
  if (errorArray) errors = LongDoubles(*errorArray, n, "error");
  for (int i = 1; i <= n; ++i) {
    data->times[i] = HoursOf(*system, times[i - 1], source.dayStart);
    if (!std::isfinite(data->times[i]))
      throw py::value_error(
          ModuleText("time.not_finite_in_hours", {{"name", "time[" + std::to_string(i - 1) + "]"}}));
    data->fluxes[i] = fluxes[i - 1];
    data->fluxErrors[i] = errorArray ? std::fabs(errors[i - 1] * factor) : 1;
    if (!(data->fluxErrors[i] > 0) || !std::isfinite(data->fluxErrors[i]))
      throw py::value_error(ModuleText("error.not_usable", {{"name", "error[" + std::to_string(i - 1) + "]"}}));
  }
  data->measuredFluxes = data->fluxes;

  py::dict out;
  py::list refusals;
  auto refused = [&](const std::string& text) {
    refusals.append(Text(RefusalText(text)));
    out["outcome"] = "refused";
    out["refusals"] = refusals;
    return out;
  };
  FileStarts starts;
  try {
    // The kind's held parameters and the start values not given, found from the points as batch
    // mode finds them from a file's.
    starts = StartsForFile(in, kind, *data);
    in = starts.inputs;
    EvaluationInputs converted = InputsInHours(in, source);
    if (n > 0) {
      RefuseStartsWithoutInfluence(converted, *data);
      if (source.errorsFromScatter) ScatterErrors(converted, *data);
    }
    in = converted;
  } catch (const StartValueError& error) {
    return refused(Text(error.Message()));
  } catch (const MeasurementFileError& error) {
    return refused(ProblemText(error));
  }
  const ParameterVector& v = in.startValues;
  in.startParameters = MakeParameterVector(v[kT0], v[kV], v[kP], v[kRp], v[kFs], v[kFp], v[kM], v[kA]);

  settings.posterior.priors = PriorsInHours(priors, source);
  const EvaluationRequest request = RequestOf(in, *data, settings, seed, threads);
  EvaluationResult result;
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  scope.reset();
  {
    EvaluationHooks hooks;
    // Called on this thread after every fit: a pending Ctrl-C stops the campaign there.
    hooks.progress = [&type, &value, &traceback](std::int32_t, std::int32_t) {
      py::gil_scoped_acquire acquire;
      if (PyErr_CheckSignals() == 0) return HookAnswer::kGoOn;
      PyErr_Fetch(&type, &value, &traceback);
      return HookAnswer::kStop;
    };
    py::gil_scoped_release release;
    result = Evaluate(request, hooks);
  }
  if (type != nullptr) {
    PyErr_Restore(type, value, traceback);
    throw py::error_already_set();
  }
  scope.emplace(language);
  if (result.outcome == EvaluationOutcome::kRefused) {
    for (const CoreMessage& refusal : result.refusals) refusals.append(Text(Text(refusal)));
    out["outcome"] = "refused";
    out["refusals"] = refusals;
    return out;
  }
  std::vector<std::string> messages;
  py::list messageList;
  for (const EvaluationLine& line : result.lines) {
    messages.push_back(Text(line.message));
    messageList.append(Text(messages.back()));
  }
  // A fit that failed from a given t0 away from the event the search found says where it is.
  if (!result.Usable() || !result.direct.Ok()) {
    if (const std::optional<CoreMessage> elsewhere = EventElsewhereNote(starts, source)) {
      messages.push_back(Text(*elsewhere));
      messageList.append(Text(messages.back()));
    }
  }
  CampaignResults& r = *result.campaign;
  KindDurations(kind, r);
  TakeResult(result, *data);
  const EvaluationInputs inputs = InputsAsRun(in, result);
  const std::optional<CoreMessage> reason = DirectFitReason(result.direct.outcome);
  std::string json = EvaluationJson(inputs, seed, *data, r, messages, result.direct, reason ? Text(*reason) : "");
  // The kind's member, where batch mode writes it: before the closing brace, unless the run is
  // an eclipse from the built-in starts.
  if (kind.kind != EventKind::kEclipse || !kind.builtinStarts)
    InsertJsonMember(json, KindJson(kind, starts, inputs, *data, r));
  out["json"] = Text(json);
  out["messages"] = messageList;
  switch (result.outcome) {
    case EvaluationOutcome::kCompleted: out["outcome"] = "completed"; break;
    case EvaluationOutcome::kMethodRefused: out["outcome"] = "method_refused"; break;
    default: out["outcome"] = "campaign_failed"; break;
  }
  // The fits file's columns, over the completed fits.
  const int fits = r.completedFits;
  py::dict perFit;
  for (int j = 1; j <= kParameterCount; ++j) {
    std::vector<long double> values(static_cast<std::size_t>(fits));
    for (int k = 1; k <= fits; ++k) values[k - 1] = r.fitted[k][j];
    perFit[kParameterNames[j]] = LongDoubleArray(values);
  }
  perFit["tE"] = PerFit(r.tE, fits);
  perFit["tD"] = PerFit(r.tD, fits);
  perFit["FWHM"] = PerFit(r.fwhm, fits);
  perFit["chi2"] = PerFit(r.fitChi2, fits);
  if (source.timeSystem != TimeSystem::kHours) {
    std::vector<long double> values(static_cast<std::size_t>(fits));
    for (int k = 1; k <= fits; ++k) values[k - 1] = TimeOfHours(source.timeSystem, r.fitted[k][kT0], source.dayStart);
    perFit[Text("t0_" + TimeSystemKey(source.timeSystem))] = LongDoubleArray(values);
  }
  out["fits"] = perFit;
  // The posterior's draws: one row per draw, t0 (hours), v, p, Rp, Fs, Fp, m, a and the noise
  // parameters, as the samples file's columns.
  const PosteriorFindings& posterior = r.noise.posterior;
  if (posterior.draws) {
    py::list names;
    for (int j = 1; j <= kParameterCount; ++j) names.append(kParameterNames[j]);
    for (const std::string& name : posterior.noiseNames) names.append(name);
    const std::size_t rows = posterior.draws->size(), columns = kParameterCount + posterior.noiseNames.size();
    py::array_t<long double> samples({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
    long double* to = samples.mutable_data();
    for (const std::vector<long double>& row : *posterior.draws)
      for (std::size_t c = 0; c < columns; ++c) *to++ = c < row.size() ? row[c] : std::numeric_limits<long double>::quiet_NaN();
    out["samples"] = samples;
    out["sample_names"] = names;
  }
  return out;
}
}  // namespace

// The epoch series (timings_binding.cpp).
void RegisterTimings(py::module_& m);

PYBIND11_MODULE(_eclipsefit, m) {
  m.doc() = "The eclipsefit program's model and readers (private; use the package eclipsefit).";

  errorClass = PyErr_NewExceptionWithDoc(
      "eclipsefit.Error", "Base class of the refusals and failures of the eclipsefit program.", nullptr,
      nullptr);
  measurementFileErrorClass = PyErr_NewExceptionWithDoc(
      "eclipsefit.MeasurementFileError",
      "A measurement file the program refuses: str(error) is the program's message; the attributes\n"
      "file (the name as given), line (1-based, 0 for the file as a whole) and problem (the\n"
      "message without file and line) give its parts.",
      errorClass, nullptr);
  py::tuple refusedBases = py::make_tuple(py::handle(errorClass), py::handle(PyExc_ValueError));
  refusedInputClass = PyErr_NewExceptionWithDoc(
      "eclipsefit.RefusedInput",
      "Inputs of fit() the program refuses before any fit runs (the evaluation's checks of the\n"
      "values, start values no fit could move, errors from the scatter that cannot be found):\n"
      "str(error) is the program's message, the attribute messages lists each refusal. Also a\n"
      "ValueError.",
      refusedBases.ptr(), nullptr);
  fitFailedClass = PyErr_NewExceptionWithDoc(
      "eclipsefit.FitFailed",
      "A campaign of fit() that did not complete: a fit failed and the campaign stopped there, or\n"
      "the method (ar, permutation) ran no fit. str(error) is the program's message; the\n"
      "attribute result holds the partial result (the fits before the failure, the direct fit,\n"
      "the noise diagnostics), which is not the campaign asked for.",
      errorClass, nullptr);
  if (errorClass == nullptr || measurementFileErrorClass == nullptr || refusedInputClass == nullptr ||
      fitFailedClass == nullptr)
    throw py::error_already_set();
  m.add_object("RefusedInput", py::handle(refusedInputClass));
  m.add_object("FitFailed", py::handle(fitFailedClass));
  m.add_object("Error", py::handle(errorClass));
  m.add_object("MeasurementFileError", py::handle(measurementFileErrorClass));
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const MeasurementFileError& e) {
      // The readers give their problems as message ids: the program's words from the catalogue.
      py::object error = py::reinterpret_borrow<py::object>(measurementFileErrorClass)(Text(ErrorText(e)));
      error.attr("file") = Text(e.FileName());
      error.attr("line") = e.Line();
      error.attr("problem") = Text(ProblemText(e));
      PyErr_SetObject(measurementFileErrorClass, error.ptr());
    } catch (const TextFileError& e) {
      py::object error = py::reinterpret_borrow<py::object>(measurementFileErrorClass)(Text(e.what()));
      error.attr("file") = Text(e.FileName());
      error.attr("line") = e.Line();
      error.attr("problem") = Text(e.Problem());
      PyErr_SetObject(measurementFileErrorClass, error.ptr());
    }
  });

  m.attr("PARAMETER_COUNT") = kParameterCount;
  m.attr("MAX_SUPERSAMPLE") = kMaxSupersample;
  m.attr("MAX_POINT_COUNT") = kMaxPointCount;
  m.def("model", &Model, py::arg("t"), py::arg("params"), py::arg("options"), py::arg("supersample"),
        py::arg("derivatives"),
        "model(t, params, options, supersample, derivatives): t (N,) float64 or longdouble times;\n"
        "params (8,) longdouble t0, v, p, Rp, Fs, Fp, m, a; options (3,) longdouble u1, u2, exposure\n"
        "(0: none); supersample int. Returns flux (N,) float64, with derivatives also (8, N) float64.\n"
        "Arguments unchecked: call eclipsefit.model.");
  m.def("default_supersample", &DefaultSupersampleOf, py::arg("params"), py::arg("exposure"),
        "default_supersample(params, exposure): batch mode's count of sub-samples for params (8,)\n"
        "longdouble and exposure (1,) longdouble (the unit of the times).");
  m.def("negative_profile", &NegativeProfile, py::arg("ld"),
        "negative_profile(ld): whether I(mu) = 1 - u1 (1 - mu) - u2 (1 - mu)^2 for ld (2,) longdouble\n"
        "turns negative on the disk, as batch mode's --ld refuses it.");
  m.def("read", &Read, py::arg("path"), py::arg("time_column"), py::arg("flux_column"),
        py::arg("error_column"), py::arg("column_names"), py::arg("time_system"), py::arg("window"),
        py::arg("sap_flux"), py::arg("magnitudes"), py::arg("lang"),
        "read(path, time_column, flux_column, error_column, column_names, time_system, window, sap_flux,\n"
        "magnitudes, lang): path bytes; columns 1-based (0: default, error 0: none) or column_names\n"
        "(header names, [] for numbers); time_system str or None; window (2,) longdouble or None;\n"
        "lang \"de\" or \"en\". Returns (times, fluxes, errors or None, hours) longdouble (N,) and info.\n"
        "Arguments unchecked: call eclipsefit.read.");
  m.def("parse_real", &ParsedReal, py::arg("text"),
        "parse_real(text): the real batch mode reads from an option's text, as numpy.longdouble\n"
        "(None for text that is no number).");
  m.def("fit", &Fit, py::arg("time"), py::arg("flux"), py::arg("error"), py::arg("time_system"),
        py::arg("start"), py::arg("start_texts"), py::arg("given"), py::arg("kind"), py::arg("builtin_starts"),
        py::arg("period"), py::arg("shadow_speed"), py::arg("held"), py::arg("vary_slope"),
        py::arg("vary_quadratic"), py::arg("count"), py::arg("factor"), py::arg("exposure"),
        py::arg("exposure_in_hours"), py::arg("supersample"), py::arg("ld"), py::arg("method"),
        py::arg("scale_errors"), py::arg("seed"), py::arg("threads"), py::arg("lang"), py::arg("noise"),
        py::arg("prior"),
        "fit(...): batch mode's evaluation of the points; reals as (k,) numpy.longdouble arrays.\n"
        "Returns a dict with outcome, refusals or json, messages and fits.\n"
        "Arguments unchecked: call eclipsefit.fit.");
  RegisterTimings(m);
  m.def(
      "say",
      [](const std::string& id, const std::vector<std::pair<std::string, std::string>>& arguments,
         const std::string& language) {
        const LanguageScope scope(language);
        return Text(Text(Say(id, arguments)));
      },
      py::arg("id"), py::arg("arguments"), py::arg("lang"),
      "say(id, arguments, lang): the catalogue's text of a message id with its arguments\n"
      "[(name, text), ...] in the language lang (\"de\", \"en\").");
  m.def(
      "parse_duration",
      [](const std::string& text, const std::string& language) -> py::tuple {
        const LanguageScope scope(language);
        long double hours = 0;
        const std::string problem = ParseDuration(text, TimeUnit::kHour, TimeUnit::kHour, hours);
        if (!problem.empty()) return py::make_tuple(py::none(), Text(problem));
        return py::make_tuple(LongDoubleArray({hours}).attr("__getitem__")(0), py::none());
      },
      py::arg("text"), py::arg("lang"),
      "parse_duration(text, lang): a duration with its unit (s, min, h, d) as batch mode's --exposure reads\n"
      "it, in hours: (numpy.longdouble, None), or (None, the problem) for text it refuses.");
  m.def(
      "environment_language",
      []() -> py::object {
        const std::optional<Language> language = LanguageOfEnvironment();
        if (!language) return py::none();
        return py::str(LanguageCode(*language));
      },
      "environment_language(): the language ECLIPSEFIT_LANG names, as the program reads it (\"de\" when\n"
      "it is unset or empty), or None for one the program does not know.");
  m.def(
      "language_known", [](const std::string& code) { return LanguageOfCode(code).has_value(); },
      py::arg("code"), "language_known(code): whether the program speaks the language (\"de\", \"en\").");
  m.def(
      "time_system_known", [](const std::string& name) { return TimeSystemNamed(name).has_value(); },
      py::arg("name"), "time_system_known(name): whether batch mode's --time knows the name.");
}
