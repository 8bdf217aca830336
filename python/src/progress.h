// A Python progress callable as the upgrades' std::function<void(int)>.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <optional>

namespace orvixpy {

namespace py = pybind11;

// Called by the SDK on the calling thread while it runs without the GIL: each call takes the GIL
// back. An exception the callable raises stops further calls and is raised once the upgrade ends
// (the SDK cannot be interrupted halfway).
class Progress {
 public:
  explicit Progress(py::object callable) : callable_(std::move(callable)) {}
  std::function<void(int)> Function();
  // Raises what the callable raised, if anything.
  void RaiseIfFailed();

 private:
  py::object callable_;
  std::optional<py::error_already_set> error_;
};

}  // namespace orvixpy
