// Arrivals and removals of cameras on Windows: the configuration manager's notifications for the
// camera device-interface class, whose interfaces Media Foundation lists as video capture sources.
#pragma once

#include <windows.h>
#include <cfgmgr32.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/device_monitor.h"

class DeviceMonitorWin : public DeviceMonitor {
 public:
  // Watching from now on; null when the system has no device notifications (before Windows 8,
  // and Wine) or refuses them.
  static std::unique_ptr<DeviceMonitorWin> Start(DeviceEventSink sink);
  // Not registered yet: only what Notify is given reaches the sink.
  explicit DeviceMonitorWin(DeviceEventSink sink);
  // Ends the registration, delivers the events already taken and waits for the delivering thread.
  ~DeviceMonitorWin() override;

  // One notification as the configuration manager hands it to the callback, on one of the
  // system's threads: a camera event is queued for the monitor's own thread, which calls the sink.
  // `size` bytes of `data` are valid.
  void Notify(CM_NOTIFY_ACTION action, const CM_NOTIFY_EVENT_DATA* data, DWORD size);

 private:
  void Run();

  DeviceEventSink sink_;
  HCMNOTIFICATION registration_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<DeviceEvent> queue_;
  bool stop_ = false;
  std::thread thread_;
};
