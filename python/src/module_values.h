// Conversions of the program's values for Python, shared by the module's sources. Called with the
// GIL held.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <Python.h>

#include <cstddef>
#include <string>
#include <vector>

// The program's texts are UTF-8, but a file name or a quoted field may hold other bytes: those
// become U+FFFD rather than failing the conversion.
inline pybind11::str Text(const std::string& bytes) {
  PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
  if (text == nullptr) throw pybind11::error_already_set();
  return pybind11::reinterpret_steal<pybind11::str>(text);
}

inline pybind11::array_t<long double> LongDoubleArray(const std::vector<long double>& values) {
  pybind11::array_t<long double> out(static_cast<pybind11::ssize_t>(values.size()));
  long double* to = out.mutable_data();
  for (std::size_t i = 0; i < values.size(); ++i) to[i] = values[i];
  return out;
}
