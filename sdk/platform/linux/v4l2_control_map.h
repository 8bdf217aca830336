// Where each standard control property lives among a V4L2 device's controls, and how its value
// converts where the API counts in other units than V4L2.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/uvc_separate_mode_control.h"

struct V4L2ControlMapping {
  uint32_t id;
  AutoKind autoKind;
  uint32_t autoId;  // a boolean control (1 automatic), or the V4L2_CID_EXPOSURE_AUTO menu
  // API value -> device value and back; the identity where both count alike.
  long (*toDevice)(long);
  long (*fromDevice)(long);
};

// The control behind a property number of a property set; empty when V4L2 has none.
std::optional<V4L2ControlMapping> FindV4L2Control(PropertySet set, long property);
