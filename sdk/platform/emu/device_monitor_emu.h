// Arrivals and removals of emulated cameras (unplug, replug, program mode, power cycle), seen by
// looking at the bus a few times a second, as a host controller's port status would show them.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "camemu/camera.h"
#include "platform/device_monitor.h"

class DeviceMonitorEmu : public DeviceMonitor {
 public:
  explicit DeviceMonitorEmu(DeviceEventSink sink);
  ~DeviceMonitorEmu() override;

 private:
  void Run();
  void Look();

  DeviceEventSink sink_;
  std::vector<std::shared_ptr<camemu::Camera>> present_;  // in enumeration order
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};
