/*
 * Gives the micro-controller family its register map and word-wide register access through the
 * port at kDeviceAddress. Generic controls run through the CamCtrl base using kPaxsMap and these
 * two accessors. The file also reads four firmware bytes at 0x3000, either to print them as a
 * version or to refuse auto-gain below a minimum. The profile record is a fixed location, so
 * ProfileRecordAt never fails.
 */
#include "legacy/paxs_cam_ctrl.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/legacy_logger.h"
#include "profile/osp_record.h"

namespace {

constexpr uint16_t kFirmwareVersionRegister = 0x3000;
// The lowest firmware that allows auto-gain, compared byte by byte in printed order.
constexpr std::array<uint8_t, 4> kAutoGainMcu{24, 7, 1, 1};

const LegacyControlMap kPaxsMap{
    .throughPut = {0x3108},
    .maxFps = {0x310A, 0, 0x00FF},
    .autoExposureMode = {0x3116},
    .exposureGain = {0x3124, 0, 0x00FF},
    .currentExposureGain = {0x312E, 0, 0x00FF},
    .autoWhiteBalanceMode = {0x3136},
    .temperature = {0x3138},
    .flipMode = {0x3162},
    .effectMode = {0x3164},
    .digitalZoomType = {0x3166},
    .flickMode = {0x317C},
    .jpegQual = {0x3180, 0, 0x00FF},
    .exposureTime = {0x3118, 0x311A},
    .exposureMinimum = {0x310C, 0x310E},
    .exposureMaximum = {0x3110, 0x3112},
    .currentExposureTime = {0x312A, 0x312C},
    .backlight = {0x3130, LegacyEncoding::kQ8_8Offset, 15},
    .whiteBalanceQx = {0, LegacyEncoding::kQ4_12Signed, 0, false},
    .whiteBalanceQy = {0, LegacyEncoding::kQ4_12Signed, 0, false},
    .brightness = {0x313E, LegacyEncoding::kQ4_12Offset, 1},
    .gamma = {0x3150, LegacyEncoding::kQ4_12Offset, 0},
    .saturation = {0x314A, LegacyEncoding::kQ4_12Offset, 0},
    .contrast = {0x3144, LegacyEncoding::kQ4_12Offset, 5},
    .sharpening = {0x315C, LegacyEncoding::kQ4_12Offset, 2},
    .denoise = {0x3156, LegacyEncoding::kQ4_12Offset, 2},
    .zoomTarget = {0x3168, LegacyEncoding::kQ8_8},
    .zoomCtX = {0x316E, LegacyEncoding::kQ8_8},
    .zoomCtY = {0x3170, LegacyEncoding::kQ8_8},
};

}  // namespace

PaxsCamCtrl::PaxsCamCtrl(std::shared_ptr<OxOrvixUVCCamera> camera, orvix::RegisterPort& port)
    : CamCtrl(std::move(camera), port, kDeviceAddress, kBootdataDeviceAddress) {}

const LegacyControlMap& PaxsCamCtrl::Map() const { return kPaxsMap; }

int PaxsCamCtrl::ReadRegister(uint16_t reg, uint16_t& value) {
  // Each access goes straight to the port, not through the bridge calls that the other family
  // uses.
  return orvix::ToResult(Port().ReadWord(kDeviceAddress, 2, reg, value));
}

int PaxsCamCtrl::WriteRegister(uint16_t reg, uint16_t value) {
  return orvix::ToResult(Port().WriteWord(kDeviceAddress, 2, reg, value));
}

bool PaxsCamCtrl::McuVersion(uint8_t (&bytes)[4]) {
  // The version is read from the bootdata device, which has the same address as the control device
  // here.
  return GenI2CRead(kBootdataDeviceAddress, 2, kFirmwareVersionRegister, sizeof bytes, bytes) == 0;
}

int PaxsCamCtrl::GetPAXSFirmwareVersion(char* version16) {
  uint8_t bytes[4] = {};
  if (!version16 || !McuVersion(bytes)) return -1;
  std::snprintf(version16, 16, "%02d.%02d.%02d.%02d", bytes[0], bytes[1], bytes[2], bytes[3]);
  OZ_DEBUG("Get PAXS Version SUCCESS! version=%s", version16);
  return 0;
}

int PaxsCamCtrl::SetAutoExposureMode(int mode) {
  if (!FitsControl(Map().autoExposureMode, mode, __func__)) return -1;
  if (mode == kLegacyAutoGainMode) {
    if (!BridgeSupportsAutoGain(false, __func__)) return -1;
    uint8_t mcu[4] = {};
    if (!McuVersion(mcu) ||
        std::lexicographical_compare(mcu, mcu + 4, kAutoGainMcu.begin(), kAutoGainMcu.end())) {
      OZ_ERROR("PAXS version not support AE mode AUTO_GAIN");
      return -1;
    }
  }
  // The bare mode is written, without the fixed bits that the other family ORs in.
  return WriteRegister(Map().autoExposureMode.reg, static_cast<uint16_t>(mode));
}

bool PaxsCamCtrl::ProfileRecordAt(orvix::HeaderLocation& at) {
  at = orvix::osp::kPaxsRecordLocation;
  return true;
}
