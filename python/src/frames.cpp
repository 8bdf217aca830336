// Frames as numpy arrays over the memory the SDK wrote them into: a buffer of ours that
// OxGetImage fills, or the backend's own buffer while it is lent (OxBorrowImage).
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "camera.h"

namespace orvixpy {
namespace {

// The bytes a frame of the format may take; a compressed frame is smaller than three bytes a pixel.
size_t Capacity(const OxFormat& format) {
  const size_t pixels = size_t{format.width} * format.height;
  switch (format.format) {
    case OX_FORMAT_YUY2:
    case OX_FORMAT_UYVY:
      return pixels * 2;
    case OX_FORMAT_NV12:
      return pixels * 3 / 2;
    default:
      return pixels * 3;
  }
}

// (height, width, channels) for a whole uncompressed frame, NV12's chroma rows below its luma
// rows; the bytes as they came for anything else (MJPG).
std::vector<py::ssize_t> Shape(const OxFormat& format, size_t size) {
  const py::ssize_t width = format.width;
  const py::ssize_t height = format.height;
  const size_t pixels = size_t{format.width} * format.height;
  if ((format.format == OX_FORMAT_YUY2 || format.format == OX_FORMAT_UYVY) && size == pixels * 2) {
    return {height, width, 2};
  }
  if (format.format == OX_FORMAT_NV12 && size == pixels * 3 / 2) return {height * 3 / 2, width, 1};
  return {static_cast<py::ssize_t>(size)};
}

// A view of `data` with `base` keeping the memory alive.
py::array View(const OxFormat& format, const uint8_t* data, size_t size, py::handle base) {
  return py::array(py::dtype::of<uint8_t>(), Shape(format, size), data, base);
}

// `out` as the SDK's destination: bytes, contiguous, writable. Never converted: a copy would
// leave the caller's array untouched.
void CheckOut(const py::array& out) {
  if (!out.dtype().is(py::dtype::of<uint8_t>())) throw py::type_error("out must be an array of uint8");
  if (!(out.flags() & py::array::c_style)) throw py::value_error("out must be C-contiguous");
  if (!out.writeable()) throw py::value_error("out must be writable");
  if (out.nbytes() == 0) throw py::value_error("out holds no bytes");
}

py::tuple ImageWithMetadata(Camera& camera, uint16_t timeout, std::optional<py::array> out) {
  const OxFormat format = camera.StreamedFormat();
  py::array buffer;
  if (out) {
    CheckOut(*out);
    buffer = *out;
  } else {
    buffer = py::array_t<uint8_t>(static_cast<py::ssize_t>(Capacity(format)));
  }
  auto* data = static_cast<uint8_t*>(buffer.mutable_data());
  int size = static_cast<int>(std::min<py::ssize_t>(buffer.nbytes(), INT32_MAX));
  OxFrameMetadata metadata;
  const auto handle = camera.Handle();
  CheckedWait("OxGetImageWithMetadata", timeout,
              [&](uint16_t slice) { return OxGetImageWithMetadata(handle, data, &size, slice, metadata); });
  return py::make_tuple(View(format, data, static_cast<size_t>(size), buffer), metadata);
}

// One lent frame; a context manager that gives it back on leaving.
class BorrowedFrame {
 public:
  BorrowedFrame(const BorrowedFrame&) = delete;
  BorrowedFrame& operator=(const BorrowedFrame&) = delete;
  BorrowedFrame(py::object cameraObject, const OxBorrowedFrame& frame, const OxFormat& format)
      : cameraObject_(std::move(cameraObject)), camera_(cameraObject_.cast<Camera&>()), frame_(frame),
        format_(format) {}
  ~BorrowedFrame() {
    if (out_) OxReturnImage(camera_.Handle(), frame_);  // dropped without leaving a with block
  }

  py::array Array(py::handle self) {
    if (!out_) throw py::buffer_error("the frame was given back; its memory belongs to the camera again");
    py::array array = View(format_, frame_.data, static_cast<size_t>(frame_.size), self);
    array.attr("setflags")(py::arg("write") = false);
    camera_.TrackLentArray(array);
    return array;
  }

  void Return() {
    if (!out_) return;
    out_ = false;
    const auto handle = camera_.Handle();
    Checked("OxReturnImage", [&] { return OxReturnImage(handle, frame_); });
  }

  bool Out() const { return out_; }
  const OxFrameMetadata& Metadata() const { return frame_.metadata; }
  int Size() const { return frame_.size; }
  uintptr_t Address() const { return reinterpret_cast<uintptr_t>(frame_.data); }

 private:
  py::object cameraObject_;  // keeps the camera, and so its stream, alive while the frame is out
  Camera& camera_;
  OxBorrowedFrame frame_;
  OxFormat format_;
  bool out_ = true;
};

std::unique_ptr<BorrowedFrame> Borrow(py::object self, uint16_t timeout, uint16_t holdTimeout) {
  auto& camera = self.cast<Camera&>();
  const OxFormat format = camera.StreamedFormat();
  const auto handle = camera.Handle();
  OxBorrowedFrame frame;
  CheckedWait("OxBorrowImage", timeout, [&](uint16_t slice) { return OxBorrowImage(handle, frame, slice, holdTimeout); });
  return std::make_unique<BorrowedFrame>(std::move(self), frame, format);
}

}  // namespace

void BindFrames(py::class_<Camera>& c, py::module_& m) {
  // The numpy API is looked up on first use under a one-time guard, and the lookup imports numpy,
  // which may hand the GIL to another thread; one that came to the guard then waits there holding
  // the GIL, and neither goes on. Looked up here, while the module is imported, no two threads'
  // first frames can meet in it.
  py::dtype::of<uint8_t>();
  py::class_<BorrowedFrame>(m, "BorrowedFrame")
      .def_property_readonly(
          "array", [](py::object self) { return self.cast<BorrowedFrame&>().Array(self); },
          "Read-only array over the backend's buffer; valid until the frame is given back")
      .def_property_readonly("metadata", &BorrowedFrame::Metadata)
      .def_property_readonly("size", &BorrowedFrame::Size)
      .def_property_readonly("address", &BorrowedFrame::Address, "Where the backend's buffer lies")
      .def_property_readonly("is_out", &BorrowedFrame::Out)
      .def("give_back", &BorrowedFrame::Return, "Return the frame to the camera (OxReturnImage)")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](BorrowedFrame& frame, py::handle type, py::handle, py::handle) {
        if (type.is_none()) {
          frame.Return();
        } else {
          try {  // the block's own exception is the one to see
            frame.Return();
          } catch (const SdkError&) {
          }
        }
      });

  c.def(
      "get_image_with_metadata", &ImageWithMetadata, py::arg("timeout") = 1000, py::arg("out") = py::none(),
      "(array, FrameMetadata) of the newest frame, written by the SDK into `out` or a new array");
  c.def(
      "get_image",
      [](Camera& camera, uint16_t timeout, std::optional<py::array> out) {
        return py::object(ImageWithMetadata(camera, timeout, std::move(out))[0]);
      },
      py::arg("timeout") = 1000, py::arg("out") = py::none(),
      "The newest frame, written by the SDK into `out` or a new array");
  c.def("borrow_image", &Borrow, py::arg("timeout") = 1000, py::arg("hold_timeout") = 1000,
        "The newest frame in the backend's own buffer, until given back (use it in a with block)");
}

}  // namespace orvixpy
