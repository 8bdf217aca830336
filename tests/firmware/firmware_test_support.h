// Image files and a virtual clock for the upgrader tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/sleep.h"
#include "virtual_clock.h"


// A scratch folder for image files, removed with the object.
class ImageFolder {
 public:
  ImageFolder() {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '_');
    folder_ = std::filesystem::temp_directory_path() / ("orvix_fw_" + std::to_string(::getpid()) + "_" + test);
    std::filesystem::create_directories(folder_);
  }
  ~ImageFolder() { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
  }
  std::string Path() const { return folder_.string(); }

 private:
  std::filesystem::path folder_;
};

// `size` bytes of a recognisable pattern, starting with header version `version`.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t version = 2) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  if (size > 0) bytes[0] = version;
  return bytes;
}
