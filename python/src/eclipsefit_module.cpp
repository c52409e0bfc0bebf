// The private extension _eclipsefit under the Python package eclipsefit: the model and the
// measurement readers of the program, over numpy arrays. It only converts: the package's Python
// layer checks the arguments and names them; this file maps the buffers, releases the GIL around
// the computation and turns the readers' refusals into eclipsefit.MeasurementFileError.
//
// Numbers: times, parameters and options arrive as float64 or numpy.longdouble (on x86-64 the
// same 80-bit type as the program's long double) and are computed on in long double exactly as
// the fitter does. Results leave as float64 through ToDoubleArray only, the one place where long
// double becomes double; the readers' values leave as numpy.longdouble, unchanged.
//
// Standard library, pybind11 and the program's fit, core and texts headers only: no Qt header here.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <Python.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "eclipse_model.h"
#include "exposure.h"
#include "inputs_and_data.h"
#include "measurement_reader.h"
#include "message_catalogue.h"
#include "model_options.h"
#include "text_file.h"
#include "time_system.h"

namespace py = pybind11;

namespace {

// The exception classes, created once when the module is imported and kept for its lifetime.
PyObject* errorClass = nullptr;
PyObject* measurementFileErrorClass = nullptr;

// The program's texts are UTF-8, but a file name or a quoted field may hold other bytes: those
// become U+FFFD rather than failing the conversion.
py::str Text(const std::string& bytes) {
  PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// The one conversion from long double to double: a float64 array of the given shape.
py::array_t<double> ToDoubleArray(const std::vector<long double>& values, std::vector<py::ssize_t> shape) {
  py::array_t<double> out(shape);
  double* to = out.mutable_data();
  for (std::size_t i = 0; i < values.size(); ++i) to[i] = static_cast<double>(values[i]);
  return out;
}

py::array_t<long double> LongDoubleArray(const std::vector<long double>& values) {
  py::array_t<long double> out(static_cast<py::ssize_t>(values.size()));
  long double* to = out.mutable_data();
  for (std::size_t i = 0; i < values.size(); ++i) to[i] = values[i];
  return out;
}

// The times as long double: a numpy.longdouble array is read in place, anything else goes
// through float64 (the Python layer has checked that it is one-dimensional and real).
std::vector<long double> Times(const py::array& t) {
  std::vector<long double> times;
  if (py::isinstance<py::array_t<long double>>(t)) {
    const auto a = py::array_t<long double, py::array::c_style | py::array::forcecast>::ensure(t);
    if (!a || a.ndim() != 1) throw py::value_error("t: eindimensionales Feld erwartet");
    times.assign(a.data(), a.data() + a.shape(0));
  } else {
    const auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(t);
    if (!a || a.ndim() != 1) throw py::value_error("t: eindimensionales Feld erwartet");
    times.assign(a.data(), a.data() + a.shape(0));
  }
  return times;
}

// A numpy.longdouble array of `count` values, read in place (the Python layer builds it).
std::vector<long double> LongDoubles(const py::array& array, int count, const char* name) {
  const auto a = py::array_t<long double, py::array::c_style | py::array::forcecast>::ensure(array);
  if (!a || a.ndim() != 1 || a.shape(0) != count)
    throw py::value_error(std::string(name) + ": " + std::to_string(count) + " Werte erwartet");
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
    throw py::value_error("t: mehr als " + std::to_string(std::numeric_limits<int>::max()) + " Zeiten");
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
               const std::optional<std::string>& timeSystem, const std::optional<py::array>& windowArray,
               bool sapFlux) {
  MeasurementReadOptions options;
  options.timeColumn = timeColumn;
  options.fluxColumn = fluxColumn;
  options.errorColumn = errorColumn;
  if (timeSystem) {
    const std::optional<TimeSystem> system = TimeSystemNamed(*timeSystem);
    if (!system) throw py::value_error("time: unbekanntes Zeitsystem");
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
  {
    py::gil_scoped_release release;
    file = ReadMeasurementFile(fileName, 1, options);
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

}  // namespace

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
  if (errorClass == nullptr || measurementFileErrorClass == nullptr) throw py::error_already_set();
  m.add_object("Error", py::handle(errorClass));
  m.add_object("MeasurementFileError", py::handle(measurementFileErrorClass));
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const MeasurementFileError& e) {
      // The readers give their problems as message ids: the catalogue has the words.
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
        py::arg("error_column"), py::arg("time_system"), py::arg("window"), py::arg("sap_flux"),
        "read(path, time_column, flux_column, error_column, time_system, window, sap_flux): path bytes;\n"
        "columns 1-based (0: default, error 0: none); time_system str or None; window (2,) longdouble\n"
        "or None. Returns (times, fluxes, errors or None, hours) longdouble (N,) and info.\n"
        "Arguments unchecked: call eclipsefit.read.");
  m.def(
      "time_system_known", [](const std::string& name) { return TimeSystemNamed(name).has_value(); },
      py::arg("name"), "time_system_known(name): whether batch mode's --time knows the name.");
}
