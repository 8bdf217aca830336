// The emulated cameras as the Python tests see them: a fresh set for each test and cameras
// pulled off the bus and put back.
#include <pybind11/pybind11.h>

#include <string>

#include "camemu/inspector.h"
#include "camemu/world.h"

namespace py = pybind11;

PYBIND11_MODULE(_camemu_probe, m) {
  // Without the GIL: a camera leaving the bus wakes SDK threads that may call into Python.
  const auto release = py::call_guard<py::gil_scoped_release>();
  m.def("load", [](const std::string& presets) { camemu::World::SetCurrent(camemu::World::Load(presets)); }, release);
  m.def("clear", [] { camemu::World::SetCurrent(nullptr); }, release);
  m.def(
      "set_unplugged",
      [](size_t index, bool unplugged) {
        camemu::World::Current()->Cameras().at(index)->Inspect().SetUnplugged(unplugged);
      },
      release);
}
