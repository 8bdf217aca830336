#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orvix {

FileReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes) {
  bytes.clear();
  // Non-blocking, so that opening a FIFO without a writer returns at once; the type is checked on
  // the descriptor itself, so the file cannot be swapped between the check and the read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? FileReadResult::kMissing : FileReadResult::kReadFailed;
  FileReadResult result = FileReadResult::kOk;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result = FileReadResult::kReadFailed;
  } else if (!S_ISREG(info.st_mode)) {
    result = FileReadResult::kNotRegular;
  } else if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
    result = FileReadResult::kTooLarge;
  } else {
    // The size may change while reading: read to the end, but never past the limit.
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (result == FileReadResult::kOk) {
      if (done == bytes.size()) {
        if (bytes.size() >= maxBytes + 1) break;
        bytes.resize(std::min(maxBytes + 1, bytes.size() + 4096));
      }
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) result = FileReadResult::kReadFailed;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    if (result == FileReadResult::kOk && done > maxBytes) result = FileReadResult::kTooLarge;
  }
  ::close(fd);
  if (result != FileReadResult::kOk) bytes.clear();
  return result;
}

}  // namespace orvix
