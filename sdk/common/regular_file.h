// Reading a file that came from outside: only a regular file, and only up to a size fit for its
// kind, so that a FIFO, a device such as /dev/zero or a runaway file can neither hang the caller
// nor fill its memory.
#pragma once

#include <cstddef>
#include <string>

namespace orvix {

// Size limits by kind of file.
inline constexpr size_t kMaxConfigFileBytes = 1 << 20;         // OxConfig.conf, ozcfg.ini, OxExposure.yaml
inline constexpr size_t kMaxProfileFileBytes = 16 << 20;       // profile documents
inline constexpr size_t kMaxDataFileBytes = 64 << 20;          // headers, sensor configurations, images

enum class FileReadResult { kOk, kMissing, kNotRegular, kTooLarge, kReadFailed };

// The whole file into `bytes`; anything but kOk leaves `bytes` empty. Opening never blocks.
FileReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes);

}  // namespace orvix
