// CamCtrl: the on-camera profile record, as bytes and as a legacy profile document.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/legacy_logger.h"
#include "legacy/cam_ctrl.h"
#include "legacy/legacy_osp_json.h"
#include "profile/osp_record.h"

namespace {

// The first header version whose bootdata holds a profile record; HeaderHoldsProfile refuses
// anything lower.
constexpr int kFirstProfileHeaderVersion = 3;
constexpr uint8_t kRegisterWidth = orvix::RegisterPort::kWordAddress;
// The EEPROM takes a write within one page; the micro-controller takes the record at once.
constexpr uint32_t kWritePage = 128;

}  // namespace

// A negative CheckHeaderVer result comes back as -1 without a log line of its own. Versions 0 to 2
// are logged under `caller` and refused; for example, version 2 fails and version 3 passes.
int CamCtrl::HeaderHoldsProfile(const char* caller) {
  const int version = CheckHeaderVer();
  if (version < 0) return -1;
  if (version < kFirstProfileHeaderVersion) {
    orvix::logging::LegacyError("[%s][%d] ISP profile only support header v3 or higher.", caller, __LINE__);
    return -1;
  }
  return 0;
}

int CamCtrl::GetOSPProfile(OzOSPProfile* profile) {
  if (!profile) return -1;
  // The transaction lives until the function returns, so the header check, the location lookup and
  // the record read all run under it.
  const orvix::Transaction transaction = port_.BeginTransaction();
  if (HeaderHoldsProfile(__func__) != 0) return -1;
  orvix::HeaderLocation at{};
  OzOSPProfile read{};
  if (!ProfileRecordAt(at) || GenI2CRead(at.device, kRegisterWidth, at.reg, sizeof read.bytes, read.bytes) != 0) {
    OZ_ERROR("Get OSP fail");
    return -1;
  }
  const uint16_t computed = orvix::osp::ComputedChecksum(read.bytes);
  const uint16_t stored = orvix::osp::StoredChecksum(read.bytes);
  // A mismatch is only logged: the bytes are still handed back and the call returns 0.
  // SetOSPProfileConfig relies on this to read, repair and re-checksum a damaged record.
  if (computed != stored) OZ_ERROR("Profile checksum mismatch, [0x%04X] <-> [0x%04X]", computed, stored);
  *profile = read;
  return 0;
}

int CamCtrl::SetOSPProfile(OzOSPProfile profile) {
  // The checksum is checked before the port is touched, so a record whose stored checksum
  // disagrees is refused without any I2C traffic.
  const uint16_t computed = orvix::osp::ComputedChecksum(profile.bytes);
  const uint16_t stored = orvix::osp::StoredChecksum(profile.bytes);
  if (computed != stored) {
    OZ_ERROR("profile checksum mismatch, [0x%04X] <-> [0x%04X]", computed, stored);
    return -1;
  }
  const orvix::Transaction transaction = port_.BeginTransaction();
  if (HeaderHoldsProfile(__func__) != 0) return -1;
  orvix::HeaderLocation at{};
  if (!ProfileRecordAt(at)) {
    OZ_ERROR("Get bootdata header fail");
    return -1;
  }
  for (uint32_t done = 0; done < sizeof profile.bytes;) {
    const uint32_t reg = at.reg + done;
    // Each chunk ends at the next 128-byte page boundary. Example: with at.reg = 496, 496 % 128 =
    // 112, so the first chunk is at most 16 bytes and the next one starts at 512, the beginning of
    // a page.
    const uint32_t length = std::min<uint32_t>(sizeof profile.bytes - done, kWritePage - reg % kWritePage);
    // Chunks written before a failing one are not undone.
    if (GenI2CWrite(at.device, kRegisterWidth, reg, static_cast<uint16_t>(length), profile.bytes + done) != 0) {
      OZ_ERROR("Save ProfileSetting Fail!.");
      return -1;
    }
    done += length;
  }
  // The record counts as saved only when it reads back as written.
  OzOSPProfile back{};
  // The whole record is read back and compared byte for byte, and any difference fails the save.
  if (GenI2CRead(at.device, kRegisterWidth, at.reg, sizeof back.bytes, back.bytes) != 0 ||
      !std::equal(std::begin(back.bytes), std::end(back.bytes), std::begin(profile.bytes))) {
    OZ_ERROR("Save ProfileSetting Fail!.");
    return -1;
  }
  return 0;
}

int CamCtrl::GetOSPProfileConfig(std::string& config) {
  OzOSPProfile record{};
  if (GetOSPProfile(&record) != 0) {
    OZ_ERROR("Get OSP fail");
    return -1;
  }
  config = orvix::legacy::RenderOspDocument(record);
  return 0;
}

int CamCtrl::SetOSPProfileConfig(const std::string& config) {
  // This transaction spans the read, the merge and the write. GetOSPProfile and SetOSPProfile each
  // begin their own transaction inside it.
  const orvix::Transaction transaction = port_.BeginTransaction();
  // The bytes the document does not name keep what the camera holds.
  OzOSPProfile record{};
  if (GetOSPProfile(&record) != 0) {
    OZ_ERROR("Get OSP fail");
    return -1;
  }
  try {
    orvix::legacy::ParseOspDocument(config, record);
  } catch (const nlohmann::json::exception& e) {
    OZ_ERROR("Save ProfileSetting Fail!. %s", e.what());
    return -1;
  }
  // Parsing changes bytes without touching the stored checksum. Without this step SetOSPProfile
  // would refuse any record the document altered.
  orvix::osp::StoreChecksum(record.bytes);
  return SetOSPProfile(record);
}
