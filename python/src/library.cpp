// Module-level functions: the library, logging, discovery and the file and bridge operations.
#include <pybind11/stl.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bindings.h"
#include "headers.h"
#include "orvixsdk/orvixsdk.h"
#include "progress.h"
#include "sdk_call.h"

namespace orvixpy {
namespace {

std::vector<std::string> Discover() {
  std::vector<std::string> names;
  // The second lambda marks only a negative return as failure; the SDK fills names by reference,
  // and the list is returned as filled.
  CallSdk("OxDiscoverCameraDevices", [&] { return OxDiscoverCameraDevices(names); },
          [](int count) { return count < 0; });
  return names;
}

// The discovery index of the camera with this USB serial number or device path.
int FindCamera(const std::string& serialOrPath) {
  // The found index is the result passed back through CallSdk; a negative one counts as failure.
  return CallSdk("OxFindCameraDevice", [&] { return OxFindCameraDevice(serialOrPath); },
                 [](int index) { return index < 0; });
}

// The record of the version the file's first byte names.
py::dict HeaderFromFile(const std::string& path) {
  // version stays 0 when the file cannot be opened or is empty, so such a file goes down the V3
  // path, whose reader then reports it with its path.
  char version = 0;
  std::ifstream(path, std::ios::binary).get(version);
  // Only a first byte of 2 selects V2; any other value, such as 3 or 0, is read as V3.
  if (version == 2) {
    std::unique_ptr<OxHeaderV2> header;
    CheckedReading("OxGetBootdataHeaderV2FromFile", path, [&] { return OxGetBootdataHeaderV2FromFile(path, header); });
    return HeaderDict(*header);
  }
  std::unique_ptr<OxHeaderV3> header;
  CheckedReading("OxGetBootdataHeaderV3FromFile", path, [&] { return OxGetBootdataHeaderV3FromFile(path, header); });
  return HeaderDict(*header);
}

void UpgradeFx3(OX_FX3_FW_TARGET target, const std::string& path, py::object progress) {
  // report must outlive the upgrade call because callback is taken from it before the call, and
  // RaiseIfFailed runs only after the SDK returns.
  Progress report(std::move(progress));
  const auto callback = report.Function();
  CheckedReading("OxUpgradeFX3FW", path, [&] { return OxUpgradeFX3FW(target, path, callback); });
  report.RaiseIfFailed();
}

}  // namespace

void BindLibrary(py::module_& m) {
  m.attr("SDK_VERSION") = ORVIXSDK_VERSION;
  m.def("hello", [] { HelloOrvixSDK(); }, "Log the library's greeting");
  m.def("set_log_level", [](OX_LOG_LEVEL level) { OxSetLogLevel(level); }, py::arg("level"));
  m.def(
      "set_log_file",
      [](const std::string& folder) {
        // LogTail::Follow calls OxSetLogFile and, on success, records folder/ozlog.log, which Mark
        // and ErrorsSince later read; calling OxSetLogFile directly would leave that path empty.
        Checked("OxSetLogFile", [&] { return LogTail::Follow(folder); });
      },
      py::arg("folder"), "Log into ozlog.log in `folder` (created when missing) besides the console");
  m.def("discover", &Discover, "The names of the cameras present, in index order");
  m.def("find_camera", &FindCamera, py::arg("serial_or_path"),
        "The index of the camera present whose USB serial number or device path this is (indices shift "
        "as cameras come and go; a serial number stays with its camera)");
  m.def("bootdata_header_from_file", &HeaderFromFile, py::arg("path"),
        "The bootdata header of an image file as a dict");
  m.def(
      "decode_sensor_config",
      [](const std::string& binary, const std::string& json) {
        CheckedReading("OxDecodeSensorConfig", binary, [&] { return OxDecodeSensorConfig(binary, json); });
      },
      py::arg("binary_path"), py::arg("json_path"));
  m.def("upgrade_fx3_firmware", &UpgradeFx3, py::arg("target"), py::arg("image_path"),
        py::arg("progress") = py::none(), "Download a firmware image to the FX3 boot loader present");
}

}  // namespace orvixpy
