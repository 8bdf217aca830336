#include "orvixsdk_plugin.h"

#include <iterator>

#include "flutter/standard_method_codec.h"

namespace orvixsdk {

using Impl = OrvixSDKPluginImpl;

// Compared in this order, exactly and case-sensitively.
const Impl::Route Impl::kRoutes[] = {
    {"getPlatformVersion", &Impl::withoutArguments<&Impl::handleGetPlatformVersion>},
    {"helloOrvixSDK", &Impl::withoutArguments<&Impl::handleHelloOrvixSDK>},
    {"getOrvixSDKVersion", &Impl::withoutArguments<&Impl::handleGetOrvixSDKVersion>},
    {"setLogLevel", &Impl::handleSetLogLevel},
    {"setLogFile", &Impl::handleSetLogFile},
    {"discoverCameraDevices", &Impl::withoutArguments<&Impl::handleDiscoverCameraDevices>},
    {"initializeCameraDevice", &Impl::handleInitializeCameraDevice},
    {"openCamera", &Impl::handleOpenCamera},
    {"closeCamera", &Impl::handleCloseCamera},
    {"isOrvixCamera", &Impl::handleIsOrvixCamera},
    {"getDeviceName", &Impl::handleGetDeviceName},
    {"getDeviceInterfaceType", &Impl::handleGetDeviceInterfaceType},
    {"releaseCameraHandle", &Impl::handleReleaseCameraHandle},
    {"setUVCImageProcessing", &Impl::handleSetUVCImageProcessing},
    {"getUVCImageProcessing", &Impl::handleGetUVCImageProcessing},
    {"getUVCImageProcessingRange", &Impl::handleGetUVCImageProcessingRange},
    {"setISPImageProcessing", &Impl::handleSetISPImageProcessing},
    {"setISPImageProcessingDefault", &Impl::handleSetISPImageProcessingDefault},
    {"getISPImageProcessing", &Impl::handleGetISPImageProcessing},
    {"getISPImageProcessingRange", &Impl::handleGetISPImageProcessingRange},
    {"getCurrentGain", &Impl::handleGetCurrentGain},
    {"getCurrentExposure", &Impl::handleGetCurrentExposure},
    {"getFormatList", &Impl::handleGetFormatList},
    {"setFormat", &Impl::handleSetFormat},
    {"getHardwareID", &Impl::handleGetHardwareID},
    {"getUSBDeviceSpeed", &Impl::handleGetUSBDeviceSpeed},
    {"resetUVC", &Impl::handleResetUVC},
    {"getUSBFirmwareVersion", &Impl::handleGetUSBFirmwareVersion},
    {"getPAXSFirmwareVersion", &Impl::handleGetPAXSFirmwareVersion},
    {"getSensorUniqueID", &Impl::handleGetSensorUniqueID},
    {"getSensorFirmwareVersion", &Impl::handleGetSensorFirmwareVersion},
    {"getDevicePath", &Impl::handleGetDevicePath},
    {"startStreaming", &Impl::handleStartStreaming},
    {"stopStreaming", &Impl::handleStopStreaming},
    {"getMaxFPS", &Impl::handleGetMaxFPS},
    {"setMaxFPS", &Impl::handleSetMaxFPS},
    {"getThroughPut", &Impl::handleGetThroughPut},
    {"setThroughPut", &Impl::handleSetThroughPut},
    {"loadProfileConfig", &Impl::handleLoadProfileConfig},
    {"activateProfileStreaming", &Impl::handleActivateProfileStreaming},
    {"activateProfileImageProcessing", &Impl::handleActivateProfileImageProcessing},
    {"getOSPProfileConfig", &Impl::handleGetOSPProfileConfig},
    {"setOSPProfileFlag", &Impl::handleSetOSPProfileFlag},
    {"getOSPProfileFlag", &Impl::handleGetOSPProfileFlag},
    {"resetOSPProfileConfig", &Impl::handleResetOSPProfileConfig},
    {"getTimestamp", &Impl::handleGetTimestamp},
    {"resetTimestamp", &Impl::handleResetTimestamp},
    {"getFrameCount", &Impl::handleGetFrameCount},
    {"resetFrameCount", &Impl::handleResetFrameCount},
    {"getDeviceProductType", &Impl::handleGetDeviceProductType},
    {"getHeaderVersion", &Impl::handleGetHeaderVersion},
    {"getBootdataHeaderV3", &Impl::handleGetBootdataHeaderV3},
    {"getBootdataHeaderV2", &Impl::handleGetBootdataHeaderV2},
    {"gotoFX3ProgramMode", &Impl::handleGotoFX3ProgramMode},
    {"upgradeFX3FW", &Impl::handleUpgradeFX3FW},
    {"cleanSensorFW", &Impl::handleCleanSensorFW},
    {"upgradeSensorFW", &Impl::handleUpgradeSensorFW},
    {"checkProduct", &Impl::handleCheckProduct},
    {"getBootdataHeaderV2FromFile", &Impl::handleGetBootdataHeaderV2FromFile},
    {"getBootdataHeaderV3FromFile", &Impl::handleGetBootdataHeaderV3FromFile},
    {"genericI2CRead", &Impl::handleGenericI2CRead},
    {"genericI2CWrite", &Impl::handleGenericI2CWrite},
    {"sensorRegisterRead", &Impl::handleSensorRegisterRead},
    {"sensorRegisterWrite", &Impl::handleSensorRegisterWrite},
    {"ap1302I2CRead", &Impl::handleAP1302I2CRead},
    {"ap1302I2CWrite", &Impl::handleAP1302I2CWrite},
};

void OrvixSDKPluginImpl::RegisterWithRegistrar(flutter::PluginRegistrar* registrar) {
  auto plugin = std::make_unique<OrvixSDKPluginImpl>();
  // The channel keeps its messenger alive, so that a worker may still hold it after the engine
  // destroyed the registrar; sending then does nothing.
  struct ChannelLink {
    std::shared_ptr<flutter::BinaryMessenger> messenger;
    Channel channel;
  };
  auto messenger = registrar->shared_messenger();
  std::shared_ptr<ChannelLink> link(
      new ChannelLink{messenger, Channel(messenger.get(), "orvixsdk", &flutter::StandardMethodCodec::GetInstance())});
  plugin->channel = std::shared_ptr<Channel>(link, &link->channel);
  plugin->channel->SetMethodCallHandler([plugin = plugin.get()](const MethodCall& call, MethodResult result) {
    plugin->HandleMethodCall(call, std::move(result));
  });
  registrar->AddPlugin(std::move(plugin));
}

// Calls that arrive after the plugin is gone must not reach it.
OrvixSDKPluginImpl::~OrvixSDKPluginImpl() { channel->SetMethodCallHandler(nullptr); }

void OrvixSDKPluginImpl::HandleMethodCall(const MethodCall& call, MethodResult result) {
  static_assert(std::size(kRoutes) == 66, "one route per method");
  try {
    const std::string& name = call.method_name();
    for (const auto& route : kRoutes) {
      if (name == route.method) {
        (this->*route.handler)(call, std::move(result));
        return;
      }
    }
    result->NotImplemented();
  } catch (const std::exception& e) {
    if (result) result->Error("ORVIXSDK_ERROR", "Unexpected error in method call", EncodableValue(std::string(e.what())));
  }
}

}  // namespace orvixsdk
