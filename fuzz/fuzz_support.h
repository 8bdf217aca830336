// Helpers shared by the fuzz targets.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

// A folder of this process's own under the temporary directory, made on first use and removed
// when the process ends: the parsers take paths, so every input goes through a file.
inline const std::filesystem::path& ScratchFolder() {
  struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("orvixsdk-fuzz-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

// Writes `bytes` to `name` in the scratch folder and returns its path.
inline std::string WriteScratch(const std::string& name, std::span<const uint8_t> bytes) {
  const auto path = ScratchFolder() / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// Cuts an input into pieces: each call takes a length byte and that many bytes (fewer at the
// end); Rest takes what is left. Lets one input carry several small files.
class Pieces {
 public:
  Pieces(const uint8_t* data, size_t size) : rest_(data, size) {}

  std::span<const uint8_t> Next() {
    if (rest_.empty()) return {};
    const size_t length = std::min<size_t>(rest_[0], rest_.size() - 1);
    const auto piece = rest_.subspan(1, length);
    rest_ = rest_.subspan(1 + length);
    return piece;
  }
  std::span<const uint8_t> Rest() const { return rest_; }

 private:
  std::span<const uint8_t> rest_;
};

inline std::string_view Text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace fuzz
