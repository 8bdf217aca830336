// Controls by name, live values, registers and profiles.
#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "camera.h"

namespace orvixpy {
namespace {

// The cast to unsigned char keeps `tolower` defined for bytes above 127.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

// A property given as its enum value or by name: "white_balance_mode", "white-balance-mode" and
// "WHITE_BALANCE_MODE" all name the same one.
template <class Property>
Property Named(const py::object& property) {
  // A borrowed reference is enough, because IntEnumType returns an existing Python type.
  const py::object type = py::reinterpret_borrow<py::object>(IntEnumType<Property>());
  // An enum member is used as it is. A plain int is not an instance of the enum type, so it falls
  // through to the type error.
  if (py::isinstance(property, type)) return property.cast<Property>();
  if (!py::isinstance<py::str>(property)) {
    throw py::type_error("a property is its name or a " + std::string(py::str(type.attr("__name__"))));
  }
  auto name = property.cast<std::string>();
  // For example, "white-balance-mode" becomes "WHITE_BALANCE_MODE", which matches the member name
  // exactly.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) {
    return ch == '-' ? '_' : static_cast<char>(std::toupper(ch));
  });
  const py::dict members = type.attr("__members__");
  // For an unknown name, the KeyError lists every member in lower case. It quotes the caller's
  // original text, not the normalized one.
  if (!members.contains(name)) {
    std::string known;
    for (const auto& item : members) known += (known.empty() ? "" : ", ") + Lower(item.first.cast<std::string>());
    throw py::key_error("no property '" + property.cast<std::string>() + "'; known: " + known);
  }
  return members[name.c_str()].cast<Property>();
}

// The names of a property enumeration, as the controls accept them.
template <class Property>
std::vector<std::string> Names() {
  std::vector<std::string> names;
  // The names come out in the order of the enum's `__members__`, converted to the lower-case form
  // that Named accepts.
  const py::dict members = IntEnumType<Property>().attr("__members__");
  for (const auto& item : members) names.push_back(Lower(item.first.cast<std::string>()));
  return names;
}

// The four bounds go into a dict under fixed keys, with `def` stored as "default".
py::dict Range(long min, long max, long step, long def) {
  py::dict range;
  range["min"] = min;
  range["max"] = max;
  range["step"] = step;
  range["default"] = def;
  return range;
}

void BindUvc(py::class_<Camera>& c) {
  // This is a static property, so `Camera.UVC_CONTROLS` works without an instance.
  c.def_property_readonly_static("UVC_CONTROLS", [](py::object) { return Names<OX_UVC_IMAGE_PROPERTIES>(); });
  c.def(
      "get_uvc",
      [](const Camera& camera, const py::object& name) {
        const auto prop = Named<OX_UVC_IMAGE_PROPERTIES>(name);
        long value = 0;
        int flag = 0;
        Run(camera, "OxGetUVCImageProcessing", [&](auto h) { return OxGetUVCImageProcessing(h, prop, value, flag); });
        // Only a flag of exactly 1 counts as automatic. Any other value is reported as False.
        return py::make_tuple(value, flag == 1);
      },
      py::arg("property"), "(value, automatic) of a standard UVC control");
  c.def(
      "set_uvc",
      [](const Camera& camera, const py::object& name, long value, bool automatic) {
        const auto prop = Named<OX_UVC_IMAGE_PROPERTIES>(name);
        Run(camera, "OxSetUVCImageProcessing",
            [&](auto h) { return OxSetUVCImageProcessing(h, prop, value, automatic ? 1 : 0); });
      },
      py::arg("property"), py::arg("value") = 0, py::arg("automatic") = false,
      "Set a standard UVC control (UvcProperty or its name); automatic=True hands it to the camera. Exposure is "
      "in log2 seconds (-6 is 1/64 s), pan and tilt in degrees, white balance in kelvin; a value outside "
      "uvc_range() raises OrvixError");
  c.def(
      "uvc_range",
      [](const Camera& camera, const py::object& name) {
        const auto prop = Named<OX_UVC_IMAGE_PROPERTIES>(name);
        // The outputs start at zero, so a failed call cannot return uninitialized bounds, because
        // Run raises first.
        long min = 0, max = 0, step = 0, def = 0;
        Run(camera, "OxGetUVCImageProcessingRange",
            [&](auto h) { return OxGetUVCImageProcessingRange(h, prop, min, max, step, def); });
        return Range(min, max, step, def);
      },
      py::arg("property"), "{'min', 'max', 'step', 'default'} of a standard UVC control");
}

