#include <cstdlib>

#include "platform/backend_factory.h"
#include "platform/platform_camera_list.h"

Backend& CurrentBackend() {
  // Chosen once per process: a set ORVIXSDK_CAMEMU means emulated cameras, even when empty.
  static const std::unique_ptr<Backend> backend =
      std::getenv("ORVIXSDK_CAMEMU") ? CreateEmulatorBackend() : CreateNativeBackend();
  return *backend;
}
