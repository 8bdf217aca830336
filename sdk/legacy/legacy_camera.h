// The family camera a legacy OrvixCam drives: the current API's camera class, whose register
// port the legacy control objects use, so that both APIs share one extension-unit transport.
#pragma once

#include "camera/ox_oci_camera.h"
#include "camera/ox_ocs_camera.h"
#include "protocol/register_port.h"

template <class Family>
class LegacyCamera final : public Family {
 public:
  LegacyCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device)
      : Family(std::move(info), std::move(device)) {}

  orvix::RegisterPort& RegisterPortOf() { return Family::Port(); }
};
