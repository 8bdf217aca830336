#include "profile/paxi_osp_profile.h"

#include <memory>

#include "camera/ox_orvix_camera.h"
#include "common/logger.h"

namespace {

// The 128 KiB EEPROM answers in two 64 KiB blocks.
constexpr uint8_t kEepromLowerBlock = 0x54;
constexpr uint8_t kEepromUpperBlock = 0x55;
constexpr uint32_t kLastLowerAddress = 0xFFFE;
constexpr uint8_t kRegisterWidth = 2;

}  // namespace

bool PAXIOSPProfile::RecordLocation(Location& location) {
  auto header = std::make_unique<OxHeaderV3>();
  if (camera_.GetBootdataHeaderV3(header) != 0) return false;
  const uint64_t address = uint64_t{header->contentOffset} + header->contentLen;
  location = {address > kLastLowerAddress ? kEepromUpperBlock : kEepromLowerBlock, static_cast<uint16_t>(address)};
  return true;
}

int PAXIOSPProfile::GetOSPProfilePrivate(OspRecord& record) {
  if (!HeaderSupportsProfile(OX_SITE)) return -1;
  Location at{};
  if (!RecordLocation(at)) return -1;
  OspRecord read{};
  if (camera_.GenericI2CRead(at.device, kRegisterWidth, at.reg, kOspRecordSize, read.data()) != 0) {
    OX_ERROR("Get profile check Failed");
    return -1;
  }
  CheckChecksum(read, "[{}] [{}] profile checksum mismatch, [0x{:04X} <-> 0x{:04X}", OX_SITE);
  record = read;
  return 0;
}

int PAXIOSPProfile::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) {
  if (!HeaderSupportsProfile(OX_SITE)) return -1;
  Location at{};
  if (!RecordLocation(at)) {
    OX_ERROR("Get bootdata header fail");
    return -1;
  }
  uint8_t value = 0;
  if (camera_.GenericI2CRead(at.device, kRegisterWidth, at.reg, 1, &value) != 0) {
    OX_ERROR("Check Profile Fail!");
    return -1;
  }
  flag = static_cast<OX_OSP_PROFILE_FLAG>(value);
  return 0;
}
