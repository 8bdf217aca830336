// The SDK's enumerations and records as Python types.
#include <pybind11/pybind11.h>

#include <string>

#include "bindings.h"
#include "orvixsdk/orvixsdk.h"

namespace orvixpy {
namespace {

std::string FormatName(OX_IMAGE_FORMAT format) {
  return py::str(py::cast(format).attr("name"));
}

void BindEnums(py::module_& m) {
  py::enum_<OX_CAPTURE_RESULT>(m, "CaptureResult", py::arithmetic())
      .value("SUCCESS", OX_CAPTURE_SUCCESS)
      .value("NO_FRAME", OX_CAPTURE_NO_FRAME)
      .value("DEVICE_BUSY", OX_CAPTURE_DEVICE_BUSY)
      .value("FAILED", OX_CAPTURE_FAILED);
  py::enum_<OX_LOG_LEVEL>(m, "LogLevel")
      .value("TRACE", OX_LOG_TRACE)
      .value("DEBUG", OX_LOG_DEBUG)
      .value("INFO", OX_LOG_INFO)
      .value("WARN", OX_LOG_WARN)
      .value("ERROR", OX_LOG_ERROR)
      .value("CRITICAL", OX_LOG_CRITICAL)
      .value("OFF", OX_LOG_OFF);
  py::enum_<OX_CAMERA_INTERFACE_TYPE>(m, "InterfaceType")
      .value("USB", USB)
      .value("MIPI_CSI2", MIPI_CSI2)
      .value("ETHERNET", ETHERNET);
  py::enum_<OX_CAMERA_PRODUCT_TYPE>(m, "ProductType")
      .value("UNKNOWN", OX_PRODUCT_UNKNOWN)
      .value("GENERIC_UVC", OX_PRODUCT_GENERIC_UVC)
      .value("OCS", OX_PRODUCT_OCS)
      .value("OCI", OX_PRODUCT_OCI);
  py::enum_<OX_USB_DEVICE_SPEED>(m, "UsbSpeed")
      .value("LOW", OX_USB_LOW_SPEED)
      .value("FULL", OX_USB_FULL_SPEED)
      .value("HIGH", OX_USB_HIGH_SPEED)
      .value("SUPER", OX_USB_SUPER_SPEED);
  py::enum_<OX_UVC_IMAGE_PROPERTIES>(m, "UvcProperty")
      .value("BRIGHTNESS", OX_UVC_BRIGHTNESS)
      .value("CONTRAST", OX_UVC_CONTRAST)
      .value("HUE", OX_UVC_HUE)
      .value("SATURATION", OX_UVC_SATURATION)
      .value("SHARPNESS", OX_UVC_SHARPNESS)
      .value("GAMMA", OX_UVC_GAMMA)
      .value("COLOR_ENABLE", OX_UVC_COLOR_ENABLE)
      .value("WHITE_BALANCE", OX_UVC_WHITE_BALANCE)
      .value("BACKLIGHT_COMPENSATION", OX_UVC_BACKLIGHT_COMPENSATION)
      .value("GAIN", OX_UVC_GAIN)
      .value("PAN", OX_UVC_PAN)
      .value("TILT", OX_UVC_TILT)
      .value("ROLL", OX_UVC_ROLL)
      .value("ZOOM", OX_UVC_ZOOM)
      .value("EXPOSURE", OX_UVC_EXPOSURE)
      .value("IRIS", OX_UVC_IRIS)
      .value("FOCUS", OX_UVC_FOCUS);
  py::enum_<OX_ISP_IMAGE_PROPERTIES>(m, "IspProperty")
      .value("BRIGHTNESS", OX_ISP_BRIGHTNESS)
      .value("CONTRAST", OX_ISP_CONTRAST)
      .value("SATURATION", OX_ISP_SATURATION)
      .value("WHITE_BALANCE_MODE", OX_ISP_WHITE_BALANCE_MODE)
      .value("WHITE_BALANCE_TEMPERATURE", OX_ISP_WHITE_BALANCE_TEMPERATURE)
      .value("EXPOSURE_MODE", OX_ISP_EXPOSURE_MODE)
      .value("EXPOSURE_TIME", OX_ISP_EXPOSURE_TIME)
      .value("EXPOSURE_MIN_TIME", OX_ISP_EXPOSURE_MIN_TIME)
      .value("EXPOSURE_MAX_TIME", OX_ISP_EXPOSURE_MAX_TIME)
      .value("GAIN", OX_ISP_GAIN)
      .value("GAMMA", OX_ISP_GAMMA)
      .value("SHARPNESS", OX_ISP_SHARPNESS)
      .value("BACKLIGHT_COMPENSATION", OX_ISP_BACKLIGHT_COMPENSATION)
      .value("SPECIAL_EFFECT", OX_ISP_SPECIAL_EFFECT)
      .value("DENOISE", OX_ISP_DENOISE)
      .value("FLIP", OX_ISP_FLIP)
      .value("PAN", OX_ISP_PAN)
      .value("TILT", OX_ISP_TILT)
      .value("ZOOM", OX_ISP_ZOOM)
      .value("FLICK", OX_ISP_FLICK)
      .value("JPEG_QUALITY", OX_ISP_JPEG_QUALITY)
      .value("RESERVED_21", OX_ISP_RESERVED_21)
      .value("EHDR_MODE", OX_ISP_EHDR_MODE)
      .value("EHDR_MINIMUM", OX_ISP_EHDR_MINIMUM)
      .value("EHDR_MAXIMUM", OX_ISP_EHDR_MAXIMUM);
  py::enum_<OX_OSP_PROFILE_FLAG>(m, "ProfileFlag")
      .value("FLAG_0", OX_OSP_PROFILE_FLAG_0)
      .value("FLAG_1", OX_OSP_PROFILE_FLAG_1)
      .value("RESET", OX_OSP_PROFILE_FLAG_RESET);
  py::enum_<OX_MCU_TYPE>(m, "McuType")
      .value("TYPE_0", OX_MCU_TYPE_0)
      .value("TYPE_1", OX_MCU_TYPE_1)
      .value("OTHER", OX_MCU_TYPE_OTHER);
  py::enum_<OX_FX3_FW_TARGET>(m, "Fx3Target")
      .value("RAM", OX_FX3_TARGET_RAM)
      .value("I2C", OX_FX3_TARGET_I2C)
      .value("SPI", OX_FX3_TARGET_SPI);
  py::enum_<OX_IMAGE_FORMAT>(m, "ImageFormat")
      .value("NONE", OX_FORMAT_NONE)
      .value("YUY2", OX_FORMAT_YUY2)
      .value("UYVY", OX_FORMAT_UYVY)
      .value("NV12", OX_FORMAT_NV12)
      .value("MJPG", OX_FORMAT_MJPG);
  py::enum_<OX_DEVICE_EVENT>(m, "DeviceEventKind")
      .value("ARRIVAL", OX_DEVICE_ARRIVAL)
      .value("REMOVAL", OX_DEVICE_REMOVAL);
}

void BindRecords(py::module_& m) {
  py::class_<OxFormat>(m, "Format")
      .def(py::init([](uint8_t index, uint16_t width, uint16_t height, uint16_t framerate, OX_IMAGE_FORMAT format) {
             return OxFormat{index, width, height, framerate, format};
           }),
           py::arg("mediatype_idx"), py::arg("width"), py::arg("height"), py::arg("framerate"), py::arg("format"))
      .def_readwrite("mediatype_idx", &OxFormat::mediatypeIdx)
      .def_readwrite("width", &OxFormat::width)
      .def_readwrite("height", &OxFormat::height)
      .def_readwrite("framerate", &OxFormat::framerate)
      .def_readwrite("format", &OxFormat::format)
      .def("__eq__",
           [](const OxFormat& a, const OxFormat& b) {
             return a.mediatypeIdx == b.mediatypeIdx && a.width == b.width && a.height == b.height &&
                    a.framerate == b.framerate && a.format == b.format;
           })
      .def("__repr__", [](const OxFormat& f) {
        return "Format(" + std::to_string(f.mediatypeIdx) + ": " + FormatName(f.format) + " " +
               std::to_string(f.width) + "x" + std::to_string(f.height) + " " + std::to_string(f.framerate) +
               " fps)";
      });
  py::class_<OxFrameMetadata>(m, "FrameMetadata")
      .def_readonly("sequence", &OxFrameMetadata::sequence)
      .def_readonly("device_timestamp_us", &OxFrameMetadata::deviceTimestampUs)
      .def_readonly("host_timestamp_us", &OxFrameMetadata::hostTimestampUs)
      .def_readonly("dropped_frames", &OxFrameMetadata::droppedFrames)
      .def_readonly("has_device_timestamp", &OxFrameMetadata::hasDeviceTimestamp)
      .def("__repr__", [](const OxFrameMetadata& d) {
        return "FrameMetadata(sequence=" + std::to_string(d.sequence) +
               ", dropped_frames=" + std::to_string(d.droppedFrames) + ")";
      });
}

}  // namespace

void BindTypes(py::module_& m) {
  BindEnums(m);
  BindRecords(m);
}

}  // namespace orvixpy
