#include "profile/paxi_osp_profile.h"

#include "common/logger.h"
#include "profile/osp_record.h"

bool PAXIOSPProfile::RecordLocation(Location& location) {
  orvix::HeaderLocation at{};
  if (!orvix::Ok(orvix::osp::PaxiRecordLocation(port_, at))) return false;
  location = {at.device, at.reg};
  return true;
}

int PAXIOSPProfile::GetOSPProfilePrivate(OspRecord& record) {
  const auto transaction = port_.BeginTransaction();
  if (!HeaderSupportsProfile(OX_SITE)) return -1;
  Location at{};
  if (!RecordLocation(at)) return -1;
  OspRecord read{};
  if (!orvix::Ok(port_.I2CRead(at.device, orvix::RegisterPort::kWordAddress, at.reg, read))) {
    OX_ERROR("Get profile check Failed");
    return -1;
  }
  CheckChecksum(read, "[{}] [{}] profile checksum mismatch, [0x{:04X} <-> 0x{:04X}", OX_SITE);
  record = read;
  return 0;
}

int PAXIOSPProfile::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) {
  const auto transaction = port_.BeginTransaction();
  if (!HeaderSupportsProfile(OX_SITE)) return -1;
  Location at{};
  if (!RecordLocation(at)) {
    OX_ERROR("Get bootdata header fail");
    return -1;
  }
  uint8_t value = 0;
  if (!orvix::Ok(port_.ReadByte(at.device, orvix::RegisterPort::kWordAddress, at.reg, value))) {
    OX_ERROR("Check Profile Fail!");
    return -1;
  }
  flag = static_cast<OX_OSP_PROFILE_FLAG>(value);
  return 0;
}
