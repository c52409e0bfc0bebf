// The epoch series of the Python module: EvaluateEpochSeries over numpy arrays, the timing table
// as arrays and the refitted ephemeris, without the GIL while the fits run. Registered by the
// module (eclipsefit_module.cpp) through RegisterTimings.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "epoch_series.h"
#include "error_methods.h"
#include "event_geometry.h"
#include "event_starts.h"
#include "message_catalogue.h"
#include "module_texts.h"
#include "module_values.h"
#include "time_system.h"

namespace py = pybind11;

namespace {

// Turns one numpy argument into a vector the C++ side owns. Timings relies on that copy: once the
// arrays have passed through here, the fits can run without touching a Python object. The name
// goes into the refusal, so the caller learns which argument was at fault.
std::vector<long double> Values(const py::array& array, const char* name) {
  // forcecast lets other numeric types through by converting them, and c_style makes the data
  // contiguous, which the pointer range below depends on. A failed conversion gives an empty
  // handle instead of an exception, so it ends in the same ValueError as a wrong number of
  // dimensions.
  const auto a = py::array_t<long double, py::array::c_style | py::array::forcecast>::ensure(array);
  if (!a || a.ndim() != 1) throw py::value_error(ModuleText("array.not_one_dimensional", {{"name", name}}));
  return std::vector<long double>(a.data(), a.data() + a.shape(0));
}

// Resolves the three names first, then copies and checks the arrays, runs the series without the
// GIL and finally builds the result dictionary with the GIL held again. An unknown name is
// therefore reported before any fault in the arrays.
py::dict Timings(const py::array& timeArray, const py::array& fluxArray, const std::optional<py::array>& errorArray,
                 const std::string& systemName, const std::string& kindName, const py::array& ephemeris,
                 bool secondary, const py::array& phase, const py::array& windowDurations, bool sharedShape,
                 std::int32_t count, const std::string& methodName, std::uint64_t seed, int threads) {
  const std::optional<TimeSystem> system = TimeSystemNamed(systemName);
  if (!system) throw py::value_error(ModuleText("code.time_system", {{"name", "time_system"}}));
  const std::optional<EventKind> kind = EventKindNamed(kindName);
  if (!kind) throw py::value_error(ModuleText("code.kind"));
  const std::optional<ErrorMethod> method = ErrorMethodNamed(methodName);
  if (!method) throw py::value_error(ModuleText("code.method"));
  const std::vector<long double> times = Values(timeArray, "time"), fluxes = Values(fluxArray, "flux");
  const std::vector<long double> errors = errorArray ? Values(*errorArray, "error") : std::vector<long double>();
  const std::vector<long double> tp = Values(ephemeris, "ephemeris");
  // A missing error array passes as an empty vector, but one that was given must match the times:
  // with 100 times, 0 errors from None are accepted and 99 from an array are refused. The
  // ephemeris must hold exactly two values, t0 and then the period.
  if (fluxes.size() != times.size() || (errorArray && errors.size() != times.size()) || tp.size() != 2)
    throw py::value_error(ModuleText("array.unequal_lengths"));
  EpochSeriesOptions options;
  options.active = true;
  options.t0 = tp[0];
  options.period = tp[1];
  options.secondaries = secondary;
  // The phase and the window length arrive as arrays, which keeps their long double digits; only
  // the first element is read. An empty array makes at() throw, which pybind11 raises as
  // IndexError.
  options.secondaryPhase = Values(phase, "secondary_phase").at(0);
  options.windowDurations = Values(windowDurations, "epoch_window").at(0);
  options.sharedShape = sharedShape;
  if (CheckEpochWindowOptions(WindowOptionsOf(options, 1)) != EpochWindowProblem::kNone)
    throw py::value_error(ModuleText("ephemeris.not_usable"));
  EpochEvaluationSettings settings;
  settings.system = *system;
  settings.kind = *kind;
  settings.count = count;
  settings.method.method = *method;
  settings.threads = threads;

  EpochSeriesResult series;
  {
    // Nothing inside this scope may touch a Python object. The GIL is taken back when the scope
    // ends, also on an exception, so series is declared outside to outlive it.
    py::gil_scoped_release release;
    series = EvaluateEpochSeries(times, fluxes, errors, options, settings, seed);
  }
  py::dict out;
  out["duration"] = series.plan.durationFound ? py::cast(static_cast<double>(series.plan.duration)) : py::none();
  // Parallel columns: index i in each of them, and in the two lists below, belongs to the same
  // row, so every row must append to all.
  std::vector<long double> epoch, t0, spread, p16, p84, oc, points, fits, chi2nu, beta;
  py::list kinds, methods;
  for (const TimingTableRow& r : series.rows) {
    epoch.push_back(static_cast<long double>(r.epoch));
    kinds.append(EpochKindName(r.kind));
    t0.push_back(r.t0), spread.push_back(r.spread), p16.push_back(r.p16), p84.push_back(r.p84);
    oc.push_back(r.ocSeconds);
    points.push_back(static_cast<long double>(r.points));
    fits.push_back(static_cast<long double>(r.completedFits));
    chi2nu.push_back(r.chi2nu), beta.push_back(r.beta);
    methods.append(r.method);
  }
  py::dict table;
  // The whole-number columns were gathered as long double and return to integers here, by way of a
  // Python list that numpy turns into an array.
  table["epoch"] = py::array(py::cast(std::vector<long long>(epoch.begin(), epoch.end())));
  table["kind"] = kinds;
  table["t0"] = LongDoubleArray(t0);
  table["t0_spread"] = LongDoubleArray(spread);
  table["t0_p16"] = LongDoubleArray(p16);
  table["t0_p84"] = LongDoubleArray(p84);
  table["oc_s"] = LongDoubleArray(oc);
  table["points"] = py::array(py::cast(std::vector<long long>(points.begin(), points.end())));
  table["completed_fits"] = py::array(py::cast(std::vector<long long>(fits.begin(), fits.end())));
  table["chi2nu"] = LongDoubleArray(chi2nu);
  table["beta"] = LongDoubleArray(beta);
  table["method"] = methods;
  out["table"] = table;
  // The epochs of the windows that were left out or did not complete, with why.
  py::list leftOut;
  // Windows rejected by the plan come first and failed evaluations follow, so the list need not be
  // in epoch order: if epoch 5 has too few points and epoch 2 shows no event, 5 precedes 2.
  for (const EpochWindow& w : series.plan.windows) {
    if (w.verdict == EpochVerdict::kUsable) continue;
    leftOut.append(py::make_tuple(w.epoch, EpochKindName(w.kind),
                                  w.verdict == EpochVerdict::kTooFewPoints ? "too_few_points" : "event_at_edge"));
  }
  // The same k indexes both vectors, so evaluations and evaluatedWindows must stay in step. An
  // evaluation with a usable result adds nothing here.
  for (std::size_t k = 0; k < series.evaluations.size(); ++k) {
    const EpochEvaluation& e = series.evaluations[k];
    const EpochWindow& w = series.evaluatedWindows[k];
    if (e.outcome == EpochEvaluationOutcome::kNoEvent)
      leftOut.append(py::make_tuple(w.epoch, EpochKindName(w.kind), "no_event"));
    else if (e.outcome == EpochEvaluationOutcome::kRefused)
      leftOut.append(py::make_tuple(w.epoch, EpochKindName(w.kind), Text(Text(e.problem))));
    else if (!e.result.Usable())
      leftOut.append(py::make_tuple(w.epoch, EpochKindName(w.kind), "campaign_failed"));
  }
  out["left_out"] = leftOut;
  const EphemerisRefit& r = series.refit;
  py::dict refit;
  // The numbers below are written whatever the status, so a reader has to look at this flag before
  // using them.
  refit["fitted"] = r.status == RefitStatus::kFitted;
  refit["t0"] = static_cast<double>(r.t0);
  refit["t0_error"] = static_cast<double>(r.t0Error);
  refit["period"] = static_cast<double>(r.period);
  refit["period_error"] = static_cast<double>(r.periodError);
  refit["covariance"] = static_cast<double>(r.covariance);
  refit["chi2nu"] = static_cast<double>(r.chi2nu);
  refit["degrees_of_freedom"] = r.degreesOfFreedom;
  refit["oc_s"] = LongDoubleArray(r.ocSeconds);
  out["refit"] = refit;
  py::list shared;
  for (const EpochEvaluation& e : series.sharedFits) {
    py::dict fit;
    fit["completed"] = e.outcome == EpochEvaluationOutcome::kEvaluated && e.result.Usable();
    // A shared fit that was not evaluated carries only the completed key, without v, p and Rp.
    if (e.outcome == EpochEvaluationOutcome::kEvaluated) {
      const ParameterVector& means = e.result.campaign->parameterMeans;
      fit["v"] = static_cast<double>(means[kV]);
      fit["p"] = static_cast<double>(means[kP]);
      fit["Rp"] = static_cast<double>(means[kRp]);
    }
    shared.append(fit);
  }
  out["shared"] = shared;
  return out;
}

}  // namespace

void RegisterTimings(py::module_& m) {
  // No argument has a default, so each must be passed; error may be None, which the optional
  // conversion from pybind11/stl.h allows. The GIL is released inside Timings and not by a call
  // guard here, since the conversions around the fits need it.
  m.def("timings", &Timings, py::arg("time"), py::arg("flux"), py::arg("error"), py::arg("time_system"),
        py::arg("kind"), py::arg("ephemeris"), py::arg("secondary"), py::arg("secondary_phase"),
        py::arg("epoch_window"), py::arg("shared_shape"), py::arg("count"), py::arg("method"), py::arg("seed"),
        py::arg("threads"),
        "timings(...): every epoch of an ephemeris evaluated on its own (EvaluateEpochSeries); reals\n"
        "as numpy.longdouble arrays. Arguments unchecked: call eclipsefit.timings.");
}
