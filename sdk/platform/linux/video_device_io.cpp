#include "platform/linux/video_device_io.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace {

int Result(int returned) { return returned < 0 ? -errno : returned; }

class SystemIo : public VideoDeviceIo {
 public:
  int Open(const std::string& path, int flags) override { return Result(::open(path.c_str(), flags | O_CLOEXEC)); }
  int Close(int fd) override { return Result(::close(fd)); }
  int Ioctl(int fd, unsigned long request, void* arg) override { return Result(::ioctl(fd, request, arg)); }
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override { return Result(::poll(fds, count, timeoutMs)); }
  void* Mmap(int fd, size_t length, off_t offset) override {
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    return address == MAP_FAILED ? nullptr : address;
  }
  int Munmap(void* address, size_t length) override { return Result(::munmap(address, length)); }
};

}  // namespace

std::shared_ptr<VideoDeviceIo> SystemVideoDeviceIo() {
  static const auto io = std::make_shared<SystemIo>();
  return io;
}
