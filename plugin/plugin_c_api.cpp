// The C exports of the plugin library.
#include <climits>
#include <memory>

#include "camera_handle_manager.h"
#include "image_buffer_pool.h"
#include "orvixsdk_plugin.h"
#include "orvixsdk/orvixsdk_plugin_c_api.h"

namespace {

// One frame into `buffer`; its length, or 0. Allocates nothing. A time-out beyond the SDK's 16 bits
// is refused rather than cut to a shorter wait.
int FetchFrame(const std::shared_ptr<OxCamera>& camera, uint8_t* buffer, int capacity, int timeoutMs) {
  const auto timeout = orvixsdk::Narrow<uint16_t>(timeoutMs);
  if (!camera || !buffer || capacity <= 0 || !timeout) return 0;
  int size = capacity;  // read by the SDK as the capacity, written back as the frame's length
  const auto status = OxGetImage(camera, buffer, &size, *timeout);
  return status == OX_CAPTURE_SUCCESS && size > 0 ? size : 0;
}

}  // namespace

void OrvixsdkPluginCApiRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar) {
  orvixsdk::OrvixSDKPlugin::RegisterWithRegistrar(
      flutter::PluginRegistrarManager::GetInstance()->GetRegistrar<flutter::PluginRegistrar>(registrar));
}

uint8_t* allocateImageBuffer(int size) {
  if (size <= 0) return nullptr;
  return orvixsdk::ImageBufferPool::Instance().Allocate(static_cast<size_t>(size));
}

void freeImageBuffer(void* buffer) { orvixsdk::ImageBufferPool::Instance().Free(buffer); }

uint8_t* getImageFromCamera(int handleId, int* outSize, int timeoutMs, int /*reserved*/, int width, int height) {
  if (!outSize) return nullptr;
  *outSize = 0;
  try {
    // Held until we return, so releasing the handle meanwhile does not destroy the camera.
    auto camera = orvixsdk::CameraHandleManager::getInstance().getCamera(handleId);
    if (!camera) return nullptr;
    // Computed wide: a product that overflows 32 bits or is not positive gets no block at all.
    const long long size = static_cast<long long>(width) * height * 3;
    if (width <= 0 || height <= 0 || size > INT_MAX) return nullptr;
    std::unique_ptr<uint8_t, decltype(&freeImageBuffer)> buffer(allocateImageBuffer(static_cast<int>(size)),
                                                                &freeImageBuffer);
    const int length = FetchFrame(camera, buffer.get(), static_cast<int>(size), timeoutMs);
    if (length == 0) return nullptr;
    *outSize = length;
    return buffer.release();
  } catch (...) {
    *outSize = 0;
    return nullptr;
  }
}

int getImageIntoBuffer(int handleId, uint8_t* buffer, int capacity, int timeoutMs) {
  try {
    return FetchFrame(orvixsdk::CameraHandleManager::getInstance().getCamera(handleId), buffer, capacity, timeoutMs);
  } catch (...) {
    return 0;
  }
}
