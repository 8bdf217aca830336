// The exported hot-plug function: one device watch per process, started on demand.
#include <memory>
#include <mutex>

#include "camera/entry_patterns.h"
#include "common/logger.h"
#include "orvixsdk/orvixsdk.h"
#include "platform/platform_camera_list.h"

namespace {

std::mutex watchMutex;
std::unique_ptr<DeviceMonitor> watch;

}  // namespace

int OxSetDeviceEventCallback(OxDeviceEventCallback callback) {
  return orvix::entry::Guard(__func__, -1, [&] {
    std::lock_guard lock(watchMutex);
    watch.reset();  // waits for the old watch's thread, so no call of the old callback follows
    if (!callback) return 0;
    watch = CurrentBackend().CreateDeviceMonitor([callback = std::move(callback)](const DeviceEvent& event) {
      callback(event.event, event.name, event.path);
    });
    if (!watch) {
      OX_ERROR("Cannot watch for devices on this platform");
      return -1;
    }
    return 0;
  });
}
