#include "profile/osp_profile.h"

#include <algorithm>
#include <vector>

#include "protocol/bootdata_header.h"
#include "common/logger.h"
#include "common/narrow.h"
#include "common/sleep.h"
#include "profile/osp_profile_json.h"
#include "profile/osp_record.h"

namespace {

constexpr uint8_t kFirstProfileHeaderVersion = 3;

}  // namespace

OSPProfile::OSPProfile(orvix::RegisterPort& port, OX_CAMERA_INTERFACE_TYPE interfaceType, FormatLister listFormats)
    : port_(port), interfaceType_(interfaceType), listFormats_(std::move(listFormats)) {}

void OSPProfile::CheckChecksum(const OspRecord& record, std::string_view warning, const CallSite& site) {
  const uint16_t computed = orvix::osp::ComputedChecksum(record);
  const uint16_t stored = orvix::osp::StoredChecksum(record);
  if (computed != stored) LogAt(spdlog::level::warn, site, warning, computed, stored);
}

bool OSPProfile::HeaderSupportsProfile(const CallSite& site) {
  uint8_t version = 0;
  if (!orvix::Ok(orvix::bootdata::ReadHeaderVersion(port_, version)) || version < kFirstProfileHeaderVersion) {
    LogAt(spdlog::level::err, site, "[{}][{}] OSP profile only support header v3 or higher.");
    return false;
  }
  return true;
}

int OSPProfile::GetOSPProfileConfig(std::string& config) {
  // A camera on a MIPI interface may deliver the 4:2:2 format as YUY2; asked once.
  if (interfaceType_ == MIPI_CSI2 && !yuy2Examined_) {
    std::vector<OxFormat> formats;
    if (listFormats_(formats) == 0) {
      yuy2Available_ = std::any_of(formats.begin(), formats.end(),
                                   [](const OxFormat& format) { return format.format == OX_FORMAT_YUY2; });
    }
    yuy2Examined_ = true;
  }
  OspRecord record{};
  if (GetOSPProfilePrivate(record) != 0) return -1;
  config = RenderOspProfile(record, yuy2Available_);
  return 0;
}

int OSPProfile::SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag) {
  const auto byte = orvix::Narrow<uint8_t>(static_cast<int32_t>(flag));
  if (!byte) {
    OX_ERROR("OSP profile flag {} does not fit in one byte", static_cast<int32_t>(flag));
    return -1;
  }
  if (!HeaderSupportsProfile(OX_SITE)) return -1;
  if (interfaceType_ != USB) {
    OX_ERROR("MIPI interface is not supported on this platform.");
    return -1;
  }
  if (!orvix::Ok(port_.SendCommand(orvix::selector::kOspFlag, *byte))) {
    OX_ERROR("Set OSP profile flag failed.");
    return -1;
  }
  orvix::Sleep(kOspFlagSettle);
  return 0;
}
