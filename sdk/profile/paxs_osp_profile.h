// The on-camera profile of the MCU family: the micro-controller shows the record at its
// register 0x4100, behind the bootdata header.
#pragma once

#include "profile/osp_profile.h"

class PAXSOSPProfile : public OSPProfile {
 public:
  using OSPProfile::OSPProfile;

  int GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) override;

 protected:
  int GetOSPProfilePrivate(OspRecord& record) override;
};
