// The system calls the V4L2 backend makes on video device nodes, behind one interface so that
// tests can play the kernel's part.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

// Each call returns what its system call returns, except that a failure comes back as -errno
// rather than -1 with errno set, so that nothing can clobber the error before it is read.
class VideoDeviceIo {
 public:
  virtual ~VideoDeviceIo() = default;
  virtual int Open(const std::string& path, int flags) = 0;
  virtual int Close(int fd) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
  virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
  // A shared read-write mapping of a driver buffer; null on failure.
  virtual void* Mmap(int fd, size_t length, off_t offset) = 0;
  virtual int Munmap(void* address, size_t length) = 0;
};

// The real system calls.
std::shared_ptr<VideoDeviceIo> SystemVideoDeviceIo();
