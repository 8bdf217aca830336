#include "firmware/firmware_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/utf8_path.h"

namespace orvix {

bool ReadFirmwareFile(const std::string& path, std::vector<uint8_t>& bytes) {
  const std::filesystem::path filePath = PathOf(path);
  std::error_code error;
  if (!std::filesystem::is_regular_file(filePath, error)) return false;
  std::ifstream file(filePath, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

}  // namespace orvix
