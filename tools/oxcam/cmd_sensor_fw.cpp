// oxcam sensor-fw N check | clean | upgrade FILE
#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "command.h"
#include "progress_bar.h"
#include "upgrade_interrupt.h"

namespace oxcam {
namespace {

struct SensorFwArgs {
  int index = -1;
  std::string action;
  std::string file;
};

void CheckCommand(const Options& options, int index) {
  auto camera = Camera(index, true);
  std::string product;
  std::string colour;
  Check(OxCheckProduct(camera, product, colour), "checking the sensor");
  Print(options, {{"product", product}, {"colorType", colour}},
        fmt::format("Product:    {}\nColor type: {}\n", product, colour));
}

void CleanCommand(const Options& options, int index) {
  auto camera = Camera(index, true);
  Check(OxCleanSensorFW(camera), "erasing the sensor firmware");
  Print(options, {{"cleaned", true}}, "Sensor firmware erased\n");
}

// The version the camera reports from its new header, and the micro-controller's own.
void UpgradeCommand(const Options& options, int index, const std::string& path) {
  auto camera = Camera(index, true);
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  bool interrupted = false;
  {
    UpgradeInterrupt interrupt(fmt::format(
        "The camera still answers through its bridge: run 'oxcam sensor-fw {} upgrade {}' again to recover it.", index,
        path));
    ProgressBar bar("Upgrading sensor firmware", error ? 0 : static_cast<size_t>(size));
    const int result = OxUpgradeSensorFW(camera, path, [&bar](int percent) { bar.Update(percent); });
    if (result >= 0) bar.Finish();
    interrupted = interrupt.Requested();
    Check(result, "upgrading the sensor firmware from " + path);
  }
  nlohmann::json json = {{"upgraded", true}};
  std::string text = "Sensor firmware upgraded\n";
  std::string version;
  if (OxGetSensorFirmwareVersion(camera, version) == 0) {
    json["sensorFirmware"] = version;
    text += fmt::format("Sensor firmware version: {}\n", version);
  }
  OX_CAMERA_PRODUCT_TYPE type = OX_PRODUCT_UNKNOWN;
  if (OxGetDeviceProductType(camera, type) == 0 && type == OX_PRODUCT_OCS &&
      OxGetPAXSFirmwareVersion(camera, version) == 0) {
    json["mcuFirmware"] = version;
    text += fmt::format("MCU firmware version:    {}\n", version);
  }
  Print(options, json, text);
  if (interrupted) throw Interrupted("interrupted after the upgrade ended: the camera has the new firmware");
}

}  // namespace

void AddSensorFwCommand(CLI::App& app, Options& options) {
  static SensorFwArgs args;
  auto* cmd = app.add_subcommand("sensor-fw", "Identify (check), erase (clean) or upgrade the sensor firmware");
  cmd->add_option("index", args.index, "Camera index")->required();
  cmd->add_option("action", args.action, "check | clean | upgrade")
      ->required()
      ->check(CLI::IsMember({"check", "clean", "upgrade"}));
  cmd->add_option("file", args.file, "Image for upgrade: bootdata (PAXI) or firmware (PAXS)");
  cmd->callback([&options] {
    if (args.action == "check") {
      CheckCommand(options, args.index);
    } else if (args.action == "clean") {
      CleanCommand(options, args.index);
    } else if (args.file.empty()) {
      throw UsageError("sensor-fw upgrade needs an image file");
    } else {
      UpgradeCommand(options, args.index, args.file);
    }
  });
}

}  // namespace oxcam
