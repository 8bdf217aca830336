// Global exports whose work is done by the file and firmware components.
#include "camera/entry_patterns.h"
#include "firmware/ox_fx3_firmware_upgrade.h"
#include "platform/platform_camera_list.h"
#include "orvixsdk/orvixsdk.h"
#include "profile/sensor_config_decode.h"
#include "protocol/bootdata_header.h"

// The reader's result is returned as is; an exception from it is logged and gives -1.
int OxGetBootdataHeaderV2FromFile(std::string path, std::unique_ptr<OxHeaderV2>& header) {
  return orvix::entry::Guard(__func__, -1, [&] { return orvix::bootdata::ReadHeaderV2FromFile(path, header); });
}
int OxGetBootdataHeaderV3FromFile(std::string path, std::unique_ptr<OxHeaderV3>& header) {
  return orvix::entry::Guard(__func__, -1, [&] { return orvix::bootdata::ReadHeaderV3FromFile(path, header); });
}
// Both paths go to the decoder unchanged, and its result is the function's result.
int OxDecodeSensorConfig(std::string binaryPath, std::string jsonPath) {
  return orvix::entry::Guard(__func__, -1,
                             [&] { return orvix::sensorconfig::DecodeSensorConfig(binaryPath, jsonPath); });
}
int OxUpgradeFX3FW(OX_FX3_FW_TARGET target, std::string imagePath, std::function<void(int)> progress) {
  return orvix::entry::Guard(__func__, -1, [&] {
    // The backend makes an upgrader for this one call; the progress callback goes to it as given.
    return CurrentBackend().CreateFX3FirmwareUpgrade()->StartFX3FWUpgrade(target, imagePath, progress);
  });
}
