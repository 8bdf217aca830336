// Cameras under small integer handles that Dart can hold.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "orvixsdk/orvixsdk.h"

namespace orvixsdk {

// Handles are issued 1, 2, 3, ... once each. The lock covers the map only, never a camera call:
// callers get their own reference and work on it unlocked.
class CameraHandleManager {
 public:
  static CameraHandleManager& getInstance();

  int addCamera(std::shared_ptr<OxCamera> camera);
  // Empty when nothing is registered under `handle`.
  std::shared_ptr<OxCamera> getCamera(int handle);
  bool removeCamera(int handle);

 private:
  CameraHandleManager() = default;

  std::mutex mutex;
  std::map<int, std::shared_ptr<OxCamera>> cameras;
  std::atomic<int32_t> nextHandleId{1};
};

}  // namespace orvixsdk
