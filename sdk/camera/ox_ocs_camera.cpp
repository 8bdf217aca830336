#include "camera/ox_ocs_camera.h"

OxOCSCamera::OxOCSCamera(CameraDeviceInfo info) : OxOrvixUVCCamera(std::move(info), 0x4000, 0x48, 0x48) {}
