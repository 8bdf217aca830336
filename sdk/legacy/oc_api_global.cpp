// The legacy C functions that need no camera: header files, the SDK version, the log level and
// the bridge firmware download.
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "common/legacy_logger.h"
#include "orvixsdk/orvixsdk_legacy.h"
#include "firmware/ox_fx3_firmware_upgrade.h"
#include "platform/platform_camera_list.h"
#include "protocol/bootdata_header.h"

namespace {

constexpr int kSdkVersion[] = {25, 3, 0, 1};
constexpr size_t kSdkVersionBytes = 9;  // "25.3.0.1" and its terminator
constexpr int kLogLevelOff = 6;

// Copies the record read from a file into the caller's; the bytes a short file did not hold
// stay zero.
template <class Record>
int CopyOut(const std::unique_ptr<Record>& record, void* out, const char* path, const char* caller) {
  if (!record) {
    orvix::logging::LegacyError("[%s][%d] Open Bootdata File Fail! binfile path=%s", caller, __LINE__, path);
    return -1;
  }
  std::memcpy(out, record.get(), sizeof(Record));
  return 0;
}

}  // namespace

extern "C" {

int OcGetBootdataHeaderFromFile(void* header144, const char* path) {
  if (!header144 || !path) return -1;
  std::unique_ptr<OxHeaderV2> header;
  orvix::bootdata::ReadHeaderV2FromFile(path, header);  // any version: the caller checks
  return CopyOut(header, header144, path, __func__);
}

int OcGetBootdataHeaderV3FromFile(void* header125, const char* path) {
  if (!header125 || !path) return -1;
  std::unique_ptr<OxHeaderV3> header;
  orvix::bootdata::ReadHeaderV3FromFile(path, header);
  return CopyOut(header, header125, path, __func__);
}

int OcGetPAXSBootdataHeaderV3FromFile(void* header125, const char* path) {
  if (!header125 || !path) return -1;
  std::unique_ptr<OxHeaderV3> header;
  std::optional<std::array<uint8_t, 4>> version;
  orvix::bootdata::ReadPaxsHeaderV3FromFile(path, header, &version);
  if (version) OZ_DEBUG("Bin file verison: %d.%d.%d.%d", (*version)[0], (*version)[1], (*version)[2], (*version)[3]);
  return CopyOut(header, header125, path, __func__);
}

int OcGetOrvixSDKVersion(char* version9) {
  if (!version9) return -1;
  try {
    const std::string text = std::to_string(kSdkVersion[0]) + "." + std::to_string(kSdkVersion[1]) + "." +
                             std::to_string(kSdkVersion[2]) + "." + std::to_string(kSdkVersion[3]);
    std::snprintf(version9, kSdkVersionBytes, "%s", text.c_str());
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
    OZ_ERROR("GetOrvixSDKVersion... FAIL\n%s", e.what());
  }
  return 0;
}

void OcSetLogLevel(int level) {
  const int applied = level >= 0 && level <= 5 ? level : kLogLevelOff;
  orvix::logging::Legacy()->set_level(static_cast<spdlog::level::level_enum>(applied));
}

int OcStartFWDownload(int target, const char* path) {
  // The same download as the current API, without progress reports.
  const auto upgrade = CurrentBackend().CreateFX3FirmwareUpgrade();
  return upgrade->StartFX3FWUpgrade(static_cast<OX_FX3_FW_TARGET>(target), path ? path : "", {});
}

}  // extern "C"
