// What `oxcam info` adds for the own camera families: firmware, identity and live values. Only
// what the camera's family answers is shown.
#include "command.h"

namespace oxcam {

nlohmann::json OrvixDetails(const std::shared_ptr<OxCamera>& camera) {
  nlohmann::json details = nlohmann::json::object();
  if (OxIsOrvixCamera(camera) != 0) return details;
  std::string text;
  if (OxGetUSBFirmwareVersion(camera, text) == 0) details["bridgeFirmware"] = text;
  text.clear();
  if (OxGetSensorFirmwareVersion(camera, text) == 0 && !text.empty()) details["sensorFirmware"] = text;
  if (OxGetPAXSFirmwareVersion(camera, text) == 0) details["mcuFirmware"] = text;
  if (OxGetSensorUniqueID(camera, text) == 0) details["sensorUniqueId"] = text;
  OX_MCU_TYPE mcu{};
  if (OxGetMCUType(camera, mcu) == 0) details["mcuType"] = static_cast<int>(mcu);
  uint8_t gain = 0;
  if (OxGetCurrentGain(camera, gain) == 0) details["currentGain"] = gain;
  uint32_t exposure = 0;
  if (OxGetCurrentExposure(camera, exposure) == 0) details["currentExposureUs"] = exposure;
  uint8_t fps = 0;
  if (OxGetMaxFPS(camera, fps) == 0) details["maxFps"] = fps;
  uint16_t throughput = 0;
  if (OxGetThroughPut(camera, throughput) == 0) details["throughput"] = throughput;
  return details;
}

}  // namespace oxcam
