// OrvixCam: the standard UVC controls, the extension-unit commands and the default settings.
#include <array>
#include <cstdio>

#include "common/legacy_logger.h"
#include "legacy/legacy_guard.h"
#include "legacy/cam_ctrl.h"
#include "legacy/orvix_cam_state.h"
#include "legacy/time_stamp.h"

namespace {

// Extension-unit selectors for the sensor UID and time stamp reads; the one-byte commands use
// selectors from orvix::selector.
constexpr uint8_t kSelectorSensorUid = 4;
constexpr uint8_t kSelectorTimestamp = 8;
constexpr uint8_t kCommandOn = 0x01;

// True when the last enumeration found nothing; it reads the list under the mutex.
bool NoDevices(OrvixCamState& state) {
  std::lock_guard lock(state.mutex);
  return state.devices.empty();
}

}  // namespace

int OrvixCam::GetPropertyValue(CAPTURE_PROPETIES property, long& value, int& flag) try {
  // The shared pointer copy keeps the camera alive through the request even if Close runs on
  // another thread; the property enum is cast to the camera's own enum.
  const auto camera = state_->Hold().camera;
  if (!camera) return -1;
  return camera->GetUVCImageProcessing(static_cast<OX_UVC_IMAGE_PROPERTIES>(property), value, flag);
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetPropertyRange(CAPTURE_PROPETIES property, long& min, long& max, long& step, long& def,
                               long& flags) try {
  const auto camera = state_->Hold().camera;
  if (!camera) return -1;
  const auto prop = static_cast<OX_UVC_IMAGE_PROPERTIES>(property);
  if (camera->GetUVCImageProcessingRange(prop, min, max, step, def) != 0) return -1;
  // Whether the control is under automatic control now.
  long value = 0;
  int automatic = 0;
  // flags reports the current automatic setting; when that read fails, flags is 0 and the range
  // still succeeds.
  flags = camera->GetUVCImageProcessing(prop, value, automatic) == 0 ? automatic : 0;
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::SetPropertyValue(CAPTURE_PROPETIES property, long value, int flag) try {
  const auto camera = state_->Hold().camera;
  if (!camera) return -1;
  return camera->SetUVCImageProcessing(static_cast<OX_UVC_IMAGE_PROPERTIES>(property), value, flag);
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetUSBFirmwareVersion(unsigned char* bytes) try {
  uint8_t version[4] = {};
  const LegacyHold held = state_->Hold();
  // Both objects are needed, because the control object outlives Close.
  if (!bytes || !held.control || !held.camera || held.control->ReadBridgeVersion(version) != 0) {
    OZ_ERROR("Get USB Version Fail!");
    return -1;
  }
  // Writes exactly four bytes, so bytes must hold four.
  std::copy(version, version + 4, bytes);
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetUSBFirmwareVersion(char* text) try {
  unsigned char bytes[4] = {};
  if (!text || GetUSBFirmwareVersion(bytes) != 0) return -1;
  std::snprintf(text, 16, "%02d.%02d.%02d.%02d", bytes[0], bytes[1], bytes[2], bytes[3]);
  OZ_DEBUG("Get USB Version SUCCESS! version=%s", text);
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetSensorUID(unsigned char* id) try {
  std::array<uint8_t, 16> uid{};
  const LegacyHold held = state_->Hold();
  if (!id || !held.control || !held.camera ||
      held.control->SetGetExtensionUnit(false, kSelectorSensorUid, uid.data(), uid.size()) != 0) {
    OZ_ERROR("Get Sensor UID Fail!");
    return -1;
  }
  // Writes all 16 bytes, so id must hold 16.
  std::copy(uid.begin(), uid.end(), id);
  char text[33] = {};
  // Two hex digits per byte: 32 characters plus the terminator fill text[33].
  for (size_t i = 0; i < uid.size(); ++i) std::snprintf(text + 2 * i, 3, "%02X", uid[i]);
  OZ_DEBUG("Get Sensor UID SUCCESS! UID=%s", text);
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

// One-byte commands: nothing to send to when no video device was listed.
#define OZ_COMMAND(selectorId, value)                                              \
  do {                                                                             \
    if (NoDevices(*state_)) return 0;                                              \
    const LegacyHold held = state_->Hold();                                        \
    if (!held.control || !held.camera) return -1;                                  \
    uint8_t byte = (value);                                                        \
    return held.control->SetGetExtensionUnit(true, (selectorId), &byte, 1);       \
  } while (0)

int OrvixCam::GotoProgramMode() try {
  // Sends kCommandOn as a one-byte extension-unit write; when devices are listed, it needs an open
  // camera.
  OZ_COMMAND(orvix::selector::kProgramMode, kCommandOn);
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::ResetUVC() try {
  OZ_COMMAND(orvix::selector::kResetUvc, kCommandOn);
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GotoSaveOSPProfile(unsigned char flag) try {
  // flag is sent unchanged as the single byte.
  OZ_COMMAND(orvix::selector::kOspFlag, flag);
} catch (...) {
  return OZ_FAILED(-1);
}
#undef OZ_COMMAND

int OrvixCam::ReadTimeStamp(unsigned int& frameCount, unsigned int& timestamp) try {
  std::array<uint8_t, orvix::legacy::kTimeStampBytes> payload{};
  const LegacyHold held = state_->Hold();
  if (!held.control || !held.camera ||
      held.control->SetGetExtensionUnit(false, kSelectorTimestamp, payload.data(), payload.size()) != 0) {
    OZ_ERROR("Get Time Stamp Fail!");
    return -1;
  }
  // The payload is decoded into frame count and time stamp by ParseTimeStamp.
  const auto stamp = orvix::legacy::ParseTimeStamp(payload);
  frameCount = stamp.frameCount;
  timestamp = stamp.timestamp;
  OZ_DEBUG("Get Time Stamp SUCCESS! frame count=%d, time stamp=%d", frameCount, timestamp);
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::RecoverDefaultSetting() try {
  const auto control = state_->Hold().control;
  if (!control) return -1;
  CamCtrl& c = *control;
  bool superSpeed = false;
  int flipDefault = 0;
  {
    std::lock_guard lock(state_->mutex);
    // The speed decides the JPEG quality default: 233 at super speed, 100 otherwise, including
    // when the speed was never read.
    superSpeed = state_->speedKnown && state_->speed == UsbSuperSpeed;
    flipDefault = state_->flipDefault;
  }
  const uint8_t jpegQuality = superSpeed ? 233 : 100;
  // The chain stops at the first setter that fails, and the settings after it keep their values;
  // the flip default is the mode read at Open.
  const bool ok = c.SetExposureTime(33333) == 0 && c.SetExposureGain(1) == 0 && c.SetAutoExposureMode(12) == 0 &&
                  c.SetAutoWhiteBalanceMode(15) == 0 && c.SetTemperature(5000) == 0 && c.SetBrightness(0.0) == 0 &&
                  c.SetBacklightCompensation(1.0) == 0 && c.SetGamma(2.2) == 0 && c.SetSaturation(1.0) == 0 &&
                  c.SetContrast(0.0) == 0 && c.SetDenoise(0.0) == 0 && c.SetSharpening(0.0) == 0 &&
                  c.SetFlipMode(flipDefault) == 0 && c.SetEffectMode(0) == 0 &&
                  c.SetDigitalZoomType(0x8000) == 0 && c.SetDigitalZoomTarget(1.0) == 0 &&
                  c.SetDigitalZoom_CT_X(0.5) == 0 && c.SetDigitalZoom_CT_Y(0.5) == 0 && c.SetFlickMode(0) == 0 &&
                  c.SetJpegQual(jpegQuality) == 0;
  if (!ok) OZ_ERROR("RecoverDefaultSetting Fail!");
  return ok ? 0 : -1;
} catch (...) {
  return OZ_FAILED(-1);
}
