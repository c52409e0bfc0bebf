// The extension's own refusals in the language of the call: its texts live in the package's table
// of its own texts (eclipsefit/_texts.py), beside the Python layer's, and are looked up there by
// id. The language is the running public call's lang, else ECLIPSEFIT_LANG's, else German.
// Called with the GIL held.
#pragma once

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <string>
#include <utility>

inline std::string ModuleText(const char* id,
                              std::initializer_list<std::pair<const char*, std::string>> values = {}) {
  namespace py = pybind11;
  py::dict arguments;
  for (const auto& value : values) arguments[value.first] = py::str(value.second);
  const py::object say = py::module_::import("eclipsefit._texts").attr("say");
  return say(id, **arguments).cast<std::string>();
}
