// The control backend of one camera: standard UVC controls and extension-unit transfers.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/camera_device_info.h"
#include "platform/platform_status.h"

inline constexpr uint8_t kUvcSetCur = 0x01;
inline constexpr uint8_t kUvcGetCur = 0x81;

// Topology node of the vendor extension unit in every request the cameras make.
inline constexpr uint8_t kExtensionUnitNode = 2;


struct ExtensionUnitRequest {
  uint8_t unit = kExtensionUnitNode;
  uint8_t selector = 0;
  uint8_t request = 0;
  uint16_t length = 0;
  uint8_t* data = nullptr;
};

// Property sets of the standard controls, numbered as the platform's property interfaces number
// them: processing amplifier 0 brightness .. 9 gain; camera control 0 pan .. 6 focus.
// Flags: 1 automatic, 2 manual.
inline constexpr long kControlFlagsAuto = 1;
inline constexpr long kControlFlagsManual = 2;

class CameraControl {
 public:
  explicit CameraControl(CameraDeviceInfo info) : info_(std::move(info)) {}
  virtual ~CameraControl() = default;
  CameraControl(const CameraControl&) = delete;
  CameraControl& operator=(const CameraControl&) = delete;

  virtual int SetExtensionUnit(ExtensionUnitRequest request) = 0;
  virtual int GetExtensionUnit(ExtensionUnitRequest request) = 0;
  virtual long GetProcAmpProperty(long property, long& value, long& flags) = 0;
  virtual long GetCameraControlProperty(long property, long& value, long& flags) = 0;
  virtual long SetCameraControlProperty(long property, long value, long flags) = 0;
  virtual long SetProcAmpProperty(long property, long value, long flags) = 0;
  virtual long GetCameraControlRange(long property, long& min, long& max, long& step, long& def, long& caps) = 0;
  virtual long GetProcAmpRange(long property, long& min, long& max, long& step, long& def, long& caps) = 0;

  // Held by every request and by the streamer while it replaces the video source.
  std::mutex& Mutex() { return mutex_; }

 protected:
  const CameraDeviceInfo info_;

 private:
  std::mutex mutex_;
};
