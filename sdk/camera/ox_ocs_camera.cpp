/*
 * Implements the micro-controller camera family on top of the shared UVC base. The constant
 * kFeatures table tells the base which MCU register word backs each feature, and nearly every
 * single-word entry is routed over generic I2C. The constructor hands the base the header location
 * and a factory that builds an OcsRegisterPort on the base's transport. Firmware version and MCU
 * type are read directly from the ISP device address. Auto-gain exposure mode is allowed only when
 * both the USB bridge and the MCU firmware support it, and the on-camera profile calls run behind
 * kPaxsFirmwareGate.
 */
#include "camera/ox_ocs_camera.h"

#include <algorithm>
#include <array>

#include "camera/ocs_register_port.h"
#include "camera/osp_firmware_gate.h"
#include "common/logger.h"
#include "profile/sensor_config_export.h"
#include "protocol/firmware_version.h"

using orvix::FromResult;
using orvix::Ok;
using orvix::Status;

namespace {


// Start of the four version bytes that GetPAXSFirmwareVersion reads in one transfer and passes to
// FormatFirmwareVersion.
constexpr uint16_t kFirmwareVersionRegister = 0x3000;
// GetMCUType reads two bytes here, and only the second byte decides the type.
constexpr uint16_t kMcuTypeRegister = 0x300C;
// First micro-controller firmware that runs the auto-gain exposure mode.
constexpr const char* kAutoGainMcuFirmware = "24.07.01.01";

// Tags a register word with the I2C path; every single-word entry in kFeatures is built through
// this helper so all of them share that path.
constexpr WordRegister Mcu(uint16_t reg) { return {reg, RegisterPath::kI2C}; }

// Fixed-point values are stored with an offset that makes them non-negative; coded values as the
// whole register; one-byte values in the second data byte.
const FamilyFeatures kFeatures = {
    .exposureMode = {Mcu(0x3116), OX_ISP_EXPOSURE_MODE, "[{}][{}] Exposure Mode Range: {} ~ {}", 0xFFFF, 0, 0, &kExposureModeList},
    .gain = {Mcu(0x3124), OX_ISP_GAIN, "[{}][{}] Exosure Gain Range: {} ~ {}x.", 0x00FF},
    .whiteBalanceMode = {Mcu(0x3136), OX_ISP_WHITE_BALANCE_MODE, "[{}][{}] White Balance Mode Range: {} ~ {}.", 0xFFFF, 0, 0,
                         &kWhiteBalanceModeList},
    .whiteBalanceTemperature = {Mcu(0x3138), OX_ISP_WHITE_BALANCE_TEMPERATURE, "[{}][{}] White Balance Temperature Range: {} ~ {}."},
    .specialEffects = {Mcu(0x3164), OX_ISP_SPECIAL_EFFECT, "[{}][{}] Special Effects Range: {} ~ {}.", 0xFFFF, 0, 0,
                       &kSpecialEffectList},
    .flip = {Mcu(0x3162), OX_ISP_FLIP, "[{}][{}] Flip Range: {} ~ {}."},
    .jpegQuality = {Mcu(0x3180), OX_ISP_JPEG_QUALITY, "[{}][{}] JPEG Quality Range: {} ~ {}"},
    .flickMode = {Mcu(0x317C), OX_ISP_FLICK, "[{}][{}] Flick Mode Range: {} ~ {}.", 0xFFFF, 0, 0, &kFlickerList},
    .currentGain = {Mcu(0x312E), kNoIspProperty, nullptr, 0x00FF},
    .maxFps = {Mcu(0x310A), kNoIspProperty, nullptr, 0x00FF},
    .throughput = {Mcu(0x3108), kNoIspProperty, nullptr},
    .frameCount = {Mcu(0x318E), kNoIspProperty, nullptr, 0x00FF, 8},
    .backlight = {Mcu(0x3130), RealEncoding::kOffsetU8_8, 15, OX_ISP_BACKLIGHT_COMPENSATION,
                  "[{}][{}] Backlight Compensation Range: {} ~ {}."},
    .brightness = {Mcu(0x313E), RealEncoding::kOffsetU4_12, 1, OX_ISP_BRIGHTNESS, "[{}][{}] Brightness Range: {} ~ {}."},
    .gamma = {Mcu(0x3150), RealEncoding::kOffsetU4_12, 0, OX_ISP_GAMMA, "[{}][{}] Gamma Range: {} ~ {}."},
    .saturation = {Mcu(0x314A), RealEncoding::kOffsetU4_12, 0, OX_ISP_SATURATION, "[{}][{}] Saturation Range: {} ~ {}."},
    .contrast = {Mcu(0x3144), RealEncoding::kOffsetU4_12, 5, OX_ISP_CONTRAST, "[{}][{}] Contrast Range: {} ~ {}."},
    .sharpness = {Mcu(0x315C), RealEncoding::kOffsetU4_12, 2, OX_ISP_SHARPNESS, "[{}][{}] Sharpness Range: {} ~ {}."},
    .denoise = {Mcu(0x3156), RealEncoding::kOffsetU4_12, 2, OX_ISP_DENOISE, "[{}][{}] Denoise Range: {} ~ {}."},
    .zoom = {Mcu(0x3168), RealEncoding::kU8_8, 0, OX_ISP_ZOOM, "[{}][{}] Digital Zoom Range: {} ~ {}."},
    .pan = {Mcu(0x316E), RealEncoding::kU8_8, 0, OX_ISP_PAN, "[{}][{}] Pan Range: {} ~ {}"},
    .tilt = {Mcu(0x3170), RealEncoding::kU8_8, 0, OX_ISP_TILT, "[{}][{}] Tilt Range: {} ~ {}"},
    .exposure = {0x3118, 0x311A, RegisterPath::kI2C},
    .currentExposure = {0x312A, 0x312C, RegisterPath::kI2C},
    .exposureMinimum = {0x310C, 0x310E, RegisterPath::kI2C, OX_ISP_EXPOSURE_MIN_TIME,
                        "[{}][{}]Exposure Minimum Time range: {} ~ {} ms."},
    .exposureMaximum = {0x3110, 0x3112, RegisterPath::kI2C, OX_ISP_EXPOSURE_MAX_TIME,
                        "[{}][{}]Exposure Upper Time range: {} ~ {} ms."},
    .timestampRegister = 0x3186,
    // The first data byte of 0x3176 is 0 while the camera is in standby.
    .counterReset = {Mcu(0x3176), 0xFF00, false, Mcu(0x3184)},
};

}  // namespace

