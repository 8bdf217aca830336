// The plugin: the "orvixsdk" method channel in front of the SDK.
#pragma once

#include <map>
#include <mutex>
#include <memory>

#include "flutter/encodable_value.h"
#include "flutter/method_channel.h"
#include "flutter/plugin_registrar.h"
#include "handler_support.h"
#include "platform_thread.h"
#include "preview_texture.h"
#include "serial_worker.h"

namespace orvixsdk {

using Channel = flutter::MethodChannel<EncodableValue>;

// Holds the channel, the platform thread's runner, the previews and the workers. Calls enter
// through HandleMethodCall and go through Dispatch to one of the handlers below.
class OrvixSDKPluginImpl : public flutter::Plugin {
 public:
  // Creates the plugin, binds it to the "orvixsdk" channel and hands it to the registrar, which
  // owns it.
  static void RegisterWithRegistrar(flutter::PluginRegistrar* registrar);

  // Detaches the channel's handler so later calls cannot reach a destroyed plugin, while the
  // channel itself may live on in workers.
  ~OrvixSDKPluginImpl() override;

 private:
  // Shared with the upgrade workers, which may outlive the plugin.
  std::shared_ptr<Channel> channel;
  // Where answers and events go from the workers. Declared before the workers: they go first.
  std::unique_ptr<PlatformThread> platform;
  // Live previews by camera, made and ended on the camera's worker; declared before the workers,
  // which use them.
  FlutterDesktopTextureRegistrarRef textures = nullptr;
  // This guards `previews`, because previews are created and ended on different cameras' workers,
  // and those may run at the same time.
  std::mutex previewsMutex;
  // Keyed by the camera's address. Each camera has at most one entry, because creating a preview
  // ends the old one first, and each entry owns its texture.
  std::map<const OxCamera*, std::unique_ptr<PreviewTexture>> previews;
  // Ends the camera's preview, if it has one; true if it had.
  bool endPreview(const OxCamera* camera);
  // Calls that may block for longer than a frame run off the platform thread.
  SerialWorker deviceWorker;
  // Dispatch creates an entry on a handle's first camera call.
  std::map<int, std::unique_ptr<SerialWorker>> cameraWorkers;  // by handle, touched on the platform thread

  using Handler = void (OrvixSDKPluginImpl::*)(const MethodCall& call, MethodResult result);
  // A route's handler runs inline on the platform thread, on deviceWorker, or on the worker of the
  // handle the call names.
  enum Runs { kPlatform, kDevices, kCamera };
  // One row of kRoutes holds the exact, case-sensitive method name, where the handler runs, and
  // the handler that answers.
  struct Route {
    const char* method;
    Runs runs;
    Handler handler;
  };
  // Its size is checked by a static_assert in HandleMethodCall.
  static const Route kRoutes[];
  // Adapts a handler that takes no arguments to the Handler signature so it can sit in kRoutes,
  // ignoring the call.
  template <void (OrvixSDKPluginImpl::*handler)(MethodResult)>
  void withoutArguments(const MethodCall&, MethodResult result) {
    (this->*handler)(std::move(result));
  }

  // The channel's handler, run on the platform thread.
  void HandleMethodCall(const MethodCall& call, MethodResult result);
  // Runs the route's handler where the route says; answers reach the engine on the platform thread.
  void Dispatch(const Route& route, const MethodCall& call, MethodResult result);

  // Greeting, logging, discovery, lifecycle and streaming.
  void handleGetPlatformVersion(MethodResult result);
  void handleHelloOrvixSDK(MethodResult result);
  void handleGetOrvixSDKVersion(MethodResult result);
  void handleSetLogLevel(const MethodCall& call, MethodResult result);
  void handleSetLogFile(const MethodCall& call, MethodResult result);
  // Runs on deviceWorker, so discovery never overlaps camera creation.
  void handleDiscoverCameraDevices(MethodResult result);
  void handleInitializeCameraDevice(const MethodCall& call, MethodResult result);
  void handleOpenCamera(const MethodCall& call, MethodResult result);
  void handleCloseCamera(const MethodCall& call, MethodResult result);
  void handleIsOrvixCamera(const MethodCall& call, MethodResult result);
  void handleGetDeviceName(const MethodCall& call, MethodResult result);
  void handleGetDeviceInterfaceType(const MethodCall& call, MethodResult result);
  void handleReleaseCameraHandle(const MethodCall& call, MethodResult result);
  void handleGetFormatList(const MethodCall& call, MethodResult result);
  void handleSetFormat(const MethodCall& call, MethodResult result);
  void handleGetDevicePath(const MethodCall& call, MethodResult result);
  void handleStartStreaming(const MethodCall& call, MethodResult result);
  void handleStopStreaming(const MethodCall& call, MethodResult result);
  // Replaces any preview the camera already has and answers the new texture's id.
  void handleCreatePreviewTexture(const MethodCall& call, MethodResult result);
  // Answers true only if the camera had a preview to end.
  void handleDisposePreviewTexture(const MethodCall& call, MethodResult result);

