// Image files and a virtual clock for the upgrader tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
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

namespace firmware_images {

inline void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace firmware_images

// A bootdata image with a version-3 header for sensor firmware 25.01.02.03, whose fuse ID and
// checksums are already those the upgrade stamps: the memory must end up equal to it.
inline std::vector<uint8_t> BootdataImage(size_t size, const std::array<uint8_t, 16>& fuse,
                                          const char* product = "") {
  using firmware_images::PutLe16;
  std::vector<uint8_t> image = Pattern(size, 3);
  std::fill(image.begin() + 1, image.begin() + 125, 0);
  PutLe16(image, 1, 0x80);
  std::copy(fuse.begin(), fuse.end(), image.begin() + 5);
  std::copy(product, product + std::strlen(product), image.begin() + 21);
  image[103] = 25;
  image[104] = 1;
  PutLe16(image, 105, 2);
  PutLe16(image, 107, 3);
  PutLe16(image, 101, std::accumulate(image.begin(), image.begin() + 101, 0u) % 65535);
  PutLe16(image, 123, std::accumulate(image.begin(), image.begin() + 122, 0u) % 65535);
  return image;
}

// A PAXS image: BinInfo (version 25.01.02.03, control at 0, bootdata at 0x10000) and both sections.
inline std::vector<uint8_t> PaxsImage(const std::vector<uint8_t>& control, const std::vector<uint8_t>& bootdata) {
  using firmware_images::PutLe32;
  std::vector<uint8_t> file = {25, 1, 2, 3};
  PutLe32(file, 0);
  PutLe32(file, static_cast<uint32_t>(control.size()));
  PutLe32(file, 0x10000);
  PutLe32(file, static_cast<uint32_t>(bootdata.size()));
  file.insert(file.end(), control.begin(), control.end());
  file.insert(file.end(), bootdata.begin(), bootdata.end());
  return file;
}

// A PAXS control section of `size` bytes carrying application version 25.01.02.03.
inline std::vector<uint8_t> PaxsControl(size_t size) {
  std::vector<uint8_t> control = Pattern(size, 0x20);
  const std::vector<uint8_t> version = {25, 1, 2, 3};
  std::copy(version.begin(), version.end(), control.begin() + 0xC0);
  return control;
}