// Header register 0x4000 and address 0x48 for both the ISP and the header device put header reads
// and feature reads on the same MCU slave.
OxOCSCamera::OxOCSCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device)
    : OxOrvixUVCCamera(std::move(info), std::move(device), 0x4000, 0x48, 0x48, [](ExtensionUnitTransport& transport,
                                                             orvix::HeaderLocation header, std::string name) {
        // header.device is the header device address the base passes to the factory, so the port
        // receives 0x48 here.
        return std::make_unique<OcsRegisterPort>(transport, header, std::move(name), header.device);
      }) {}

// Returns the namespace-scope table, so every OxOCSCamera instance shares one feature map.
const FamilyFeatures& OxOCSCamera::Features() const { return kFeatures; }

// The function-local static is built once, on first call, and the returned reference stays valid
// for the life of the program.
const std::vector<std::string>& OxOCSCamera::EhdrProductIds() {
  static const std::vector<std::string> ids = {"576e", "3b55", "553b", "d36e", "3bd1",
                                               "d13b", "0f6e", "3b0d", "0d3b"};
  return ids;
}

bool OxOCSCamera::SupportsEhdr() const {
  const auto& ids = EhdrProductIds();
  // The match is an exact string compare, so an ID that differs only in case or carries a prefix
  // is treated as having no eHDR.
  return std::find(ids.begin(), ids.end(), ProductIdText()) != ids.end();
}

Status OxOCSCamera::SetMCUBootMode(uint8_t mode) {
  // The mode byte is forwarded unchecked under the boot-mode selector; the port's status is
  // returned as is.
  return Port().SendCommand(orvix::selector::kMcuBootMode, mode);
}

Status OxOCSCamera::GetPAXSFirmwareVersion(std::string& version) {
  std::array<uint8_t, 4> bytes{};
  // Two-byte register address and a four-byte read; on failure version is left untouched.
  if (!Ok(GenericI2CRead(IspDeviceAddress(), 2, kFirmwareVersionRegister, bytes.size(), bytes.data()))) {
    return Status::kFailed;
  }
  version = orvix::FormatFirmwareVersion(bytes);
  return Status::kOk;
}

Status OxOCSCamera::GetMCUType(OX_MCU_TYPE& type) {
  std::array<uint8_t, 2> bytes{};
  if (!Ok(GenericI2CRead(IspDeviceAddress(), 2, kMcuTypeRegister, bytes.size(), bytes.data()))) return Status::kFailed;
  // The first byte is ignored: {x,0} gives TYPE_0, {x,1} gives TYPE_1, and any other second byte,
  // such as {x,5}, gives OTHER.
  type = bytes[1] == 0 ? OX_MCU_TYPE_0 : bytes[1] == 1 ? OX_MCU_TYPE_1 : OX_MCU_TYPE_OTHER;
  return Status::kOk;
}

// Unlike SetExposureMode there is no range check; any uint8_t goes straight to WriteInt with the
// maxFps entry.
Status OxOCSCamera::SetMaxFPS(uint8_t fps) { return WriteInt(kFeatures.maxFps, fps); }

Status OxOCSCamera::SetExposureMode(int mode) {
  // The range check comes first, so an out-of-range mode fails before any device traffic.
  if (!InRange(kFeatures.exposureMode, mode, OX_SITE)) return Status::kFailed;
  if (mode == kAutoGainIndex) {
    if (!BridgeSupportsAutoGain(OX_SITE)) return Status::kFailed;
    std::string version;
    // A failed version read refuses auto-gain just as an old version does; any version that
    // compares below kAutoGainMcuFirmware is rejected.
    if (!Ok(GetPAXSFirmwareVersion(version)) || orvix::CompareFirmwareVersion(version, kAutoGainMcuFirmware) < 0) {
      OX_ERROR("PAXS version not support AE mode AUTO_GAIN");
      return Status::kFailed;
    }
  }
  return WriteInt(kFeatures.exposureMode, mode);
}

Status OxOCSCamera::GetOSPProfileConfig(std::string& config) {
  // The lambda captures by reference, so config is filled in place when Gated runs it; the two
  // flag calls below follow the same pattern.
  return Gated(*this, kPaxsFirmwareGate, OX_SITE, [&] { return ospProfile_.GetOSPProfileConfig(config); });
}

Status OxOCSCamera::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) {
  return Gated(*this, kPaxsFirmwareGate, OX_SITE, [&] { return ospProfile_.GetOSPProfileFlag(flag); });
}

Status OxOCSCamera::SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag) {
  return Gated(*this, kPaxsFirmwareGate, OX_SITE, [&] { return ospProfile_.SetOSPProfileFlag(flag); });
}

Status OxOCSCamera::ExportSensorConfig(std::string path) {
  // The export walks McuExportWords through the register port and writes the result to path; the
  // library result is converted to Status.
  return FromResult(
      orvix::sensorconfig::ExportSensorConfig(Port(), orvix::sensorconfig::McuExportWords(), path, OX_SITE));
}
