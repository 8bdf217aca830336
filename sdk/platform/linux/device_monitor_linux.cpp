#include "platform/linux/device_monitor_linux.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "common/logger.h"

DeviceMonitorLinux::DeviceMonitorLinux(std::unique_ptr<DeviceEventSource> source, DeviceEventSink sink)
    : source_(std::move(source)), sink_(std::move(sink)), stopFd_(eventfd(0, EFD_CLOEXEC)) {
  if (stopFd_ < 0) OX_ERROR("Cannot watch for devices: eventfd failed ({})", errno);
  thread_ = std::thread([this] { Run(); });
}

DeviceMonitorLinux::~DeviceMonitorLinux() {
  const uint64_t one = 1;
  if (stopFd_ >= 0 && write(stopFd_, &one, sizeof one) < 0) OX_ERROR("Cannot stop the device watch ({})", errno);
  thread_.join();
  if (stopFd_ >= 0) close(stopFd_);
}

void DeviceMonitorLinux::Run() {
  if (stopFd_ < 0) return;
  std::vector<DeviceEvent> events;
  for (;;) {
    pollfd fds[2] = {{source_->Fd(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      OX_ERROR("Device watch stopped: poll failed ({})", errno);
      return;
    }
    if (fds[1].revents) return;
    if (fds[0].revents & (POLLERR | POLLNVAL)) {
      OX_ERROR("Device watch stopped: its source failed");
      return;
    }
    events.clear();
    source_->Drain(events);
    for (const DeviceEvent& event : events) Deliver(sink_, event);
  }
}
