// The operating system's side of ReadRegularFile (one file opened for reading, closed with the
// object) and of creating a file that must not exist yet. One implementation per target system
// (platform_file_posix.cpp, platform_file_win.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/regular_file.h"

namespace orvix {

class PlatformFile {
 public:
  PlatformFile() = default;
  PlatformFile(const PlatformFile&) = delete;
  PlatformFile& operator=(const PlatformFile&) = delete;
  ~PlatformFile();

  // Opens without blocking, whatever the path names: kOk, kMissing or kReadFailed.
  FileReadResult Open(const std::string& path);
  // Of the open file itself, so it cannot be swapped after the check: kOk with its size,
  // kNotRegular or kReadFailed.
  FileReadResult Inspect(uint64_t& size) const;
  // Bytes read into `into`, 0 at the end, -1 on failure.
  long long Read(char* into, size_t count);

 private:
  // A descriptor or a HANDLE; -1 (INVALID_HANDLE_VALUE) while closed.
  intptr_t handle_ = -1;
};

enum class FileCreateResult { kCreated, kExists, kFailed };

// Creates an empty file at `path` only if nothing is there yet (atomically: an existing file, link or
// folder of that name is never opened) and closes it again.
FileCreateResult CreateNewFile(const std::string& path);

}  // namespace orvix
