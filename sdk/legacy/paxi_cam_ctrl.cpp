/*
 * Supplies the CamCtrl base with this family's control map and overrides the operations that need
 * more than one register write. The base reads the map's register entries for the generic
 * controls. SetMaxFPS and SetAutoExposureMode each read the other's register, so in auto-gain mode
 * whichever runs second sets the exposure time to one frame period at the current max FPS. Sensor
 * UID and sensor registers are forwarded to the camera object, and the profile-record location is
 * read through the port. DumpBootdata copies both EEPROM devices into a local file.
 */
#include "legacy/paxi_cam_ctrl.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "common/legacy_logger.h"
#include "profile/osp_record.h"

namespace {

// Shared by the map entry and the direct reads below, so both paths use the same register.
constexpr uint16_t kExposureModeRegister = 0x5002;
constexpr uint16_t kMaxFpsRegister = 0x2020;
constexpr uint16_t kExposureModeBits = 0x0290;
// In auto-gain mode the exposure time is one frame period in microseconds, so 30 fps gives 1000000
// / 30 = 33333.
constexpr uint32_t kMicrosecondsPerSecond = 1000000;
// Bytes per EEPROM device; the dump spans two devices, 2 * 0x10000 = 131072 bytes.
constexpr uint32_t kEepromHalf = 0x10000;
// Divides kEepromHalf evenly, so no single read crosses from one device into the next.
constexpr uint16_t kDumpBlock = 128;
constexpr const char* kDumpFile = "bootdata.bin";

// The base interprets these entries; maxFps's shift 8 and mask 0x00FF match the fps << 8 that
// SetMaxFPS writes.
const LegacyControlMap kPaxiMap{
    .throughPut = {0x6132, 6, 0x03FF},
    .maxFps = {kMaxFpsRegister, 8, 0x00FF},
    .autoExposureMode = {kExposureModeRegister, 0, 0x000F},
    .exposureGain = {0x5006, 8, 0x00FF},
    .currentExposureGain = {0x00F4, 0, 0x00FF},
    .autoWhiteBalanceMode = {0x5100, 0, 0x000F, 0xFFFF, 0x1150},
    .temperature = {0x510A},
    .flipMode = {0x100C, 0, 0x0003},
    .effectMode = {0x1016, 0, 0x000F},
    .digitalZoomType = {0x1012},
    .flickMode = {0x5440},
    .jpegQual = {0x1018, 0, 0x00FF, 0x00FF, 0x4400},
    .exposureTime = {0x500C, 0x500E},
    .exposureMinimum = {0x2024, 0x2026, PaxiCamCtrl::kDeviceAddress},
    .exposureMaximum = {0x2028, 0x202A, PaxiCamCtrl::kDeviceAddress},
    .currentExposureTime = {0x00E8, 0x00EA},
    .backlight = {0x501A, LegacyEncoding::kQ8_8Signed},
    .whiteBalanceQx = {0x5102, LegacyEncoding::kQ4_12Signed},
    .whiteBalanceQy = {0x5104, LegacyEncoding::kQ4_12Signed},
    .brightness = {0x7000, LegacyEncoding::kQ4_12Signed},
    .gamma = {0x700A, LegacyEncoding::kQ4_12Signed},
    .saturation = {0x7006, LegacyEncoding::kQ4_12Signed},
    .contrast = {0x7002, LegacyEncoding::kQ4_12Signed},
    .sharpening = {0x7010, LegacyEncoding::kQ4_12Signed},
    .denoise = {0x700C, LegacyEncoding::kQ4_12Signed},
    .zoomTarget = {0x1010, LegacyEncoding::kQ8_8},
    .zoomCtX = {0x118C, LegacyEncoding::kQ8_8},
    .zoomCtY = {0x118E, LegacyEncoding::kQ8_8},
};

}  // namespace

PaxiCamCtrl::PaxiCamCtrl(std::shared_ptr<OxOrvixUVCCamera> camera, orvix::RegisterPort& port)
    : CamCtrl(std::move(camera), port, kDeviceAddress, kBootdataDeviceAddress) {}

const LegacyControlMap& PaxiCamCtrl::Map() const { return kPaxiMap; }

