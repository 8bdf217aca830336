// FX3 boot images the firmware tests use: the real flash programmer and an emulator camera firmware.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "camemu/world.h"
#include "log_capture.h"
#include "orvixsdk/orvixsdk.h"
#include "temp_file.h"

using Bytes = std::vector<uint8_t>;

inline const char* const kFlashProgrammerImage = ORVIXSDK_TESTDATA_DIR "/fx3/cyfxflashprog.img";

#define SKIP_WITHOUT_FLASH_PROGRAMMER()                   \
  if (!std::filesystem::exists(kFlashProgrammerImage)) \
  GTEST_SKIP() << "no FX3 test image at " << kFlashProgrammerImage

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// OxUpgradeFX3FW, with what it logged (the device search's lines among it) in `log`.
inline int UpgradeFx3(int target, const std::string& path, const std::function<void(int)>& progress, std::string& log) {
  const LogCapture capture;
  const int result = OxUpgradeFX3FW(static_cast<OX_FX3_FW_TARGET>(target), path, progress);
  log = capture.Text();
  return result;
}

// The product IDs of the boot devices on the emulated bus.
inline std::vector<uint16_t> BootDeviceIds() {
  std::vector<uint16_t> ids;
  for (const auto& d : camemu::World::Current()->BootDevices()) ids.push_back(d->ProductId());
  return ids;
}
