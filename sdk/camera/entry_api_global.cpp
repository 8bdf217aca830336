// Global exports whose work is done by the file and firmware components.
#include "common/logger.h"
#include "orvixsdk/orvixsdk.h"

namespace {
int NotAvailable(const char* function) {
  orvix::logging::Current()->error("{}: not available in this build", function);
  return -1;
}
}  // namespace

int OxGetBootdataHeaderV2FromFile(std::string, std::unique_ptr<OxHeaderV2>&) { return NotAvailable(__func__); }
int OxGetBootdataHeaderV3FromFile(std::string, std::unique_ptr<OxHeaderV3>&) { return NotAvailable(__func__); }
int OxDecodeSensorConfig(std::string, std::string) { return NotAvailable(__func__); }
int OxUpgradeFX3FW(OX_FX3_FW_TARGET, std::string, std::function<void(int)>) { return NotAvailable(__func__); }
