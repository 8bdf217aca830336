// The legacy C functions that need no camera: header files, the SDK version, the log level and
// the bridge firmware download.
#include <spdlog/logger.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/legacy_logger.h"
#include "common/utf8_path.h"
#include "legacy/legacy_guard.h"
#include "orvixsdk/orvixsdk_legacy.h"
#include "firmware/fx3_result.h"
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

// The download's console lines: "Info : " lines to standard output, "Error: " lines to standard
// error, each logged as well.
void Info(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  orvix::logging::LegacyDebug("[%s][%d] %s", "OcStartFWDownload", __LINE__, line.c_str());
}

void Error(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  orvix::logging::LegacyError("[%s][%d] %s", "OcStartFWDownload", __LINE__, line.c_str());
}

bool Readable(const std::string& path) {
  std::error_code error;
  const std::filesystem::path file = orvix::PathOf(path);
  return std::filesystem::is_regular_file(file, error) && std::ifstream(file, std::ios::binary).good();
}

}  // namespace

extern "C" {

int OcGetBootdataHeaderFromFile(void* header144, const char* path) try {
  if (!header144 || !path) return -1;
  std::unique_ptr<OxHeaderV2> header;
  orvix::bootdata::ReadHeaderV2FromFile(path, header);  // any version: the caller checks
  return CopyOut(header, header144, path, __func__);
} catch (...) {
  return OZ_FAILED(-1);
}

int OcGetBootdataHeaderV3FromFile(void* header125, const char* path) try {
  if (!header125 || !path) return -1;
  std::unique_ptr<OxHeaderV3> header;
  orvix::bootdata::ReadHeaderV3FromFile(path, header);
  return CopyOut(header, header125, path, __func__);
} catch (...) {
  return OZ_FAILED(-1);
}

int OcGetPAXSBootdataHeaderV3FromFile(void* header125, const char* path) try {
  if (!header125 || !path) return -1;
  std::unique_ptr<OxHeaderV3> header;
  std::optional<std::array<uint8_t, 4>> version;
  orvix::bootdata::ReadPaxsHeaderV3FromFile(path, header, &version);
  if (version) OZ_DEBUG("Bin file verison: %d.%d.%d.%d", (*version)[0], (*version)[1], (*version)[2], (*version)[3]);
  return CopyOut(header, header125, path, __func__);
} catch (...) {
  return OZ_FAILED(-1);
}

int OcGetOrvixSDKVersion(char* version9) {
  if (!version9) return -1;
  try {
    const std::string text = std::to_string(kSdkVersion[0]) + "." + std::to_string(kSdkVersion[1]) + "." +
                             std::to_string(kSdkVersion[2]) + "." + std::to_string(kSdkVersion[3]);
    std::snprintf(version9, kSdkVersionBytes, "%s", text.c_str());
  } catch (const std::exception& e) {
    OZ_ERROR("GetOrvixSDKVersion... FAIL\n%s", e.what());
  }
  return 0;
}

void OcSetLogLevel(int level) {
  const int applied = level >= 0 && level <= 5 ? level : kLogLevelOff;
  orvix::legacy::Guard(__func__, false, [&] {
    orvix::logging::Legacy()->set_level(static_cast<spdlog::level::level_enum>(applied));
    return true;
  });
}

int OcStartFWDownload(int target, const char* path) try {
  // The same download as the current API, without progress reports.
  const std::string file = path ? path : "";
  const auto upgrade = CurrentBackend().CreateFX3FirmwareUpgrade();
  const int result = upgrade->StartFX3FWUpgrade(static_cast<OX_FX3_FW_TARGET>(target), file, {});
  const std::string name(orvix::fx3::TargetName(target));
  const bool flash = target == OX_FX3_TARGET_I2C || target == OX_FX3_TARGET_SPI;
  if (result == 0) {
    Info("Info : Programming to " + name + " completed\n");
  } else if (result > 0) {
    Error("\nError: Firmware download failed unexpectedly with error code: " +
          std::string(orvix::fx3::ResultName(result)) + "\n");
    if (target == OX_FX3_TARGET_SPI) Info("Info : Please verify the connection to external SPI device\n");
  } else if (Readable(file)) {
    // A readable image and -1: the search found no device to take it.
    if (flash) {
      Error("Error: For downloading firmware image to " + name + " ,first download Flash Programmer image into RAM\n");
      Info("Info : Flash Programmer device is required for downloading image to " + name + " \n");
    } else {
      Error("Error: FX3 USB BootLoader Device not found \n");
    }
  }
  return result;
} catch (...) {
  return OZ_FAILED(-1);
}

}  // extern "C"
