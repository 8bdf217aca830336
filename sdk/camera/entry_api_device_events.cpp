// The exported hot-plug function and the process's one watch behind it: the application's
// callback and the platform monitor whose thread calls it. The callback may be set, replaced or
// cleared from any thread, its own included, and the process may end while it runs.
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "camera/entry_patterns.h"
#include "common/logger.h"
#include "common/process_exit.h"
#include "orvixsdk/orvixsdk.h"
#include "platform/device_monitor.h"
#include "platform/platform_camera_list.h"

namespace {

constexpr int kRefused = -1;

class DeviceWatch {
 public:
  // Lives as long as the process: a callback under way at the end never finds it gone.
  static DeviceWatch& Instance();

  // Replaces the callback; an empty one stops watching. Off the callback's thread, no call of the
  // old callback is under way or follows once this returns. From inside the callback the change
  // applies from the next event: the monitor cannot stop from its own thread, so it keeps
  // watching for no one until the callback is set again or cleared from another thread.
  // 0, or -1 when the platform cannot watch for devices or the process is ending.
  int Set(OxDeviceEventCallback callback);

 private:
  using Callback = std::shared_ptr<const OxDeviceEventCallback>;

  DeviceWatch() = default;
  // On the monitor's thread.
  void Forward(const DeviceEvent& event);
  bool Delivering() const { return delivering_ == std::this_thread::get_id(); }
  // Caller holds mutex_: waits until `callback` runs nowhere.
  void AwaitIdle(std::unique_lock<std::mutex>& lock, const Callback& callback);
  // At exit, before the statics the monitor and the callback use are destroyed: no event is
  // delivered from then on, and the callback under way, if any, ends before the process does.
  static void StopAtExit();

  std::mutex setMutex_;  // serialises the callers of Set on other threads than the monitor's
  std::mutex mutex_;     // guards what follows; never held while a callback runs or a monitor stops
  std::condition_variable idle_;
  std::unique_ptr<DeviceMonitor> monitor_;
  Callback callback_;
  const OxDeviceEventCallback* running_ = nullptr;  // the callback under way
  std::thread::id delivering_;                      // the monitor's thread while it runs the callback
  bool ending_ = false;
  bool exitHooked_ = false;
};

DeviceWatch& DeviceWatch::Instance() {
  static DeviceWatch* const watch = new DeviceWatch;
  return *watch;
}

int DeviceWatch::Set(OxDeviceEventCallback callback) {
  Callback next = callback ? std::make_shared<const OxDeviceEventCallback>(std::move(callback)) : nullptr;
  if (std::unique_lock lock(mutex_); Delivering()) {
    // From inside the callback: its own thread cannot wait for it, nor stop the monitor.
    if (next && (ending_ || !monitor_)) {
      OX_ERROR("Device events are being stopped: the callback is not set");
      return kRefused;
    }
    callback_ = std::move(next);
    return 0;
  }

  std::lock_guard serial(setMutex_);
  std::unique_lock lock(mutex_);
  if (ending_) {
    if (!next) return 0;
    OX_ERROR("The process is ending: no device events");
    return kRefused;
  }
  if (!next) {
    const Callback old = std::exchange(callback_, nullptr);
    AwaitIdle(lock, old);
    std::unique_ptr<DeviceMonitor> stopped = std::move(monitor_);
    lock.unlock();
    stopped.reset();  // waits for the monitor's thread, which delivers to no one now
    return 0;
  }
  if (!monitor_) {
    lock.unlock();
    auto monitor = CurrentBackend().CreateDeviceMonitor([this](const DeviceEvent& event) { Forward(event); });
    if (!monitor) {
      OX_ERROR("Cannot watch for devices on this platform");
      return kRefused;
    }
    lock.lock();
    if (ending_) {
      lock.unlock();
      OX_ERROR("The process is ending: no device events");
      return kRefused;
    }
    monitor_ = std::move(monitor);
    if (!std::exchange(exitHooked_, true)) std::atexit(StopAtExit);
  }
  const Callback old = std::exchange(callback_, std::move(next));
  AwaitIdle(lock, old);
  return 0;
}

void DeviceWatch::AwaitIdle(std::unique_lock<std::mutex>& lock, const Callback& callback) {
  if (callback) idle_.wait(lock, [&] { return running_ != callback.get(); });
}

void DeviceWatch::Forward(const DeviceEvent& event) {
  Callback callback;
  {
    std::lock_guard lock(mutex_);
    if (ending_ || !callback_) return;
    callback = callback_;
    running_ = callback.get();
    delivering_ = std::this_thread::get_id();
  }
  // However the callback ends (the platform logs what it throws), it is over for the waiters only
  // once this thread has let go of it.
  struct Over {
    DeviceWatch& watch;
    Callback& callback;
    ~Over() {
      callback.reset();
      {
        std::lock_guard lock(watch.mutex_);
        watch.running_ = nullptr;
        watch.delivering_ = {};
      }
      watch.idle_.notify_all();
    }
  } over{*this, callback};
  (*callback)(event.event, event.name, event.path);
}

void DeviceWatch::StopAtExit() {
  if (orvix::ProcessThreadsEnded()) return;  // the system ended the monitor's thread already
  DeviceWatch& watch = Instance();
  std::unique_ptr<DeviceMonitor> stopped;
  {
    std::unique_lock lock(watch.mutex_);
    watch.ending_ = true;
    // The callback that ends the process runs on the monitor's thread: nothing else runs there.
    if (watch.Delivering()) return;
    watch.idle_.wait(lock, [&] { return watch.running_ == nullptr; });
    stopped = std::move(watch.monitor_);
  }
  stopped.reset();
}

}  // namespace

int OxSetDeviceEventCallback(OxDeviceEventCallback callback) {
  return orvix::entry::Guard(__func__, -1, [&] { return DeviceWatch::Instance().Set(std::move(callback)); });
}
