/*
 * Routes each call on the "orvixsdk" method channel to its handler. HandleMethodCall finds the
 * route by exact name in kRoutes. Dispatch then either runs the handler at once on the platform
 * thread or copies the call and posts it to a serial worker. Device-wide calls share deviceWorker,
 * while camera calls go to a worker made on first use for each handle, so one camera's calls keep
 * their order without holding up other cameras. Results handed to workers are wrapped so that
 * their answers reach the engine on the platform thread. Registration builds the channel, wires it
 * to the plugin and gives the plugin to the registrar.
 */
#include "orvixsdk_plugin.h"

#include <iterator>
#include <optional>

#include "flutter/standard_method_codec.h"
#include "platform_result.h"

namespace orvixsdk {

using Impl = OrvixSDKPluginImpl;

// Compared in this order, exactly and case-sensitively. Where each runs: on the platform thread
// (answers at hand), on the worker of device-wide calls (discovery and camera creation must not
// overlap), or on the worker of the call's camera, so one camera's calls keep their order.
const Impl::Route Impl::kRoutes[] = {
    {"getPlatformVersion", kPlatform, &Impl::withoutArguments<&Impl::handleGetPlatformVersion>},
    {"helloOrvixSDK", kDevices, &Impl::withoutArguments<&Impl::handleHelloOrvixSDK>},
    {"getOrvixSDKVersion", kPlatform, &Impl::withoutArguments<&Impl::handleGetOrvixSDKVersion>},
    {"setLogLevel", kDevices, &Impl::handleSetLogLevel},
    {"setLogFile", kDevices, &Impl::handleSetLogFile},
    {"discoverCameraDevices", kDevices, &Impl::withoutArguments<&Impl::handleDiscoverCameraDevices>},
    {"initializeCameraDevice", kDevices, &Impl::handleInitializeCameraDevice},
    {"openCamera", kCamera, &Impl::handleOpenCamera},
    {"closeCamera", kCamera, &Impl::handleCloseCamera},
    {"isOrvixCamera", kCamera, &Impl::handleIsOrvixCamera},
    {"getDeviceName", kCamera, &Impl::handleGetDeviceName},
    {"getDeviceInterfaceType", kCamera, &Impl::handleGetDeviceInterfaceType},
    {"releaseCameraHandle", kCamera, &Impl::handleReleaseCameraHandle},
    {"setUVCImageProcessing", kCamera, &Impl::handleSetUVCImageProcessing},
    {"getUVCImageProcessing", kCamera, &Impl::handleGetUVCImageProcessing},
    {"getUVCImageProcessingRange", kCamera, &Impl::handleGetUVCImageProcessingRange},
    {"setISPImageProcessing", kCamera, &Impl::handleSetISPImageProcessing},
    {"setISPImageProcessingDefault", kCamera, &Impl::handleSetISPImageProcessingDefault},
    {"getISPImageProcessing", kCamera, &Impl::handleGetISPImageProcessing},
    {"getISPImageProcessingRange", kCamera, &Impl::handleGetISPImageProcessingRange},
    {"getCurrentGain", kCamera, &Impl::handleGetCurrentGain},
    {"getCurrentExposure", kCamera, &Impl::handleGetCurrentExposure},
    {"getFormatList", kCamera, &Impl::handleGetFormatList},
    {"setFormat", kCamera, &Impl::handleSetFormat},
    {"getHardwareID", kCamera, &Impl::handleGetHardwareID},
    {"getUSBDeviceSpeed", kCamera, &Impl::handleGetUSBDeviceSpeed},
    {"resetUVC", kCamera, &Impl::handleResetUVC},
    {"getUSBFirmwareVersion", kCamera, &Impl::handleGetUSBFirmwareVersion},
    {"getPAXSFirmwareVersion", kCamera, &Impl::handleGetPAXSFirmwareVersion},
    {"getSensorUniqueID", kCamera, &Impl::handleGetSensorUniqueID},
    {"getSensorFirmwareVersion", kCamera, &Impl::handleGetSensorFirmwareVersion},
    {"getDevicePath", kCamera, &Impl::handleGetDevicePath},
    {"startStreaming", kCamera, &Impl::handleStartStreaming},
    {"stopStreaming", kCamera, &Impl::handleStopStreaming},
    {"getMaxFPS", kCamera, &Impl::handleGetMaxFPS},
    {"setMaxFPS", kCamera, &Impl::handleSetMaxFPS},
    {"getThroughPut", kCamera, &Impl::handleGetThroughPut},
    {"setThroughPut", kCamera, &Impl::handleSetThroughPut},
    {"loadProfileConfig", kCamera, &Impl::handleLoadProfileConfig},
    {"activateProfileStreaming", kCamera, &Impl::handleActivateProfileStreaming},
    {"activateProfileImageProcessing", kCamera, &Impl::handleActivateProfileImageProcessing},
    {"getOSPProfileConfig", kCamera, &Impl::handleGetOSPProfileConfig},
    {"setOSPProfileFlag", kCamera, &Impl::handleSetOSPProfileFlag},
    {"getOSPProfileFlag", kCamera, &Impl::handleGetOSPProfileFlag},
    {"resetOSPProfileConfig", kCamera, &Impl::handleResetOSPProfileConfig},
    {"getTimestamp", kCamera, &Impl::handleGetTimestamp},
    {"resetTimestamp", kCamera, &Impl::handleResetTimestamp},
    {"getFrameCount", kCamera, &Impl::handleGetFrameCount},
    {"resetFrameCount", kCamera, &Impl::handleResetFrameCount},
    {"getDeviceProductType", kCamera, &Impl::handleGetDeviceProductType},
    {"getHeaderVersion", kCamera, &Impl::handleGetHeaderVersion},
    {"getBootdataHeaderV3", kCamera, &Impl::handleGetBootdataHeaderV3},
    {"getBootdataHeaderV2", kCamera, &Impl::handleGetBootdataHeaderV2},
    {"gotoFX3ProgramMode", kCamera, &Impl::handleGotoFX3ProgramMode},
    {"upgradeFX3FW", kDevices, &Impl::handleUpgradeFX3FW},
    {"cleanSensorFW", kCamera, &Impl::handleCleanSensorFW},
    {"upgradeSensorFW", kCamera, &Impl::handleUpgradeSensorFW},
    {"checkProduct", kCamera, &Impl::handleCheckProduct},
    {"getBootdataHeaderV2FromFile", kDevices, &Impl::handleGetBootdataHeaderV2FromFile},
    {"getBootdataHeaderV3FromFile", kDevices, &Impl::handleGetBootdataHeaderV3FromFile},
    {"genericI2CRead", kCamera, &Impl::handleGenericI2CRead},
    {"genericI2CWrite", kCamera, &Impl::handleGenericI2CWrite},
    {"sensorRegisterRead", kCamera, &Impl::handleSensorRegisterRead},
    {"sensorRegisterWrite", kCamera, &Impl::handleSensorRegisterWrite},
    {"ap1302I2CRead", kCamera, &Impl::handleAP1302I2CRead},
    {"ap1302I2CWrite", kCamera, &Impl::handleAP1302I2CWrite},
    {"createPreviewTexture", kCamera, &Impl::handleCreatePreviewTexture},
    {"disposePreviewTexture", kCamera, &Impl::handleDisposePreviewTexture},
};

// Sets up the platform thread's runner and the texture registrar that workers and previews use,
// builds the channel with its handler, and then gives the plugin to the registrar, which owns it
// from then on.
void OrvixSDKPluginImpl::RegisterWithRegistrar(flutter::PluginRegistrar* registrar) {
  auto plugin = std::make_unique<OrvixSDKPluginImpl>();
  // This is made here, during registration on the platform thread, so its runner posts to this
  // thread's loop.
  plugin->platform = std::make_unique<PlatformThread>();
  plugin->textures = registrar->texture_registrar();
  // The channel keeps its messenger alive, so that a worker may still hold it after the engine
  // destroyed the registrar; sending then does nothing.
  struct ChannelLink {
    std::shared_ptr<flutter::BinaryMessenger> messenger;
    Channel channel;
  };
  // This is a shared owner of the messenger, which the link below keeps beside the channel that
  // uses its raw pointer.
  auto messenger = registrar->shared_messenger();
  // One allocation holds both the messenger and the channel that points at it, so the raw
  // messenger pointer given to Channel stays valid while any owner of the link lives.
  std::shared_ptr<ChannelLink> link(
      new ChannelLink{messenger, Channel(messenger.get(), "orvixsdk", &flutter::StandardMethodCodec::GetInstance())});
  // This is the aliasing constructor: the pointer is to the channel but shares ownership of the
  // whole link, so every holder of `channel` also keeps the messenger alive.
  plugin->channel = std::shared_ptr<Channel>(link, &link->channel);
  // The raw plugin pointer is safe to capture only because the destructor clears this handler
  // before the plugin is gone.
  plugin->channel->SetMethodCallHandler([plugin = plugin.get()](const MethodCall& call, MethodResult result) {
    plugin->HandleMethodCall(call, std::move(result));
  });
  // From here on `plugin` is empty, and the registrar's copy is the plugin's only owner.
  registrar->AddPlugin(std::move(plugin));
}

// Calls that arrive after the plugin is gone must not reach it.
OrvixSDKPluginImpl::~OrvixSDKPluginImpl() { channel->SetMethodCallHandler(nullptr); }

// The name is compared against kRoutes in table order; the first exact match is dispatched, and an
// unknown name is answered NotImplemented.
void OrvixSDKPluginImpl::HandleMethodCall(const MethodCall& call, MethodResult result) {
  // Adding or removing a route without changing this count fails to compile.
  static_assert(std::size(kRoutes) == 68, "one route per method");
  try {
    const std::string& name = call.method_name();
    for (const auto& route : kRoutes) {
      if (name == route.method) {
        // The result is moved out here, so if Dispatch throws after this point `result` is empty
        // and the catch below sends nothing.
        Dispatch(route, call, std::move(result));
        return;
      }
    }
    result->NotImplemented();
  } catch (const std::exception& e) {
    // It answers only while the result is still held here, with the exception's text as the
    // error's details.
    if (result) result->Error("ORVIXSDK_ERROR", "Unexpected error in method call", EncodableValue(std::string(e.what())));
  }
}

namespace {

// The handle a camera call names (a bare integer, a list's first element, a map's "handleId"), or
// none when the arguments are malformed; the handler then answers the argument error.
std::optional<int> CameraKey(const EncodableValue* arguments) {
  // With no arguments there is no key, so Dispatch falls back to deviceWorker and the handler
  // itself reports the missing handle.
  if (!arguments) return std::nullopt;
  const EncodableValue* handle = arguments;
  // For the list [7, 2] the handle is 7, and an empty list gives no handle.
  if (const auto* list = std::get_if<EncodableList>(arguments)) {
    handle = list->empty() ? nullptr : &list->front();
  } else if (const auto* map = std::get_if<EncodableMap>(arguments)) {
    // For the map {"handleId": 7} the handle is 7, and a map without that key gives none.
    const auto found = map->find(EncodableValue("handleId"));
    handle = found == map->end() ? nullptr : &found->second;
  }
  // Only a 32-bit integer counts, so a string, double or 64-bit value yields no key.
  const auto* value = handle ? std::get_if<int32_t>(handle) : nullptr;
  return value ? std::optional<int>(*value) : std::nullopt;
}

// The borrowed call is valid only while HandleMethodCall runs, but the posted task runs later, so
// the name and the arguments are copied.
MethodCall CopyCall(const MethodCall& call) {
  return MethodCall(call.method_name(),
                    call.arguments() ? std::make_unique<EncodableValue>(*call.arguments()) : nullptr);
}

}  // namespace

// Platform routes run inline with the original result; every other route is posted, which is why
// the call is copied and the result rewrapped.
void OrvixSDKPluginImpl::Dispatch(const Route& route, const MethodCall& call, MethodResult result) {
  if (route.runs == kPlatform) {
    (this->*route.handler)(call, std::move(result));
    return;
  }
  // This is the fallback: device-wide routes come here, and so do camera routes whose handle
  // cannot be read, which still get their argument error from the handler.
  SerialWorker* worker = &deviceWorker;
  if (route.runs == kCamera) {
    if (const auto handle = CameraKey(call.arguments())) {
      // operator[] inserts an empty slot on a handle's first use; this map is only touched here,
      // on the platform thread, so it takes no lock.
      auto& slot = cameraWorkers[*handle];
      if (!slot) slot = std::make_unique<SerialWorker>();
      worker = slot.get();
    }
  }
  // The move-only call and result are kept in one shared pair, so the lambda that captures them
  // can itself be copied.
  auto task = std::make_shared<std::pair<MethodCall, MethodResult>>(
      CopyCall(call), AnswerOnPlatformThread(std::move(result), platform->runner()));
  // The raw `this` is used while the workers, which are members of the plugin, are alive.
  worker->Post([this, handler = route.handler, task] {
    // The handler holds the result from its first line and answers for itself; this only keeps an
    // exception from ending the worker.
    try {
      (this->*handler)(task->first, std::move(task->second));
    } catch (...) {
    }
  });
}

}  // namespace orvixsdk
