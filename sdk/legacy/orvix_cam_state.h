// What an OrvixCam keeps besides its control object.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "camera/ox_orvix_uvc_camera.h"
#include "orvixsdk/orvixsdk_legacy.h"
#include "platform/platform_camera_list.h"

struct OrvixCamState {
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
  OzFormat format{};
  bool requestPending = false;
  int lastFrameLength = 0;

  nlohmann::json profile;  // the legacy profile document; null until one is loaded
};
