// Cameras arriving and leaving, as they happen, for a number of seconds. The callback runs on a
// thread of the SDK: it only records; the main thread prints.
//
//   hotplug [SECONDS]
#include <orvixsdk/orvixsdk.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

int main(int argc, char** argv) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(argc > 1 ? std::atoi(argv[1]) : 30);
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> events;
  const int result = OxSetDeviceEventCallback([&](OX_DEVICE_EVENT event, const std::string& name, const std::string& path) {
    std::lock_guard lock(mutex);
    events.push_back(std::string(event == OX_DEVICE_ARRIVAL ? "arrived: " : "left: ") + name + " (" + path + ")");
    changed.notify_one();
  });
  if (result != 0) return 1;
  std::printf("watching; plug a camera in or out\n");
  std::unique_lock lock(mutex);
  while (changed.wait_until(lock, until, [&] { return !events.empty(); })) {
    std::printf("%s\n", events.front().c_str());
    events.pop_front();
  }
  lock.unlock();
  OxSetDeviceEventCallback(nullptr);  // no more calls once this returns
  return 0;
}