void BindIsp(py::class_<Camera>& c) {
  c.def_property_readonly_static("ISP_CONTROLS", [](py::object) { return Names<OX_ISP_IMAGE_PROPERTIES>(); });
  c.def(
      "get_isp",
      [](const Camera& camera, const py::object& name) {
        const auto prop = Named<OX_ISP_IMAGE_PROPERTIES>(name);
        int value = 0, flag = 0;
        Run(camera, "OxGetISPImageProcessing", [&](auto h) { return OxGetISPImageProcessing(h, prop, value, flag); });
        // Unlike get_uvc, the ISP flag is returned as the raw integer.
        return py::make_tuple(value, flag);
      },
      py::arg("property"), "(value, flag) of an ISP control");
  c.def(
      "set_isp",
      [](const Camera& camera, const py::object& name, int value) {
        const auto prop = Named<OX_ISP_IMAGE_PROPERTIES>(name);
        Run(camera, "OxSetISPImageProcessing", [&](auto h) { return OxSetISPImageProcessing(h, prop, value); });
      },
      py::arg("property"), py::arg("value"),
      "Set an ISP property (IspProperty or its name) to an integer in the API's scale (see isp_range)");
  c.def(
      "isp_range",
      [](const Camera& camera, const py::object& name) {
        const auto prop = Named<OX_ISP_IMAGE_PROPERTIES>(name);
        int min = 0, max = 0, step = 0, def = 0;
        Run(camera, "OxGetISPImageProcessingRange",
            [&](auto h) { return OxGetISPImageProcessingRange(h, prop, min, max, step, def); });
        return Range(min, max, step, def);
      },
      py::arg("property"), "{'min', 'max', 'step', 'default'} of an ISP control");
  // A single SDK call resets every ISP property. No per-property loop happens here.
  c.def("set_isp_defaults", [](const Camera& camera) {
    Run(camera, "OxSetISPImageProcessingDefault", [](auto h) { return OxSetISPImageProcessingDefault(h); });
  }, "Put every ISP property back to its default");
}

