// The on-camera profile record rendered as a profile document: the capture format, the UVC
// control values and the ISP property values it stands for.
#pragma once

#include <string>

#include "profile/osp_profile.h"

// Compact JSON text. `yuy2` names the 4:2:2 format code "YUY2" instead of "UYVY".
std::string RenderOspProfile(const OspRecord& record, bool yuy2);
