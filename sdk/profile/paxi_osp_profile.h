// The on-camera profile of the ISP family: the record sits in the bootdata EEPROM right behind
// the bootdata content.
#pragma once

#include "profile/osp_profile.h"

class PAXIOSPProfile : public OSPProfile {
 public:
  using OSPProfile::OSPProfile;

  int GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) override;

 protected:
  int GetOSPProfilePrivate(OspRecord& record) override;

 private:
  // The record's EEPROM block address and register, from the camera's version-3 header.
  struct Location {
    uint8_t device;
    uint16_t reg;
  };
  bool RecordLocation(Location& location);
};
