// What an OrvixCam keeps besides its control object.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "camera/ox_orvix_uvc_camera.h"
#include "orvixsdk/orvixsdk_legacy.h"
#include "platform/platform_camera_list.h"

class CamCtrl;

// What one call works with: the camera and the control object as they were when it began, alive
// until it returns however a Close or Open on another thread replaces them.
struct LegacyHold {
  std::shared_ptr<OxOrvixUVCCamera> camera;  // null when the camera is not open
  std::shared_ptr<CamCtrl> control;          // null before the first Open
};

struct OrvixCamState {
  // Guards every member below; never held across a device request, so that a Close does not
  // wait for the calls under way.
  std::mutex mutex;
  // Serialises Open and Close, which hold it throughout.
  std::mutex openMutex;

  LegacyHold Hold() {
    std::lock_guard lock(mutex);
    return {camera, control};
  }
  // Whether `held` is still the open camera: a call that raced a close or an open answers -1.
  bool Current(const std::shared_ptr<OxOrvixUVCCamera>& held) {
    std::lock_guard lock(mutex);
    return held && held == camera;
  }

  std::unique_ptr<PlatformCameraList> list;
  std::vector<CameraDeviceInfo> devices;  // of the last enumeration
  std::map<int, std::wstring> names;
  std::map<int, std::wstring> hardwareIds;
  std::map<int, std::wstring> links;
  std::vector<uint16_t> paxsProductIds;

  int selected = 255;
  std::wstring deviceName;
  std::wstring hardwareId;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  _USB_DEVICE_SPEED speed = UsbLowSpeed;
  bool speedKnown = false;
  int flipDefault = 0;

  std::shared_ptr<OxOrvixUVCCamera> camera;  // open from Open to Close
  std::shared_ptr<CamCtrl> control;          // chosen by Open, kept by Close
  OzFormat format{};
  bool requestPending = false;
  int lastFrameLength = 0;

  nlohmann::json profile;  // the legacy profile document; null until one is loaded
};
