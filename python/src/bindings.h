// The parts of the module, each binding its share of the API.
#pragma once

#include <pybind11/pybind11.h>

#include "int_enum.h"

namespace orvixpy {

namespace py = pybind11;

void BindTypes(py::module_& m);
void BindLibrary(py::module_& m);
void BindCamera(py::module_& m);
void BindDeviceEvents(py::module_& m);
void BindConversion(py::module_& m);

}  // namespace orvixpy
