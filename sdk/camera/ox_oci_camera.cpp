/*
 * Camera of the ISP family. It binds the family's register table to a port that reaches the AP1302
 * through the bridge window, and adds the steps this family needs around reset, frame rate,
 * exposure mode and on-camera profiles. Most features are described by kFeatures and read or
 * written by the base class's shared helpers; the methods here only sequence extra register
 * accesses around those helpers. Profile operations run only when the USB firmware passes its
 * gate.
 */
#include "camera/ox_oci_camera.h"

#include <array>
#include <chrono>

#include "camera/oci_register_port.h"
#include "camera/osp_firmware_gate.h"
#include "common/logger.h"
#include "common/sleep.h"
#include "profile/sensor_config_export.h"

using orvix::FromResult;
using orvix::Ok;
using orvix::Status;

namespace {

// The first two registers also appear in kFeatures; the methods below use them directly to read
// the mode and set up the exposure.
constexpr uint16_t kMaxFpsRegister = 0x2020;
constexpr uint16_t kExposureModeRegister = 0x5002;
constexpr uint16_t kBootdataStageRegister = 0x6002;
constexpr uint16_t kFramePeriodModeNibble = 2;  // SetMaxFPS then keeps the exposure at one frame period
constexpr uint32_t kMicrosecondsPerSecond = 1000000;

// Most entries go through the window; the exposure limits are the only ones marked kI2C.
constexpr WordRegister Window(uint16_t reg) { return {reg, RegisterPath::kWindow}; }

// Entries with kNoIspProperty and no log format are internal registers with no public property.
// The exposure entries pair two registers that WriteFramePeriod writes as the high and low halves
// of one 32-bit value.
const FamilyFeatures kFeatures = {
    .exposureMode = {Window(kExposureModeRegister), OX_ISP_EXPOSURE_MODE, "[{}][{}] Exposure Mode Range: {} ~ {}", 0x000F, 0, 0x0290,
                     &kExposureModeList},
    .gain = {Window(0x5006), OX_ISP_GAIN, "[{}][{}] Gain Range: {} ~ {}", 0x00FF, 8},
    .whiteBalanceMode = {Window(0x5100), OX_ISP_WHITE_BALANCE_MODE, "[{}][{}] White Balance Mode Range: {} ~ {}", 0x000F, 0, 0x1150,
                         &kWhiteBalanceModeList},
    .whiteBalanceTemperature = {Window(0x510A), OX_ISP_WHITE_BALANCE_TEMPERATURE, "[{}][{}] White Balance Temperature Range: {} ~ {}"},
    .specialEffects = {Window(0x1016), OX_ISP_SPECIAL_EFFECT, "[{}][{}] Special Effects Range: {} ~ {}", 0x000F, 0, 0,
                       &kSpecialEffectList},
    .flip = {Window(0x100C), OX_ISP_FLIP, "[{}][{}] Flip Range: {} ~ {}", 0x0003},
    .jpegQuality = {Window(0x1018), OX_ISP_JPEG_QUALITY, "[{}][{}] JPEG Quality Range: {} ~ {}", 0x00FF, 0, 0x4400},
    .flickMode = {Window(0x5440), OX_ISP_FLICK, "[{}][{}] Flick Mode Range: {} ~ {}", 0xFFFF, 0, 0, &kFlickerList},
    .currentGain = {Window(0x0192), kNoIspProperty, nullptr, 0x00FF, 8},
    .maxFps = {Window(kMaxFpsRegister), kNoIspProperty, nullptr, 0x00FF, 8},
    .throughput = {Window(0x6132), kNoIspProperty, nullptr, 0x03FF, 6},
    .frameCount = {Window(0x0002), kNoIspProperty, nullptr, 0x00FF, 8},
    .backlight = {Window(0x501A), RealEncoding::kS7_8, 0, OX_ISP_BACKLIGHT_COMPENSATION, nullptr},
    .brightness = {Window(0x7000), RealEncoding::kS3_12, 0, OX_ISP_BRIGHTNESS, "[{}][{}] Brightness Range: {} ~ {}"},
    .gamma = {Window(0x700A), RealEncoding::kS3_12, 0, OX_ISP_GAMMA, "[{}][{}] Gamma Range: {} ~ {}"},
    .saturation = {Window(0x7006), RealEncoding::kS3_12, 0, OX_ISP_SATURATION, "[{}][{}] Saturation Range: {} ~ {}"},
    .contrast = {Window(0x7002), RealEncoding::kS3_12, 0, OX_ISP_CONTRAST, "[{}][{}] Contrast Range: {} ~ {}"},
    .sharpness = {Window(0x7010), RealEncoding::kS3_12, 0, OX_ISP_SHARPNESS, "[{}][{}] Sharpness Range: {} ~ {}"},
    .denoise = {Window(0x700C), RealEncoding::kS3_12, 0, OX_ISP_DENOISE, "[{}][{}] Denoise Range: {} ~ {}"},
    .zoom = {Window(0x1010), RealEncoding::kU8_8, 0, OX_ISP_ZOOM, "[{}][{}] Digital Zoom Range: {} ~ {}"},
    .pan = {Window(0x118C), RealEncoding::kU8_8, 0, OX_ISP_PAN, "[{}][{}] Pan Range: {} ~ {}"},
    .tilt = {Window(0x118E), RealEncoding::kU8_8, 0, OX_ISP_TILT, "[{}][{}] Tilt Range: {} ~ {}"},
    .exposure = {0x500C, 0x500E, RegisterPath::kWindow},
    .currentExposure = {0x00E8, 0x00EA, RegisterPath::kWindow},
    .exposureMinimum = {0x2024, 0x2026, RegisterPath::kI2C, OX_ISP_EXPOSURE_MIN_TIME, "[{}][{}] Exposure Time Range: {} ~ {}"},
    .exposureMaximum = {0x2028, 0x202A, RegisterPath::kI2C, OX_ISP_EXPOSURE_MAX_TIME, "[{}][{}] Exposure Time Range: {} ~ {}"},
    .timestampRegister = 0x6128,
    // Bit 0x0200 of the system state: the ISP is in standby.
    .counterReset = {Window(0x601A), 0x0200, true, Window(0x6126)},
};

}  // namespace

