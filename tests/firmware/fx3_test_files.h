// FX3 boot images the firmware tests use: the real flash programmer and an emulator camera firmware.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

