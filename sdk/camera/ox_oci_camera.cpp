#include "camera/ox_oci_camera.h"

OxOCICamera::OxOCICamera(CameraDeviceInfo info) : OxOrvixUVCCamera(std::move(info), 0x0000, 0x3D, 0x54) {}
