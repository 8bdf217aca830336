#include "platform/linux/v4l2_device_handle.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <cerrno>

PlatformStatus V4L2Status(int error) {
  switch (error) {
    case EBUSY: return kStatusAccessDenied;
    case ENODEV:
    case ENXIO:
    case ESHUTDOWN: return kStatusDeviceInvalidated;
    default: return StatusFromErrno(error);
  }
}

std::shared_ptr<V4L2DeviceHandle> V4L2DeviceHandle::Open(std::shared_ptr<VideoDeviceIo> io, const std::string& path,
                                                         PlatformStatus& status) {
  int fd;
  do {
    fd = io->Open(path, O_RDWR | O_NONBLOCK);
  } while (fd == -EINTR);
  if (fd < 0) {
    // A node that disappeared since the device list was made: the camera was unplugged.
    status = fd == -ENOENT ? kStatusDeviceInvalidated : V4L2Status(-fd);
    return nullptr;
  }
  status = kStatusOk;
  return std::shared_ptr<V4L2DeviceHandle>(new V4L2DeviceHandle(std::move(io), fd));
}

V4L2DeviceHandle::~V4L2DeviceHandle() { io_->Close(fd_); }

int V4L2DeviceHandle::Ioctl(unsigned long request, void* arg) const {
  int result;
  do {
    result = io_->Ioctl(fd_, request, arg);
  } while (result == -EINTR);
  return result < 0 ? result : 0;
}

int V4L2DeviceHandle::Poll(short events, int timeoutMs, short& revents) const {
  pollfd entry{fd_, events, 0};
  const int result = io_->Poll(&entry, 1, timeoutMs);
  revents = result > 0 ? entry.revents : 0;
  return result;
}

PlatformStatus CheckCaptureNode(const V4L2DeviceHandle& device) {
  v4l2_capability caps{};
  if (const int result = device.Ioctl(VIDIOC_QUERYCAP, &caps); result < 0) return V4L2Status(-result);
  const uint32_t node = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
  const uint32_t needed = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  return (node & needed) == needed ? kStatusOk : kStatusFail;
}
