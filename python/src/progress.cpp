#include "progress.h"

namespace orvixpy {

std::function<void(int)> Progress::Function() {
  if (callable_.is_none()) return [](int) {};
  return [this](int percent) {
    py::gil_scoped_acquire gil;
    if (error_) return;
    try {
      callable_(percent);
    } catch (py::error_already_set& e) {
      error_ = std::move(e);
    }
  };
}

void Progress::RaiseIfFailed() {
  if (error_) {
    auto error = std::move(*error_);
    error_.reset();
    throw error;
  }
}

}  // namespace orvixpy
