// The SDK's enumerations and records as Python types.
#include <pybind11/pybind11.h>

#include <string>

#include "bindings.h"
#include "int_enum.h"
#include "orvixsdk/orvixsdk.h"

namespace orvixpy {
namespace {

std::string FormatName(OX_IMAGE_FORMAT format) {
  return py::str(py::cast(format).attr("name"));
}

void BindEnums(py::module_& m) {
  MakeIntEnum<OX_CAPTURE_RESULT>(m, "CaptureResult", "What a frame call answered: SUCCESS (0) or why no frame came",
                  {{"SUCCESS", OX_CAPTURE_SUCCESS}, {"NO_FRAME", OX_CAPTURE_NO_FRAME},
                   {"DEVICE_BUSY", OX_CAPTURE_DEVICE_BUSY}, {"FAILED", OX_CAPTURE_FAILED}});
  MakeIntEnum<OX_LOG_LEVEL>(m, "LogLevel", "The SDK log levels, TRACE (0) to OFF (6)",
                  {{"TRACE", OX_LOG_TRACE}, {"DEBUG", OX_LOG_DEBUG}, {"INFO", OX_LOG_INFO}, {"WARN", OX_LOG_WARN},
                   {"ERROR", OX_LOG_ERROR}, {"CRITICAL", OX_LOG_CRITICAL}, {"OFF", OX_LOG_OFF}});
  MakeIntEnum<OX_CAMERA_INTERFACE_TYPE>(m, "InterfaceType", "How a camera is attached",
                  {{"USB", USB}, {"MIPI_CSI2", MIPI_CSI2}, {"ETHERNET", ETHERNET}});
  MakeIntEnum<OX_CAMERA_PRODUCT_TYPE>(m, "ProductType", "A camera's family: OCI (PAXI), OCS (PAXS) or a plain UVC camera",
                  {{"UNKNOWN", OX_PRODUCT_UNKNOWN}, {"GENERIC_UVC", OX_PRODUCT_GENERIC_UVC}, {"OCS", OX_PRODUCT_OCS},
                   {"OCI", OX_PRODUCT_OCI}});
  MakeIntEnum<OX_USB_DEVICE_SPEED>(m, "UsbSpeed", "The USB connection speed",
                  {{"LOW", OX_USB_LOW_SPEED}, {"FULL", OX_USB_FULL_SPEED}, {"HIGH", OX_USB_HIGH_SPEED},
                   {"SUPER", OX_USB_SUPER_SPEED}});
  MakeIntEnum<OX_UVC_IMAGE_PROPERTIES>(m, "UvcProperty", "The standard UVC controls",
                  {{"BRIGHTNESS", OX_UVC_BRIGHTNESS}, {"CONTRAST", OX_UVC_CONTRAST}, {"HUE", OX_UVC_HUE},
                   {"SATURATION", OX_UVC_SATURATION}, {"SHARPNESS", OX_UVC_SHARPNESS}, {"GAMMA", OX_UVC_GAMMA},
                   {"COLOR_ENABLE", OX_UVC_COLOR_ENABLE}, {"WHITE_BALANCE", OX_UVC_WHITE_BALANCE},
                   {"BACKLIGHT_COMPENSATION", OX_UVC_BACKLIGHT_COMPENSATION}, {"GAIN", OX_UVC_GAIN},
                   {"PAN", OX_UVC_PAN}, {"TILT", OX_UVC_TILT}, {"ROLL", OX_UVC_ROLL}, {"ZOOM", OX_UVC_ZOOM},
                   {"EXPOSURE", OX_UVC_EXPOSURE}, {"IRIS", OX_UVC_IRIS}, {"FOCUS", OX_UVC_FOCUS}});
  MakeIntEnum<OX_ISP_IMAGE_PROPERTIES>(m, "IspProperty", "The ISP properties of PAXI and PAXS cameras",
                  {{"BRIGHTNESS", OX_ISP_BRIGHTNESS}, {"CONTRAST", OX_ISP_CONTRAST},
                   {"SATURATION", OX_ISP_SATURATION}, {"WHITE_BALANCE_MODE", OX_ISP_WHITE_BALANCE_MODE},
                   {"WHITE_BALANCE_TEMPERATURE", OX_ISP_WHITE_BALANCE_TEMPERATURE},
                   {"EXPOSURE_MODE", OX_ISP_EXPOSURE_MODE}, {"EXPOSURE_TIME", OX_ISP_EXPOSURE_TIME},
                   {"EXPOSURE_MIN_TIME", OX_ISP_EXPOSURE_MIN_TIME}, {"EXPOSURE_MAX_TIME", OX_ISP_EXPOSURE_MAX_TIME},
                   {"GAIN", OX_ISP_GAIN}, {"GAMMA", OX_ISP_GAMMA}, {"SHARPNESS", OX_ISP_SHARPNESS},
                   {"BACKLIGHT_COMPENSATION", OX_ISP_BACKLIGHT_COMPENSATION},
                   {"SPECIAL_EFFECT", OX_ISP_SPECIAL_EFFECT}, {"DENOISE", OX_ISP_DENOISE}, {"FLIP", OX_ISP_FLIP},
                   {"PAN", OX_ISP_PAN}, {"TILT", OX_ISP_TILT}, {"ZOOM", OX_ISP_ZOOM}, {"FLICK", OX_ISP_FLICK},
                   {"JPEG_QUALITY", OX_ISP_JPEG_QUALITY}, {"RESERVED_21", OX_ISP_RESERVED_21},
                   {"EHDR_MODE", OX_ISP_EHDR_MODE}, {"EHDR_MINIMUM", OX_ISP_EHDR_MINIMUM},
                   {"EHDR_MAXIMUM", OX_ISP_EHDR_MAXIMUM}});
  MakeIntEnum<OX_OSP_PROFILE_FLAG>(m, "ProfileFlag", "The on-camera profile flag",
                  {{"FLAG_0", OX_OSP_PROFILE_FLAG_0}, {"FLAG_1", OX_OSP_PROFILE_FLAG_1},
                   {"RESET", OX_OSP_PROFILE_FLAG_RESET}});
  MakeIntEnum<OX_MCU_TYPE>(m, "McuType", "The PAXS camera's micro-controller",
                  {{"TYPE_0", OX_MCU_TYPE_0}, {"TYPE_1", OX_MCU_TYPE_1}, {"OTHER", OX_MCU_TYPE_OTHER}});
  MakeIntEnum<OX_FX3_FW_TARGET>(m, "Fx3Target", "Where an FX3 download goes: RAM, I2C EEPROM or SPI flash",
                  {{"RAM", OX_FX3_TARGET_RAM}, {"I2C", OX_FX3_TARGET_I2C}, {"SPI", OX_FX3_TARGET_SPI}});
  MakeIntEnum<OX_IMAGE_FORMAT>(m, "ImageFormat", "A capture format's pixel format",
                  {{"NONE", OX_FORMAT_NONE}, {"YUY2", OX_FORMAT_YUY2}, {"UYVY", OX_FORMAT_UYVY},
                   {"NV12", OX_FORMAT_NV12}, {"MJPG", OX_FORMAT_MJPG}});
  MakeIntEnum<OX_PIXEL_LAYOUT>(m, "PixelLayout", "What convert_frame gives: RGB, BGR (OpenCV's order) or BGRA",
                  {{"RGB", OX_PIXELS_RGB}, {"BGR", OX_PIXELS_BGR}, {"BGRA", OX_PIXELS_BGRA}});
  MakeIntEnum<OX_DEVICE_EVENT>(m, "DeviceEventKind", "A camera arriving or leaving",
                  {{"ARRIVAL", OX_DEVICE_ARRIVAL}, {"REMOVAL", OX_DEVICE_REMOVAL}});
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
