// One camera as Python holds it: the SDK's handle, what was opened and selected, and the arrays
// that still show frames the backend lent out.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <vector>

#include "orvixsdk/orvixsdk.h"
#include "sdk_call.h"

namespace orvixpy {

namespace py = pybind11;

class Camera {
 public:
  explicit Camera(int index);
  ~Camera();
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  // Empty once released: every call then fails as the SDK fails on an invalid handle.
  const std::shared_ptr<OxCamera>& Handle() const { return handle_; }
  int Index() const { return index_; }
  bool IsOpen() const { return open_; }

  void Open();
  void Close();
  void Release();
  void SetFormat(const OxFormat& format);
  // The format streamed: the one selected, else the camera's first.
  OxFormat StreamedFormat();
  void StartStreaming();
  void StopStreaming();

  // A numpy array over a lent frame: stopping or closing while one is alive would free memory
  // it shows, so that is refused.
  void TrackLentArray(const py::object& array);

 private:
  void RefuseWhileLent(const char* what);

  std::shared_ptr<OxCamera> handle_;
  int index_;
  bool open_ = false;
  std::optional<OxFormat> format_;
  std::vector<py::weakref> lent_;
};

// A value an SDK getter fills: `get(handle, value)`.
template <class T, class Get>
inline T Read(const Camera& camera, const char* function, Get get) {
  T value{};
  const auto handle = camera.Handle();
  Checked(function, [&] { return get(handle, value); });
  return value;
}

template <class Call>
inline void Run(const Camera& camera, const char* function, Call call) {
  const auto handle = camera.Handle();
  Checked(function, [&] { return call(handle); });
}

// The camera's methods for frames (frames.cpp) and for controls, registers and profiles
// (camera_controls.cpp).
void BindFrames(py::class_<Camera>& camera, py::module_& m);
void BindControls(py::class_<Camera>& camera);

}  // namespace orvixpy
