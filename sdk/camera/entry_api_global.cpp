// Global exports whose work is done by the file and firmware components.
#include "common/logger.h"
#include "orvixsdk/orvixsdk.h"
#include "profile/sensor_config_decode.h"
#include "protocol/bootdata_header.h"

namespace {
int NotAvailable(const char* function) {
  orvix::logging::Current()->error("{}: not available in this build", function);
  return -1;
}
}  // namespace

int OxGetBootdataHeaderV2FromFile(std::string path, std::unique_ptr<OxHeaderV2>& header) {
  return orvix::bootdata::ReadHeaderV2FromFile(path, header);
}
int OxGetBootdataHeaderV3FromFile(std::string path, std::unique_ptr<OxHeaderV3>& header) {
  return orvix::bootdata::ReadHeaderV3FromFile(path, header);
}
int OxDecodeSensorConfig(std::string binaryPath, std::string jsonPath) {
  return orvix::sensorconfig::DecodeSensorConfig(binaryPath, jsonPath);
}
int OxUpgradeFX3FW(OX_FX3_FW_TARGET, std::string, std::function<void(int)>) { return NotAvailable(__func__); }