int PaxiCamCtrl::SetMaxFPS(uint8_t fps) {
  uint16_t mode = 0;
  // The mode's low four bits are compared, matching the map's autoExposureMode mask of 0x000F.
  if (ReadRegister(kExposureModeRegister, mode) != 0) return -1;
  if ((mode & 0x000F) == kLegacyAutoGainMode) {
    // In auto-gain mode the frame period is the exposure time.
    if (fps == 0) {
      OZ_ERROR("Max FPS must not be 0 in AE mode AUTO_GAIN");
      return -1;
    }
    if (WriteDword(Map().exposureTime, kMicrosecondsPerSecond / fps) != 0) return -1;
  }
  // fps goes into the high byte, so 30 writes 0x1E00.
  return WriteRegister(kMaxFpsRegister, static_cast<uint16_t>(fps << 8));
}

int PaxiCamCtrl::SetAutoExposureMode(int mode) {
  OZ_DEBUG("Set Auto Exposure Mode: %d", mode);
  // FitsControl checks the mode against the map entry before anything is read or written.
  if (!FitsControl(Map().autoExposureMode, mode, __func__)) return -1;
  if (mode == kLegacyAutoGainMode) {
    OZ_DEBUG("Check UVC Version");
    if (!BridgeSupportsAutoGain(true, __func__)) return -1;
    uint16_t maxFps = 0;
    if (ReadRegister(kMaxFpsRegister, maxFps) != 0) return -1;
    // Undoes SetMaxFPS's shift, so a register value of 0x1E00 gives 30.
    const uint32_t fps = maxFps >> 8;
    if (fps == 0) {
      // A frame rate of 0 has no frame period to expose for.
      OZ_ERROR("Max FPS must not be 0 in AE mode AUTO_GAIN");
      return -1;
    }
    if (WriteDword(Map().exposureTime, kMicrosecondsPerSecond / fps) != 0) return -1;
  }
  // Fixed bits are ORed above the mode, so mode 1 writes 0x0291.
  return WriteRegister(kExposureModeRegister, static_cast<uint16_t>(mode | kExposureModeBits));
}

int PaxiCamCtrl::GetUniqueSensorID(char* id33) {
  if (!id33) return -1;
  // The base lookup is tried first; the sensor is read only when it fails.
  if (CamCtrl::GetUniqueSensorID(id33) == 0) return 0;
  OZ_DEBUG("Continue to read UID from sensor...");
  std::string uid;
  if (!orvix::Ok(Camera().GetSensorUniqueID(uid))) {
    OZ_ERROR("GetUniqueSensorID Fail!");
    return -1;
  }
  // The 33-byte limit keeps at most 32 characters plus the terminator, so a longer UID is cut
  // short.
  std::snprintf(id33, 33, "%s", uid.c_str());
  OZ_DEBUG("GetUniqueSensorID Success! Sensor UID = %s", id33);
  return 0;
}

int PaxiCamCtrl::GetSensorReg(uint16_t sensorId, uint16_t reg, uint16_t* value) {
  if (!value) return -1;
  return orvix::ToResult(Camera().AP1302SensorRegisterRead(sensorId, reg, *value));
}

int PaxiCamCtrl::SetSensorReg(uint16_t sensorId, uint16_t reg, uint16_t value) {
  if (!orvix::Ok(Camera().AP1302SensorRegisterWrite(sensorId, reg, value))) return -1;
  OZ_DEBUG("AdvWriteSensorRegister Success. Sensor Reg=0x%04x, Data=0x%04x", reg, value);
  return 0;
}

bool PaxiCamCtrl::ProfileRecordAt(orvix::HeaderLocation& at) {
  // Unlike the other family's fixed location, this one is read from the device and can fail.
  return orvix::Ok(orvix::osp::PaxiRecordLocation(Port(), at));
}

int PaxiCamCtrl::DumpBootdata() {
  // The whole image is read before the file is opened, so a failed read never creates or truncates
  // the file.
  std::vector<uint8_t> image(2 * kEepromHalf);
  {
    // The transaction lives only for the read loop, not for the file write.
    const orvix::Transaction transaction = Port().BeginTransaction();
    for (uint32_t at = 0; at < image.size(); at += kDumpBlock) {
      // Offsets below 0x10000 read device 0x54 and the rest read 0x55, so at = 0x10080 reads 0x55
      // at offset 0x0080.
      const auto device = static_cast<uint8_t>(kBootdataDeviceAddress + at / kEepromHalf);
      if (GenI2CRead(device, 2, at % kEepromHalf, kDumpBlock, image.data() + at) != 0) {
        OZ_ERROR("DumpBootdata Fail! Addr=0x%05x", at);
        return -1;
      }
    }
  }
  // The path is relative to the working directory, and an existing file is truncated.
  std::ofstream file(kDumpFile, std::ios::binary);
  if (!file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()))) {
    OZ_ERROR("Write %s Fail!", kDumpFile);
    return -1;
  }
  return 0;
}
