// Arrivals and removals of V4L2 capture nodes: from udev when it runs, else from the device
// folder itself (inotify), as in containers and minimal systems without udev.
#pragma once

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/device_monitor.h"

// One watched descriptor and what its readiness means.
class DeviceEventSource {
 public:
  virtual ~DeviceEventSource() = default;
  virtual int Fd() const = 0;
  // Reads what is ready and appends the camera events among it.
  virtual void Drain(std::vector<DeviceEvent>& events) = 0;
};

// udev's monitor of the video4linux subsystem; null when udev does not run.
std::unique_ptr<DeviceEventSource> OpenUdevEventSource();
// Creation and removal of videoN nodes in `devRoot`; null when it cannot be watched.
std::unique_ptr<DeviceEventSource> OpenInotifyEventSource(std::filesystem::path devRoot,
                                                          std::filesystem::path sysfsRoot);

class DeviceMonitorLinux : public DeviceMonitor {
 public:
  DeviceMonitorLinux(std::unique_ptr<DeviceEventSource> source, DeviceEventSink sink);
  ~DeviceMonitorLinux() override;

 private:
  void Run();

  std::unique_ptr<DeviceEventSource> source_;
  DeviceEventSink sink_;
  int stopFd_ = -1;
  std::thread thread_;
};
