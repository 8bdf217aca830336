#include "firmware/firmware_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace orvix {

bool ReadFirmwareFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

}  // namespace orvix
