// Live previews: a texture of the engine fed with a streaming camera's frames in RGBA.
#include "orvixsdk_plugin.h"

namespace orvixsdk {

bool OrvixSDKPluginImpl::endPreview(const OxCamera* camera) {
  std::unique_ptr<PreviewTexture> ended;
  {
    std::lock_guard lock(previewsMutex);
    auto found = previews.find(camera);
    if (found == previews.end()) return false;
    ended = std::move(found->second);
    previews.erase(found);
  }
  return true;  // `ended` stops and unregisters here, outside the lock
}

void OrvixSDKPluginImpl::handleCreatePreviewTexture(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to create preview texture";
  Guarded(result, failure, kFailure, [&] {
    const auto& list =
        ListArgument(call.arguments(), 2, "Arguments must be a list of 2 elements: [handleId, formatIndex]");
    const int handle = IntAt(list, 0);
    const int index = IntAt(list, 1);
    auto camera = ResolveCamera(handle, *result);
    if (!camera) return;
    const auto format = FormatAt(camera, index, *result, failure);
    if (!format) return;
    endPreview(camera.get());  // one preview a camera: a new one replaces it
    auto preview = std::make_unique<PreviewTexture>(textures, camera, *format);
    const int64_t id = preview->id();
    {
      std::lock_guard lock(previewsMutex);
      previews[camera.get()] = std::move(preview);
    }
    result->Success(EncodableValue(id));
  });
}

void OrvixSDKPluginImpl::handleDisposePreviewTexture(const MethodCall& call, MethodResult result) {
  WithCamera(call, result, "Failed to dispose of preview texture", kFailure,
             [&](const auto& camera) { result->Success(EncodableValue(endPreview(camera.get()))); });
}

}  // namespace orvixsdk