void BindLiveValues(py::class_<Camera>& c) {
  c.def("current_gain", [](const Camera& camera) {
    // The uint8_t result reaches Python as an ordinary int.
    return Read<uint8_t>(camera, "OxGetCurrentGain", [](auto h, auto& v) { return OxGetCurrentGain(h, v); });
  }, "The gain the ISP runs at now, as a multiple (1 is unity gain)");
  c.def("current_exposure", [](const Camera& camera) {
    return Read<uint32_t>(camera, "OxGetCurrentExposure", [](auto h, auto& v) { return OxGetCurrentExposure(h, v); });
  }, "The exposure time the ISP runs at now, in microseconds");
  c.def("max_fps", [](const Camera& camera) {
    return Read<uint8_t>(camera, "OxGetMaxFPS", [](auto h, auto& v) { return OxGetMaxFPS(h, v); });
  }, "The frame-rate limit of the ISP, in frames per second");
  c.def("set_max_fps", [](const Camera& camera, uint8_t fps) {
    Run(camera, "OxSetMaxFPS", [&](auto h) { return OxSetMaxFPS(h, fps); });
  }, py::arg("fps"), "Limit the ISP's frame rate, in frames per second");
  c.def("throughput", [](const Camera& camera) {
    return Read<uint16_t>(camera, "OxGetThroughPut", [](auto h, auto& v) { return OxGetThroughPut(h, v); });
  }, "The bridge's throughput limit (the camera's own 16-bit setting)");
  c.def("set_throughput", [](const Camera& camera, uint16_t throughput) {
    Run(camera, "OxSetThroughPut", [&](auto h) { return OxSetThroughPut(h, throughput); });
  }, py::arg("throughput"), "Set the bridge's throughput limit (the camera's own 16-bit setting)");
  c.def("timestamp", [](const Camera& camera) {
    return Read<float>(camera, "OxGetTimestamp", [](auto h, auto& v) { return OxGetTimestamp(h, v); });
  }, "The camera's timestamp, in seconds since power-up or reset_timestamp()");
  c.def("reset_timestamp", [](const Camera& camera) {
    Run(camera, "OxResetTimestamp", [](auto h) { return OxResetTimestamp(h); });
  }, "Set the camera's timestamp back to 0 seconds");
  c.def("frame_count", [](const Camera& camera) {
    return Read<uint8_t>(camera, "OxGetFrameCount", [](auto h, auto& v) { return OxGetFrameCount(h, v); });
  }, "The camera's own frame counter (0..255, wrapping)");
  c.def("reset_frame_count", [](const Camera& camera) {
    Run(camera, "OxResetFrameCount", [](auto h) { return OxResetFrameCount(h); });
  }, "Set the camera's frame counter back to 0");
}

void BindRegisters(py::class_<Camera>& c) {
  c.def(
      "i2c_read",
      [](const Camera& camera, uint8_t slave, uint8_t regLen, uint16_t reg, uint16_t length) {
        // The buffer is sized up front and filled in place. A length of 4 returns exactly 4 bytes,
        // zero where the SDK wrote nothing.
        std::string data(length, '\0');
        Run(camera, "OxGenericI2CRead", [&](auto h) {
          return OxGenericI2CRead(h, slave, regLen, reg, length, reinterpret_cast<uint8_t*>(data.data()));
        });
        return py::bytes(data);
      },
      py::arg("slave_address"), py::arg("register_length"), py::arg("register"), py::arg("length"),
      "Read bytes from a register of an I2C device behind the bridge");
  c.def(
      "i2c_write",
      [](const Camera& camera, uint8_t slave, uint8_t regLen, uint16_t reg, const py::bytes& bytes) {
        // The bytes are copied because the SDK takes a non-const pointer, and Python bytes must
        // not be modified.
        std::string data = bytes;
        // The size is checked before it is narrowed to uint16_t. For example, 65536 bytes would
        // otherwise wrap to a length of 0.
        if (data.size() > UINT16_MAX) throw py::value_error("at most 65535 bytes in one write");
        Run(camera, "OxGenericI2CWrite", [&](auto h) {
          return OxGenericI2CWrite(h, slave, regLen, reg, static_cast<uint16_t>(data.size()),
                                   reinterpret_cast<uint8_t*>(data.data()));
        });
      },
      py::arg("slave_address"), py::arg("register_length"), py::arg("register"), py::arg("data"),
      "Write bytes to a register of an I2C device behind the bridge");
  c.def(
      "ap1302_read",
      [](const Camera& camera, uint16_t address) {
        // `address` is captured by reference, which is sound because Read calls the getter before
        // returning.
        return Read<uint16_t>(camera, "OxAP1302I2CRead",
                              [&](auto h, auto& v) { return OxAP1302I2CRead(h, address, v); });
      },
      py::arg("address"), "Read a 16-bit AP1302 register (address 0x0000..0xFFFF); the value");
  c.def(
      "ap1302_write",
      [](const Camera& camera, uint16_t address, uint16_t value) {
        Run(camera, "OxAP1302I2CWrite", [&](auto h) { return OxAP1302I2CWrite(h, address, value); });
      },
      py::arg("address"), py::arg("value"), "Write a 16-bit value to an AP1302 register");
  c.def(
      "sensor_register_read",
      [](const Camera& camera, uint16_t slave, uint16_t reg) {
        // Both the slave address and the register are passed as uint16_t. The value read comes
        // back through Read's default-initialized uint16_t.
        return Read<uint16_t>(camera, "OxAP1302SensorRegisterRead",
                              [&](auto h, auto& v) { return OxAP1302SensorRegisterRead(h, slave, reg, v); });
      },
      py::arg("slave_address"), py::arg("register"),
      "Read a 16-bit sensor register through the AP1302 (sensor I2C address, register)");
  c.def(
      "sensor_register_write",
      [](const Camera& camera, uint16_t slave, uint16_t reg, uint16_t value) {
        Run(camera, "OxAP1302SensorRegisterWrite",
            [&](auto h) { return OxAP1302SensorRegisterWrite(h, slave, reg, value); });
      },
      py::arg("slave_address"), py::arg("register"), py::arg("value"),
      "Write a 16-bit sensor register through the AP1302");
}

