// Frames to colour arrays: OxConvertFrame over numpy.
#include <pybind11/numpy.h>

#include "bindings.h"
#include "orvixsdk/orvixsdk.h"
#include "sdk_call.h"

namespace orvixpy {
namespace {

// A (height, width, 3) array, (height, width, 4) for BGRA, from a frame as get_image gives it.
py::array_t<uint8_t> ConvertFrame(const py::array_t<uint8_t, py::array::c_style | py::array::forcecast>& frame,
                                  const OxFormat& format, OX_PIXEL_LAYOUT layout) {
  const py::ssize_t channels = layout == OX_PIXELS_BGRA ? 4 : 3;
  py::array_t<uint8_t> out({static_cast<py::ssize_t>(format.height), static_cast<py::ssize_t>(format.width), channels});
  if (frame.size() > INT32_MAX) throw py::value_error("the frame is larger than any format");
  const uint8_t* data = frame.data();
  const int size = static_cast<int>(frame.size());
  uint8_t* pixels = out.mutable_data();
  Checked("OxConvertFrame", [&] { return OxConvertFrame(data, size, format, layout, pixels); });
  return out;
}

}  // namespace

void BindConversion(py::module_& m) {
  m.def("convert_frame", &ConvertFrame, py::arg("frame"), py::arg("format"), py::arg("layout") = OX_PIXELS_RGB,
        "A frame of `format` (as get_image gives it: YUY2, UYVY, NV12 or MJPG) as an array of colour pixels: "
        "(height, width, 3) uint8 in RGB or BGR (OpenCV's) order, (height, width, 4) for BGRA");
}

}  // namespace orvixpy
