// Greeting, logging, discovery, lifecycle, formats and streaming.
#include <iostream>

#include "camera_handle_manager.h"
#include "orvixsdk_plugin.h"
#include "platform_version.h"
#include "plugin_log.h"

namespace orvixsdk {

namespace {


// Covers the three known types. Any other value, such as a cast from an unlisted integer, falls
// through to "UNKNOWN".
const char* InterfaceTypeText(OX_CAMERA_INTERFACE_TYPE type) {
  switch (type) {
    case USB:
      return "USB";
    case MIPI_CSI2:
      return "MIPI_CSI2";
    case ETHERNET:
      return "ETHERNET";
  }
  return "UNKNOWN";
}

// `index` is the position in the SDK's list, which handleSetFormat takes back to pick the same
// format.
EncodableMap FormatMap(int index, const OxFormat& format) {
  return EncodableMap{
      {EncodableValue("index"), EncodableValue(index)},
      {EncodableValue("mediatypeIdx"), EncodableValue(static_cast<int32_t>(format.mediatypeIdx))},
      {EncodableValue("width"), EncodableValue(static_cast<int32_t>(format.width))},
      {EncodableValue("height"), EncodableValue(static_cast<int32_t>(format.height))},
      {EncodableValue("framerate"), EncodableValue(static_cast<int32_t>(format.framerate))},
      {EncodableValue("format"), EncodableValue(static_cast<int32_t>(format.format))},
  };
}

}  // namespace

// There is no guard here; the version text is answered directly.
void OrvixSDKPluginImpl::handleGetPlatformVersion(MethodResult result) {
  result->Success(EncodableValue(PlatformVersionText()));
}

void OrvixSDKPluginImpl::handleHelloOrvixSDK(MethodResult result) {
  Guarded(result, "Failed to call HelloOrvixSDK", kFailure, [&] {
    // HelloOrvixSDK runs first, so an exception from it answers the failure instead of the
    // greeting.
    HelloOrvixSDK();
    result->Success(EncodableValue(std::string("Hello OrvixSDK called, version: ") + ORVIXSDK_VERSION));
  });
}

void OrvixSDKPluginImpl::handleGetOrvixSDKVersion(MethodResult result) {
  Guarded(result, "Failed to get OrvixSDK version", kFailure,
          [&] { result->Success(EncodableValue(ORVIXSDK_VERSION)); });
}

void OrvixSDKPluginImpl::handleSetLogLevel(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to set log level", kInvalidArgument, [&] {
    const int level = extractArgument<int>(call.arguments(), "Log level must be an integer");
    // The SDK gets any integer unchecked. The plugin's own logger changes only for OX_LOG_TRACE to
    // OX_LOG_OFF, cast to the spdlog level of the same number.
    OxSetLogLevel(static_cast<OX_LOG_LEVEL>(level));
    if (level >= OX_LOG_TRACE && level <= OX_LOG_OFF) PluginLog()->set_level(static_cast<spdlog::level::level_enum>(level));
    // Answers true whether or not the plugin logger was changed.
    result->Success(EncodableValue(true));
  });
}

void OrvixSDKPluginImpl::handleSetLogFile(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to set log file", kInvalidArgument, [&] {
    const auto folder = extractArgument<std::string>(call.arguments(), "Folder path must be a string");
    // The SDK's status goes back as it is, with 0 and failures alike answered as success.
    AnswerPassThrough(*result, OxSetLogFile(folder));
  });
}

void OrvixSDKPluginImpl::handleDiscoverCameraDevices(MethodResult result) {
  // Uses its own try rather than Guarded, so exceptions get the distinct DISCOVERY_EXCEPTION code
  // and are also printed to stdout.
  try {
    std::vector<std::string> names;
    const int count = OxDiscoverCameraDevices(names);
    // Only a negative count fails; otherwise the names filled in by the SDK are answered as a list
    // of strings.
    if (count < 0) {
      result->Error("DISCOVERY_ERROR", "Failed to discover camera devices", EncodableValue(count));
      return;
    }
    EncodableList list;
    for (const auto& name : names) list.emplace_back(name);
    result->Success(EncodableValue(std::move(list)));
  } catch (const std::exception& e) {
    std::cout << "Exception: " << e.what() << std::endl;
    result->Error("DISCOVERY_EXCEPTION", "Exception in discovery handler", EncodableValue(std::string(e.what())));
  }
}

void OrvixSDKPluginImpl::handleInitializeCameraDevice(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to initialize camera device", kInvalidArgument, [&] {
    const int index = extractArgument<int>(call.arguments(), "Device index must be an integer");
    // The index goes to the SDK unchecked; a null camera is the only failure tested.
    auto camera = OxInitialCameraDevice(index);
    if (!camera) {
      result->Error("ORVIXSDK_ERROR", "Failed to create camera device");
      return;
    }
    // The handle manager takes the camera, and the answer is the integer handle it assigns.
    result->Success(EncodableValue(CameraHandleManager::getInstance().addCamera(std::move(camera))));
  });
}

