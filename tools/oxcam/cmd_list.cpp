// oxcam list | info N | formats N
#include <fmt/format.h>

#include "command.h"

namespace oxcam {
namespace {

// Fields every read command shows about a camera.
nlohmann::json Describe(const std::shared_ptr<OxCamera>& camera, const std::string& discoveryName) {
  std::string name, path, hardwareId, serial;
  OX_CAMERA_PRODUCT_TYPE product = OX_PRODUCT_UNKNOWN;
  OX_USB_DEVICE_SPEED speed{};
  OxGetDeviceName(camera, name);
  OxGetDevicePath(camera, path);
  OxGetDeviceProductType(camera, product);
  OxGetHardwareID(camera, hardwareId);
  OxGetDeviceSerialNumber(camera, serial);
  const bool hasSpeed = OxGetUSBDeviceSpeed(camera, speed) == 0;
  const std::string vidPid = VidPid(hardwareId);
  const std::string suffix = discoveryName.size() > name.size() ? discoveryName.substr(name.size() + 1) : "";
  return {{"name", discoveryName}, {"deviceName", name}, {"family", FamilyName(product)},
          {"productType", static_cast<int>(product)}, {"vidPid", vidPid}, {"serialSuffix", suffix}, {"serial", serial},
          {"speed", hasSpeed ? SpeedName(speed) : "NA"}, {"path", path}, {"hardwareId", hardwareId}};
}

void List(const Options& options) {
  std::vector<std::string> names;
  const int count = OxDiscoverCameraDevices(names);
  nlohmann::json cameras = nlohmann::json::array();
  std::string text;
  for (int i = 0; i < count; ++i) {
    auto camera = OxInitialCameraDevice(i);
    if (!camera) continue;  // unplugged between discovery and creation
    auto entry = Describe(camera, names[static_cast<size_t>(i)]);
    entry["index"] = i;
    const std::string serial = entry["serial"].get<std::string>();
    text += fmt::format("{:>2}  {:<32} {:<5} {}  {:<16} {:<10} {}\n", i, entry["name"].get<std::string>(),
                        entry["family"].get<std::string>(), entry["vidPid"].get<std::string>(),
                        serial.empty() ? "-" : serial, entry["speed"].get<std::string>(),
                        entry["path"].get<std::string>());
    cameras.push_back(std::move(entry));
  }
  if (count == 0) {
    text = "No cameras found.\n";
  } else {
    text += "Indices follow the bus and shift as cameras come and go; --serial SERIAL|PATH always finds the same one.\n";
  }
  Print(options, cameras, text);
}

void Info(const Options& options, int index) {
  std::vector<std::string> names;
  OxDiscoverCameraDevices(names);
  auto camera = Camera(index, true);
  const std::string discoveryName = static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : "";
  auto info = Describe(camera, discoveryName);
  info.update(OrvixDetails(camera));
  std::string text;
  for (const auto& [key, value] : info.items()) text += fmt::format("{:<14} {}\n", key, value.dump());
  Print(options, info, text);
}

void Formats(const Options& options, int index) {
  auto camera = Camera(index, true);
  std::vector<OxFormat> formats;
  Check(OxGetFormatList(camera, formats), "listing formats");
  nlohmann::json list = nlohmann::json::array();
  std::string text;
  for (const auto& f : formats) {
    // One line per frame interval the camera offers, as v4l2-ctl --list-formats-ext shows them.
    const double interval = f.framerate > 0 ? 1.0 / f.framerate : 0;
    list.push_back({{"index", f.mediatypeIdx}, {"format", FormatName(f.format)}, {"width", f.width},
                    {"height", f.height}, {"fps", f.framerate}, {"interval", interval}});
    text += fmt::format("{:>3}  {:<5} {:>5}x{:<5} {:>3} fps  interval {:.3f} s\n", f.mediatypeIdx,
                        FormatName(f.format), f.width, f.height, f.framerate, interval);
  }
  Print(options, list, text);
}

}  // namespace

void AddListCommand(CLI::App& app, Options& options) {
  app.add_subcommand("list", "List the cameras: index, name, family, VID:PID, serial, speed, path")
      ->callback([&options] { List(options); });
}

void AddInfoCommand(CLI::App& app, Options& options) {
  auto* cmd = app.add_subcommand("info", "Show what the SDK knows of a camera");
  static int index = 0;
  cmd->add_option("index", index, "Camera index")->required();
  cmd->callback([&options] { Info(options, index); });
}

void AddFormatsCommand(CLI::App& app, Options& options) {
  auto* cmd = app.add_subcommand("formats", "List a camera's capture formats: format, frame size and every frame interval");
  static int index = 0;
  cmd->add_option("index", index, "Camera index")->required();
  cmd->callback([&options] { Formats(options, index); });
}

}  // namespace oxcam