void BindProfiles(py::class_<Camera>& c) {
  c.def(
      "load_profile",
      [](const Camera& camera, const std::string& profile) {
        // The profile text is passed as given. Parsing and validating it are left to the SDK, and
        // its failure raises through Run.
        Run(camera, "OxLoadProfileConfig", [&](auto h) { return OxLoadProfileConfig(h, profile); });
      },
      py::arg("profile_json"), "Validate and hold a profile document (JSON text)");
  c.def("activate_profile_streaming", [](const Camera& camera) {
    Run(camera, "OxActivateProfileStreaming", [](auto h) { return OxActivateProfileStreaming(h); });
  }, "Apply the streaming part (format, rate) of the profile load_profile holds");
  c.def("activate_profile_image_processing", [](const Camera& camera) {
    Run(camera, "OxActivateProfileImageProcessing", [](auto h) { return OxActivateProfileImageProcessing(h); });
  }, "Apply the image-processing part of the profile load_profile holds");
  c.def("osp_profile", [](const Camera& camera) {
    return Read<std::string>(camera, "OxGetOSPProfileConfig",
                             [](auto h, auto& v) { return OxGetOSPProfileConfig(h, v); });
  }, "The profile stored on the camera (JSON text)");
  c.def("osp_profile_flag", [](const Camera& camera) {
    return Read<OX_OSP_PROFILE_FLAG>(camera, "OxGetOSPProfileFlag",
                                     [](auto h, auto& v) { return OxGetOSPProfileFlag(h, v); });
  }, "The on-camera profile's flag (ProfileFlag)");
  // `flag` arrives already converted from its Python enum, so no name lookup is needed here.
  c.def("set_osp_profile_flag", [](const Camera& camera, OX_OSP_PROFILE_FLAG flag) {
    Run(camera, "OxSetOSPProfileFlag", [&](auto h) { return OxSetOSPProfileFlag(h, flag); });
  }, py::arg("flag"), "Write the on-camera profile's flag (ProfileFlag)");
  c.def("reset_osp_profile", [](const Camera& camera) {
    Run(camera, "OxResetOSPProfileConfig", [](auto h) { return OxResetOSPProfileConfig(h); });
  }, "Erase the on-camera profile");
  c.def("export_sensor_config", [](const Camera& camera, const std::string& path) {
    // The path is handed to the SDK unchanged. Creating or writing the file is left to it.
    Run(camera, "OxExportSensorConfig", [&](auto h) { return OxExportSensorConfig(h, path); });
  }, py::arg("path"), "Write the sensor configuration snapshot to the file at `path`");
}

}  // namespace

void BindControls(py::class_<Camera>& c) {
  // Each group only adds methods, so the order matters only if two groups define the same name, in
  // which case the later one wins.
  BindUvc(c);
  BindIsp(c);
  BindLiveValues(c);
  BindRegisters(c);
  BindProfiles(c);
}

}  // namespace orvixpy
