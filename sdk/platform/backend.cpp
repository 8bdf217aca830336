#include <cstdlib>

#include "platform/backend_factory.h"
#include "platform/platform_camera_list.h"

Backend& CurrentBackend() {
  // Chosen once per process: a set ORVIXSDK_CAMEMU means emulated cameras, even when empty. Never
  // destroyed, like the manager that uses it.
  static Backend* const backend =
      (std::getenv("ORVIXSDK_CAMEMU") ? CreateEmulatorBackend() : CreateNativeBackend()).release();
  return *backend;
}
