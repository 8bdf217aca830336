#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/platform_file.h"

namespace orvix {

PlatformFile::~PlatformFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

FileReadResult PlatformFile::Open(const std::string& path) {
  // Non-blocking, so that opening a FIFO without a writer returns at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? FileReadResult::kMissing : FileReadResult::kReadFailed;
  handle_ = fd;
  return FileReadResult::kOk;
}

FileReadResult PlatformFile::Inspect(uint64_t& size) const {
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) return FileReadResult::kReadFailed;
  if (!S_ISREG(info.st_mode)) return FileReadResult::kNotRegular;
  size = static_cast<uint64_t>(info.st_size);
  return FileReadResult::kOk;
}

long long PlatformFile::Read(char* into, size_t count) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), into, count);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<long long>(n);
  }
}

FileCreateResult CreateNewFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return errno == EEXIST ? FileCreateResult::kExists : FileCreateResult::kFailed;
  ::close(fd);
  return FileCreateResult::kCreated;
}

}  // namespace orvix
