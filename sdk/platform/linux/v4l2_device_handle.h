// One open video device node. The streamer and the control backend of a camera share it, so the
// node stays open for as long as either of them still uses it.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/video_device_io.h"
#include "platform/platform_status.h"

// The status a failed call with `error` (a positive errno) reports to the camera layer: a device
// held by another process reads as access denied, a device that left the bus as invalidated.
PlatformStatus V4L2Status(int error);

class V4L2DeviceHandle {
 public:
  // Opens `path` non-blocking; null with `status` set when it cannot be opened.
  static std::shared_ptr<V4L2DeviceHandle> Open(std::shared_ptr<VideoDeviceIo> io, const std::string& path,
                                                PlatformStatus& status);
  ~V4L2DeviceHandle();
  V4L2DeviceHandle(const V4L2DeviceHandle&) = delete;
  V4L2DeviceHandle& operator=(const V4L2DeviceHandle&) = delete;

  // 0 or -errno; an interrupted call is repeated.
  int Ioctl(unsigned long request, void* arg) const;
  // What poll answers for this node alone: 1 with `revents`, 0 on time-out, or -errno.
  int Poll(short events, int timeoutMs, short& revents) const;
  void* Mmap(size_t length, off_t offset) const { return io_->Mmap(fd_, length, offset); }
  int Munmap(void* address, size_t length) const { return io_->Munmap(address, length); }

 private:
  V4L2DeviceHandle(std::shared_ptr<VideoDeviceIo> io, int fd) : io_(std::move(io)), fd_(fd) {}

  std::shared_ptr<VideoDeviceIo> io_;
  int fd_;
};

// kStatusOk when the node captures video through streaming I/O; the UVC driver also creates a
// metadata node per camera, which is no camera of its own.
PlatformStatus CheckCaptureNode(const V4L2DeviceHandle& device);