  // Image-processing controls, device information and counters.
  void handleSetUVCImageProcessing(const MethodCall& call, MethodResult result);
  void handleGetUVCImageProcessing(const MethodCall& call, MethodResult result);
  void handleGetUVCImageProcessingRange(const MethodCall& call, MethodResult result);
  void handleSetISPImageProcessing(const MethodCall& call, MethodResult result);
  void handleSetISPImageProcessingDefault(const MethodCall& call, MethodResult result);
  void handleGetISPImageProcessing(const MethodCall& call, MethodResult result);
  void handleGetISPImageProcessingRange(const MethodCall& call, MethodResult result);
  void handleGetCurrentGain(const MethodCall& call, MethodResult result);
  void handleGetCurrentExposure(const MethodCall& call, MethodResult result);
  void handleGetHardwareID(const MethodCall& call, MethodResult result);
  void handleGetUSBDeviceSpeed(const MethodCall& call, MethodResult result);
  void handleResetUVC(const MethodCall& call, MethodResult result);
  void handleGetUSBFirmwareVersion(const MethodCall& call, MethodResult result);
  void handleGetPAXSFirmwareVersion(const MethodCall& call, MethodResult result);
  void handleGetSensorUniqueID(const MethodCall& call, MethodResult result);
  void handleGetSensorFirmwareVersion(const MethodCall& call, MethodResult result);
  void handleGetMaxFPS(const MethodCall& call, MethodResult result);
  void handleSetMaxFPS(const MethodCall& call, MethodResult result);
  void handleGetThroughPut(const MethodCall& call, MethodResult result);
  void handleSetThroughPut(const MethodCall& call, MethodResult result);
  void handleGetTimestamp(const MethodCall& call, MethodResult result);
  void handleResetTimestamp(const MethodCall& call, MethodResult result);
  void handleGetFrameCount(const MethodCall& call, MethodResult result);
  void handleResetFrameCount(const MethodCall& call, MethodResult result);
  void handleGetDeviceProductType(const MethodCall& call, MethodResult result);
  void handleGetHeaderVersion(const MethodCall& call, MethodResult result);

  // Profiles.
  void handleLoadProfileConfig(const MethodCall& call, MethodResult result);
  void handleActivateProfileStreaming(const MethodCall& call, MethodResult result);
  void handleActivateProfileImageProcessing(const MethodCall& call, MethodResult result);
  void handleGetOSPProfileConfig(const MethodCall& call, MethodResult result);
  void handleSetOSPProfileFlag(const MethodCall& call, MethodResult result);
  void handleGetOSPProfileFlag(const MethodCall& call, MethodResult result);
  void handleResetOSPProfileConfig(const MethodCall& call, MethodResult result);

  // Bootdata headers.
  void handleGetBootdataHeaderV3(const MethodCall& call, MethodResult result);
  void handleGetBootdataHeaderV2(const MethodCall& call, MethodResult result);
  // Routed to deviceWorker, since it reads a file and names no camera.
  void handleGetBootdataHeaderV2FromFile(const MethodCall& call, MethodResult result);
  void handleGetBootdataHeaderV3FromFile(const MethodCall& call, MethodResult result);
  // These are static, since they only turn a header into a map and need no plugin state.
  static EncodableMap OxHeaderV2ToEncodableMap(const OxHeaderV2& header);
  static EncodableMap OxHeaderV3ToEncodableMap(const OxHeaderV3& header);

  // Firmware.
  void handleGotoFX3ProgramMode(const MethodCall& call, MethodResult result);
  // Unlike the other firmware calls, this is routed to deviceWorker rather than a camera's worker.
  void handleUpgradeFX3FW(const MethodCall& call, MethodResult result);
  void handleCleanSensorFW(const MethodCall& call, MethodResult result);
  void handleUpgradeSensorFW(const MethodCall& call, MethodResult result);
  void handleCheckProduct(const MethodCall& call, MethodResult result);

  // Register access.
  void handleGenericI2CRead(const MethodCall& call, MethodResult result);
  void handleGenericI2CWrite(const MethodCall& call, MethodResult result);
  void handleSensorRegisterRead(const MethodCall& call, MethodResult result);
  void handleSensorRegisterWrite(const MethodCall& call, MethodResult result);
  void handleAP1302I2CRead(const MethodCall& call, MethodResult result);
  void handleAP1302I2CWrite(const MethodCall& call, MethodResult result);
};

// The registered entry point forwards to the implementation, which holds all state.
class OrvixSDKPlugin {
 public:
  static void RegisterWithRegistrar(flutter::PluginRegistrar* registrar) {
    OrvixSDKPluginImpl::RegisterWithRegistrar(registrar);
  }
};

}  // namespace orvixsdk
