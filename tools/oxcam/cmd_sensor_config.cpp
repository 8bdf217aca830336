// oxcam export-config N FILE | decode-config FILE.bin FILE.json
#include "command.h"

namespace oxcam {

void AddSensorConfigCommands(CLI::App& app, Options& options) {
  static int index = 0;
  static std::string exportPath;
  auto* exportCmd = app.add_subcommand("export-config", "Save a camera's sensor configuration snapshot");
  exportCmd->add_option("index", index, "Camera index")->required();
  exportCmd->add_option("file", exportPath, "Snapshot file to write")->required();
  exportCmd->callback([&options] {
    Check(OxExportSensorConfig(Camera(index, true), exportPath), "exporting the sensor configuration");
    Print(options, {{"file", exportPath}}, "sensor configuration written to " + exportPath + "\n");
  });

  static std::string binaryPath;
  static std::string jsonPath;
  auto* decodeCmd = app.add_subcommand("decode-config", "Decode a sensor configuration snapshot into JSON");
  decodeCmd->add_option("binary", binaryPath, "Snapshot file")->required();
  decodeCmd->add_option("json", jsonPath, "JSON document to write")->required();
  decodeCmd->callback([&options] {
    Check(OxDecodeSensorConfig(binaryPath, jsonPath), "decoding the sensor configuration");
    Print(options, {{"file", jsonPath}}, "decoded into " + jsonPath + "\n");
  });
}

}  // namespace oxcam
