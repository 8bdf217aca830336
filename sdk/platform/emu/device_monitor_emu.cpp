/*
 * Polls the emulator every 20 ms on its own thread and compares the present cameras with the last
 * list by pointer identity. Removals are delivered before arrivals. The constructor takes a first
 * snapshot, so cameras already present produce no arrival events. The destructor sets stop_ under
 * the mutex, wakes the thread and joins it, unless the process's threads have already ended.
 */
#include "platform/emu/device_monitor_emu.h"

#include <algorithm>
#include <chrono>

#include "camemu/world.h"
#include "common/process_exit.h"
#include "platform/emu/emu_device_path.h"

namespace {

constexpr auto kLookInterval = std::chrono::milliseconds(20);

// Exceptions are swallowed and give an empty list, so a world that fails to load makes every known
// camera look removed on the next look.
std::vector<std::shared_ptr<camemu::Camera>> PresentCameras() {
  std::vector<std::shared_ptr<camemu::Camera>> present;
  std::shared_ptr<camemu::World> world;
  try {
    world = camemu::World::Current();
  } catch (const std::exception&) {
    return present;  // the enumeration reports why
  }
  if (!world) return present;
  for (auto& camera : world->Cameras()) {
    if (camera->Present()) present.push_back(std::move(camera));
  }
  return present;
}

bool Contains(const std::vector<std::shared_ptr<camemu::Camera>>& cameras, const std::shared_ptr<camemu::Camera>& c) {
  return std::find(cameras.begin(), cameras.end(), c) != cameras.end();
}

}  // namespace

// present_ is filled before the thread starts, so the first Look compares against this snapshot.
DeviceMonitorEmu::DeviceMonitorEmu(DeviceEventSink sink) : sink_(std::move(sink)), present_(PresentCameras()) {
  orvix::KeepModuleLoaded();  // the watch runs this module's code
  // Started in the body, after every member is constructed, because Run reads them.
  thread_ = std::thread([this] { Run(); });
}

DeviceMonitorEmu::~DeviceMonitorEmu() {
  if (orvix::ProcessThreadsEnded()) {
    // The thread no longer runs, so it is detached rather than joined.
    thread_.detach();  // already ended by the system, wherever it stood
    return;
  }
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void DeviceMonitorEmu::Run() {
  std::unique_lock lock(mutex_);
  // wait_for returns the predicate: false after a timeout triggers a Look, and true exits. A stop
  // set during a Look is seen at the next wait.
  while (!wake_.wait_for(lock, kLookInterval, [this] { return stop_; })) {
    // Released during Look, so the destructor can set stop_ without waiting for the sink calls.
    lock.unlock();
    Look();
    lock.lock();
  }
}

// Removals carry the path the camera had, arrivals the path it has now.
void DeviceMonitorEmu::Look() {
  const auto now = PresentCameras();
  for (size_t i = 0; i < present_.size(); ++i) {
    if (!Contains(now, present_[i])) {
      // Uses the old position i, which is the path the camera was enumerated under.
      Deliver(sink_, {OX_DEVICE_REMOVAL, present_[i]->Identity().friendlyName, EmuDevicePath(i)});
    }
  }
  for (size_t i = 0; i < now.size(); ++i) {
    if (!Contains(present_, now[i])) {
      Deliver(sink_, {OX_DEVICE_ARRIVAL, now[i]->Identity().friendlyName, EmuDevicePath(i)});
    }
  }
  // Replaced only after both passes, so each pass compares against the previous snapshot.
  present_ = now;
}