OxOCICamera::OxOCICamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device)
    : OxOrvixUVCCamera(std::move(info), std::move(device), 0x0000, 0x3D, 0x54, [](ExtensionUnitTransport& transport,
                                                             orvix::HeaderLocation header, std::string name) {
        return std::make_unique<OciRegisterPort>(transport, header, std::move(name));
      }) {}

const FamilyFeatures& OxOCICamera::Features() const { return kFeatures; }

bool OxOCICamera::SupportsEhdr() const {
  // eHDR is offered only for product ids 0821 and 0822, compared as ProductIdText's text.
  const std::string product = ProductIdText();
  return product == "0821" || product == "0822";
}

// A bootdata stage other than "none loaded" (0) and "running" (0xFFFF) means the ISP stopped
// half-way: pulse its reset before the sensor is identified.
Status OxOCICamera::CheckProduct(std::string& productName, std::string& colorType) {
  uint16_t stage = 0;
  // A failed read stops identification before any reset.
  if (!Ok(AP1302I2CRead(kBootdataStageRegister, stage))) {
    OX_ERROR("Read ISP register 0x{:04x} Fail!", kBootdataStageRegister);
    return Status::kFailed;
  }
  if (stage != 0x0000 && stage != 0xFFFF) {
    // SetISPReset is called with 0 and then with 1, with a 50 ms wait after each, before the
    // sensor firmware is asked for the product.
    SetISPReset(0);
    orvix::Sleep(std::chrono::milliseconds(50));
    SetISPReset(1);
    orvix::Sleep(std::chrono::milliseconds(50));
  }
  return FromResult(sensorFirmware_.CheckProduct(productName, colorType));
}

// The exposure time becomes one frame period at `fps` (at least 1), in microseconds.
Status OxOCICamera::WriteFramePeriod(uint8_t fps) {
  // E.g. fps 30 gives 1000000/30 = 33333 µs, so 0 goes in the high word; fps 1 gives 0x000F4240,
  // so 0x000F goes high and 0x4240 low. fps 0 would divide by zero, so both callers rule it out
  // first.
  const uint32_t period = kMicrosecondsPerSecond / fps;
  // The high word is written first; if that fails, the low word is not written.
  if (!Ok(WriteWord(Window(kFeatures.exposure.high), static_cast<uint16_t>(period >> 16)))) return Status::kFailed;
  return WriteWord(Window(kFeatures.exposure.low), static_cast<uint16_t>(period));
}

Status OxOCICamera::SetMaxFPS(uint8_t fps) {
  uint16_t mode = 0;
  if (!Ok(ReadWord(Window(kExposureModeRegister), mode))) return Status::kFailed;
  // Only in the frame-period mode does the exposure follow the new rate; in any other mode only
  // the rate register is written.
  if ((mode & 0x000F) == kFramePeriodModeNibble) {
    if (fps == 0) {
      OX_ERROR("Max FPS must be at least 1 while the exposure time follows the frame period");
      return Status::kFailed;
    }
    if (!Ok(WriteFramePeriod(fps))) return Status::kFailed;
  }
  // Outside the frame-period mode a rate of 0 is written as given.
  return WriteInt(kFeatures.maxFps, fps);
}

Status OxOCICamera::SetExposureMode(int mode) {
  // An out-of-range mode fails before any register is touched.
  if (!InRange(kFeatures.exposureMode, mode, OX_SITE)) return Status::kFailed;
  OX_DEBUG("Set Auto Exposure Mode: {}", mode);
  if (mode == kAutoGainIndex) {
    // Auto gain also needs the bridge to support it, or the mode is not written.
    if (!BridgeSupportsAutoGain(OX_SITE)) return Status::kFailed;
    uint8_t rate = 0;
    // This reads the current maximum rate from the table's maxFps entry; a rate of 0 skips the
    // frame-period write and the mode is still set.
    if (!Ok(GetNarrow(kFeatures.maxFps, rate))) return Status::kFailed;
    OX_DEBUG("Max FPS: {}", rate);
    // Auto gain starts from an exposure of one frame period.
    if (rate >= 1 && !Ok(WriteFramePeriod(rate))) return Status::kFailed;
  }
  // The mode is written last, after the exposure has been set up.
  return WriteInt(kFeatures.exposureMode, mode);
}

Status OxOCICamera::GetOSPProfileConfig(std::string& config) {
  return Gated(*this, kUsbFirmwareGate, OX_SITE, [&] { return ospProfile_.GetOSPProfileConfig(config); });
}

Status OxOCICamera::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) {
  return Gated(*this, kUsbFirmwareGate, OX_SITE, [&] { return ospProfile_.GetOSPProfileFlag(flag); });
}

Status OxOCICamera::SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag) {
  return Gated(*this, kUsbFirmwareGate, OX_SITE, [&] { return ospProfile_.SetOSPProfileFlag(flag); });
}

Status OxOCICamera::ExportSensorConfig(std::string path) {
  // The export goes through this camera's port with the ISP export word list and is not gated on
  // firmware.
  return FromResult(
      orvix::sensorconfig::ExportSensorConfig(Port(), orvix::sensorconfig::IspExportWords(), path, OX_SITE));
}
