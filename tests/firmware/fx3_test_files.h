// FX3 boot images the firmware tests use: the real flash programmer and an emulator camera firmware.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline const char* const kFlashProgrammerImage = ORVIXSDK_TESTDATA_DIR "/fx3/cyfxflashprog.img";

#define SKIP_WITHOUT_FLASH_PROGRAMMER()                   \
  if (!std::filesystem::exists(kFlashProgrammerImage)) \
  GTEST_SKIP() << "no FX3 test image at " << kFlashProgrammerImage

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A file in the test's temporary folder, removed with the object.
class TempFile {
 public:
  TempFile(const std::string& name, const Bytes& bytes)
      : path_(std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name)) {
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ~TempFile() { std::filesystem::remove(path_); }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};
