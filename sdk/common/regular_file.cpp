#include "common/regular_file.h"

#include <algorithm>

#include "common/platform_file.h"

namespace orvix {

FileReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes) {
  bytes.clear();
  PlatformFile file;
  FileReadResult result = file.Open(path);
  if (result != FileReadResult::kOk) return result;
  uint64_t size = 0;
  result = file.Inspect(size);
  if (result != FileReadResult::kOk) return result;
  if (size > maxBytes) return FileReadResult::kTooLarge;
  // The size may change while reading: read to the end, but never past the limit.
  bytes.resize(static_cast<size_t>(size));
  size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (bytes.size() >= maxBytes + 1) break;
      bytes.resize(std::min(maxBytes + 1, bytes.size() + 4096));
    }
    const long long n = file.Read(bytes.data() + done, bytes.size() - done);
    if (n < 0) result = FileReadResult::kReadFailed;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  if (result == FileReadResult::kOk && done > maxBytes) result = FileReadResult::kTooLarge;
  if (result != FileReadResult::kOk) bytes.clear();
  return result;
}

}  // namespace orvix
