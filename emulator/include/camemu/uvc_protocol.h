// UVC 1.1 constants shared by every face of the emulated cameras.
#pragma once

#include <array>
#include <cstdint>

namespace camemu::uvc {

// Class-specific request codes (UVC 1.1, table A-8).
inline constexpr uint8_t kSetCur = 0x01;
inline constexpr uint8_t kGetCur = 0x81;
inline constexpr uint8_t kGetMin = 0x82;
inline constexpr uint8_t kGetMax = 0x83;
inline constexpr uint8_t kGetRes = 0x84;
inline constexpr uint8_t kGetLen = 0x85;
inline constexpr uint8_t kGetInfo = 0x86;
inline constexpr uint8_t kGetDef = 0x87;

// Topology of every emulated camera: camera terminal -> processing unit -> extension unit -> output.
inline constexpr uint8_t kCameraTerminalId = 1;
inline constexpr uint8_t kProcessingUnitId = 2;
inline constexpr uint8_t kExtensionUnitId = 3;
inline constexpr uint8_t kOutputTerminalId = 4;

// GUID {6FF33D97-7A1F-4C0D-B2D2-59FB178964C5} in the byte order of a USB descriptor.
inline constexpr std::array<uint8_t, 16> kExtensionUnitGuid = {
    0x97, 0x3D, 0xF3, 0x6F, 0x1F, 0x7A, 0x0D, 0x4C, 0xB2, 0xD2, 0x59, 0xFB, 0x17, 0x89, 0x64, 0xC5};

// Processing unit control selectors (UVC 1.1, table A-13).
inline constexpr uint8_t kPuBacklightCompensation = 0x01;
inline constexpr uint8_t kPuBrightness = 0x02;
inline constexpr uint8_t kPuContrast = 0x03;
inline constexpr uint8_t kPuGain = 0x04;
inline constexpr uint8_t kPuPowerLineFrequency = 0x05;
inline constexpr uint8_t kPuHue = 0x06;
inline constexpr uint8_t kPuSaturation = 0x07;
inline constexpr uint8_t kPuSharpness = 0x08;
inline constexpr uint8_t kPuGamma = 0x09;
inline constexpr uint8_t kPuWhiteBalanceTemperature = 0x0A;
inline constexpr uint8_t kPuWhiteBalanceTemperatureAuto = 0x0B;
inline constexpr uint8_t kPuHueAuto = 0x10;

// Camera terminal control selectors (UVC 1.1, table A-12).
inline constexpr uint8_t kCtAeMode = 0x02;
inline constexpr uint8_t kCtExposureTimeAbsolute = 0x04;
inline constexpr uint8_t kCtFocusAbsolute = 0x06;
inline constexpr uint8_t kCtFocusAuto = 0x08;
inline constexpr uint8_t kCtIrisAbsolute = 0x09;
inline constexpr uint8_t kCtZoomAbsolute = 0x0B;
inline constexpr uint8_t kCtPanTiltAbsolute = 0x0D;
inline constexpr uint8_t kCtRollAbsolute = 0x0F;

// GET_INFO capability bits.
inline constexpr uint8_t kInfoGet = 0x01;
inline constexpr uint8_t kInfoSet = 0x02;
inline constexpr uint8_t kInfoDisabledByAuto = 0x04;
inline constexpr uint8_t kInfoAutoUpdate = 0x08;

// The request error code control's values (UVC 1.1, 4.2.1.2): why the device stalled the last
// class request to the VideoControl interface's units.
enum class RequestError : uint8_t {
  None = 0x00,
  NotReady = 0x01,        // busy: the host retries later
  WrongState = 0x02,      // e.g. a manual control set while its automatic mode runs it
  OutOfRange = 0x04,      // a value outside GET_MIN..GET_MAX
  InvalidUnit = 0x05,     // no such unit or terminal
  InvalidControl = 0x06,  // no such control on the unit
  InvalidRequest = 0x07,  // the control does not take this request (or its length)
  InvalidValue = 0x08,    // within the range, but not a value the control takes
};

// bAttribute of a VideoControl status packet's control change (UVC 1.1, table 2-2).
inline constexpr uint8_t kChangeValue = 0x00;
inline constexpr uint8_t kChangeInfo = 0x01;

// CT_AE_MODE bitmap values.
inline constexpr uint8_t kAeManual = 0x01;
inline constexpr uint8_t kAeAuto = 0x02;
inline constexpr uint8_t kAeShutterPriority = 0x04;
inline constexpr uint8_t kAeAperturePriority = 0x08;

}  // namespace camemu::uvc
