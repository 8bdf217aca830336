// The micro-controller family (PAXS): MCU at 0x48 holding the header at 0x4000.
#pragma once

#include "camera/ox_orvix_uvc_camera.h"

class OxOCSCamera : public OxOrvixUVCCamera {
 public:
  explicit OxOCSCamera(CameraDeviceInfo info);
};
