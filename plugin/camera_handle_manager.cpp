/*
 * Keeps one process-wide map from integer handles to shared cameras. Adding, looking up and
 * removing each hold the mutex only for the map access, and getCamera yields empty for an unknown
 * or removed handle.
 */
#include "camera_handle_manager.h"

namespace orvixsdk {

CameraHandleManager& CameraHandleManager::getInstance() {
  static CameraHandleManager instance;
  return instance;
}

int CameraHandleManager::addCamera(std::shared_ptr<OxCamera> camera) {
  std::lock_guard lock(mutex);
  const int handle = nextHandleId.fetch_add(1);
  cameras[handle] = std::move(camera);
  return handle;
}

std::shared_ptr<OxCamera> CameraHandleManager::getCamera(int handle) {
  std::lock_guard lock(mutex);
  auto found = cameras.find(handle);
  return found == cameras.end() ? nullptr : found->second;
}

bool CameraHandleManager::removeCamera(int handle) {
  std::lock_guard lock(mutex);
  return cameras.erase(handle) == 1;
}

}  // namespace orvixsdk
