#include "firmware/firmware_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/utf8_path.h"

namespace orvix {

FirmwareFileRead ReadFirmwareFile(const std::string& path, uintmax_t maxBytes, std::vector<uint8_t>& bytes,
                                  uintmax_t& size) {
  const std::filesystem::path filePath = PathOf(path);
  std::error_code error;
  if (!std::filesystem::is_regular_file(filePath, error)) return FirmwareFileRead::kCannotOpen;
  size = std::filesystem::file_size(filePath, error);
  if (error) return FirmwareFileRead::kCannotOpen;
  if (size > maxBytes) return FirmwareFileRead::kTooLarge;
  std::ifstream file(filePath, std::ios::binary);
  if (!file) return FirmwareFileRead::kCannotOpen;
  // One byte more than its size shows a file that changed while it was read.
  bytes.resize(static_cast<size_t>(size) + 1);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (file.bad() || static_cast<uintmax_t>(file.gcount()) != size) return FirmwareFileRead::kCannotOpen;
  bytes.resize(static_cast<size_t>(size));
  return FirmwareFileRead::kRead;
}

bool ReadSensorImage(const CallSite& site, const std::string& path, uintmax_t maxBytes, std::string_view capacity,
                     std::vector<uint8_t>& bytes) {
  uintmax_t size = 0;
  switch (ReadFirmwareFile(path, maxBytes, bytes, size)) {
    case FirmwareFileRead::kRead:
      return true;
    case FirmwareFileRead::kCannotOpen:
      LogAt(spdlog::level::err, site, "[{}][{}] Failed to open firmware file");
      return false;
    case FirmwareFileRead::kTooLarge:
      LogAt(spdlog::level::err, site, "[{}][{}] Firmware file of {} bytes is larger than {}", size, capacity);
      return false;
  }
  return false;
}

}  // namespace orvix