void OrvixSDKPluginImpl::handleOpenCamera(const MethodCall& call, MethodResult result) {
  WithCamera(call, result, "Failed to open camera", kInvalidArgument,
             [&](const auto& camera) { AnswerPassThrough(*result, OxOpen(camera)); });
}

void OrvixSDKPluginImpl::handleCloseCamera(const MethodCall& call, MethodResult result) {
  WithCamera(call, result, "Failed to close camera", kInvalidArgument, [&](const auto& camera) {
    // Ends any preview of this camera before the device closes.
    endPreview(camera.get());
    AnswerPassThrough(*result, OxClose(camera));
  });
}

void OrvixSDKPluginImpl::handleIsOrvixCamera(const MethodCall& call, MethodResult result) {
  WithCamera(call, result, "Failed to check if camera is OrvixCamera", kInvalidArgument,
             [&](const auto& camera) { AnswerPassThrough(*result, OxIsOrvixCamera(camera)); });
}

void OrvixSDKPluginImpl::handleGetDeviceName(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get device name";
  WithCamera(call, result, failure, kInvalidArgument, [&](const auto& camera) {
    // AnswerString passes an empty string for the SDK to fill and answers it only when the status
    // is 0.
    AnswerString(*result, failure, [&](std::string& name) { return OxGetDeviceName(camera, name); });
  });
}

void OrvixSDKPluginImpl::handleGetDeviceInterfaceType(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get device interface type";
  WithCamera(call, result, failure, kInvalidArgument, [&](const auto& camera) {
    // The type is zero-initialised; on failure its text is computed but not sent, because
    // AnswerChecked answers the error.
    OX_CAMERA_INTERFACE_TYPE type{};
    const int status = OxGetDeviceInterfaceType(camera, type);
    AnswerChecked(*result, status, failure, EncodableValue(InterfaceTypeText(type)));
  });
}

void OrvixSDKPluginImpl::handleGetDevicePath(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get device path";
  // Unlike the neighbouring device getters, argument errors here answer as failures.
  WithCamera(call, result, failure, kFailure, [&](const auto& camera) {
    AnswerString(*result, failure, [&](std::string& path) { return OxGetDevicePath(camera, path); });
  });
}

void OrvixSDKPluginImpl::handleReleaseCameraHandle(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to release camera handle", kInvalidArgument, [&] {
    const int handle = extractArgument<int>(call.arguments(), kHandleMessage);
    // A preview is ended only if the handle still resolves. The answer is whatever removeCamera
    // returns, even for an unknown handle.
    if (auto camera = CameraHandleManager::getInstance().getCamera(handle)) endPreview(camera.get());
    result->Success(EncodableValue(CameraHandleManager::getInstance().removeCamera(handle)));
  });
}

void OrvixSDKPluginImpl::handleGetFormatList(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get format list";
  WithCamera(call, result, failure, kFailure, [&](const auto& camera) {
    std::vector<OxFormat> formats;
    const int status = OxGetFormatList(camera, formats);
    EncodableList list;
    // The status test in the loop condition leaves the list empty when the SDK call fails.
    for (size_t i = 0; status == 0 && i < formats.size(); ++i) list.emplace_back(FormatMap(static_cast<int>(i), formats[i]));
    AnswerChecked(*result, status, failure, EncodableValue(std::move(list)));
  });
}

void OrvixSDKPluginImpl::handleSetFormat(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to set format", kFailure, [&] {
    // The second element is read as an integer index into the camera's current format list.
    const auto& list = ListArgument(call.arguments(), 2, "Arguments must be a list of 2 elements: [handleId, formatMap]");
    const int handle = IntAt(list, 0);
    const int index = IntAt(list, 1);
    // Both lookups answer the result themselves on failure, so each failure only needs a return.
    auto camera = ResolveCamera(handle, *result);
    if (!camera) return;
    // The list is fetched fresh, so the index refers to its current order.
    if (const auto format = FormatAt(camera, index, *result, "Failed to get format list")) {
      AnswerPassThrough(*result, OxSetFormat(camera, *format));
    }
  });
}

void OrvixSDKPluginImpl::handleStartStreaming(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to start streaming";
  Guarded(result, failure, kFailure, [&] {
    const auto& list =
        ListArgument(call.arguments(), 4, "Arguments must be a list of 4 elements: [handleId, format, width, height]");
    const int handle = IntAt(list, 0);
    // Format, width and height are checked only: the capture format is the one set by "setFormat".
    IntAt(list, 1);
    IntAt(list, 2);
    IntAt(list, 3);
    // On success the answer is always 0, not the SDK's status.
    if (auto camera = ResolveCamera(handle, *result)) AnswerChecked(*result, OxStartStreaming(camera), failure, EncodableValue(0));
  });
}

void OrvixSDKPluginImpl::handleStopStreaming(const MethodCall& call, MethodResult result) {
  WithCamera(call, result, "Failed to stop streaming", kFailure, [&](const auto& camera) {
    // Ends the preview before streaming stops.
    endPreview(camera.get());
    AnswerPassThrough(*result, OxStopStreaming(camera));
  });
}

}  // namespace orvixsdk
