#include "profile/paxs_osp_profile.h"

#include "common/logger.h"
#include "common/sleep.h"
#include "profile/osp_record.h"

namespace {

constexpr uint8_t kMcu = orvix::osp::kPaxsRecordLocation.device;
constexpr uint16_t kRecordRegister = orvix::osp::kPaxsRecordLocation.reg;

}  // namespace

int PAXSOSPProfile::GetOSPProfilePrivate(OspRecord& record) {
  const auto transaction = port_.BeginTransaction();
  if (!HeaderSupportsProfile(OX_SITE)) return -1;
  OspRecord read{};
  if (!orvix::Ok(port_.I2CRead(kMcu, orvix::RegisterPort::kWordAddress, kRecordRegister, read))) {
    OX_ERROR("Get profile from EEPROM fail");
    return -1;
  }
  CheckChecksum(read, "[{}][{}] Profile checksum mismatch, [0x{:04X}] <-> [0x{:04X}]", OX_SITE);
  record = read;
  return 0;
}

int PAXSOSPProfile::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) {
  if (!HeaderSupportsProfile(OX_SITE)) return -1;
  uint8_t value = 0;
  if (!orvix::Ok(port_.ReadByte(kMcu, orvix::RegisterPort::kWordAddress, kRecordRegister, value))) {
    OX_ERROR("Check Profile Fail!");
    return -1;
  }
  flag = static_cast<OX_OSP_PROFILE_FLAG>(value);
  orvix::Sleep(kOspFlagSettle);
  return 0;
}
