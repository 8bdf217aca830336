// Image-processing controls, device information, counters and profiles.
#include "orvixsdk_plugin.h"

namespace orvixsdk {

namespace {

// Argument-list error texts shared by the handlers that take only a handle, or a handle and a
// property id.
constexpr const char* kListHandle = "Arguments must be a list of 1 element: [handleId]";
constexpr const char* kListProp = "Arguments must be a list of 2 elements: [handleId, propId]";

// Reply shape for the UVC and ISP getters alike: value 40 and flag 2 become {"value": 40, "flag":
// 2}.
EncodableMap ValueMap(int value, int flag) {
  return EncodableMap{{EncodableValue("value"), EncodableValue(value)}, {EncodableValue("flag"), EncodableValue(flag)}};
}

// Reply shape for both range getters, with the SDK's default value under the key "default".
EncodableMap RangeMap(int min, int max, int step, int def) {
  return EncodableMap{{EncodableValue("min"), EncodableValue(min)},
                      {EncodableValue("max"), EncodableValue(max)},
                      {EncodableValue("step"), EncodableValue(step)},
                      {EncodableValue("default"), EncodableValue(def)}};
}

// An int handle and a pass-through SDK call.
template <class Sdk>
void PassThroughOnHandle(const MethodCall& call, MethodResult& result, const char* failure, Sdk&& sdk) {
  // The SDK call's return value goes straight to AnswerPassThrough, and nothing here inspects it.
  WithCamera(call, result, failure, kFailure, [&](const auto& camera) { AnswerPassThrough(*result, sdk(camera)); });
}

// An int handle and a checked SDK call with one output of type Out, answered as an integer.
template <class Out, class Sdk>
void IntegerOnHandle(const MethodCall& call, MethodResult& result, const char* failure, Sdk&& sdk) {
  // Unlike IntegerOnListHandle, the handle comes through WithCamera rather than from a one-element
  // list.
  WithCamera(call, result, failure, kFailure, [&](const auto& camera) {
    // The SDK fills `out` and returns a status. AnswerValue gets both the call and the conversion,
    // so an enum or unsigned output is answered as its int32_t value.
    AnswerValue<Out>(*result, failure, [&](Out& out) { return sdk(camera, out); },
                     [](Out out) { return static_cast<int32_t>(out); });
  });
}

// An int handle and a checked SDK call with a string output.
template <class Sdk>
void StringOnHandle(const MethodCall& call, MethodResult& result, const char* failure, Sdk&& sdk) {
  // The SDK writes into `text`, and AnswerString receives this status-returning call together with
  // the failure text.
  WithCamera(call, result, failure, kFailure, [&](const auto& camera) {
    AnswerString(*result, failure, [&](std::string& text) { return sdk(camera, text); });
  });
}

// A list of exactly [handleId] and a checked SDK call with one output of type Out.
template <class Out, class Sdk>
void IntegerOnListHandle(const MethodCall& call, MethodResult& result, const char* failure, Sdk&& sdk) {
  // Gives the same answer as IntegerOnHandle, but the arguments must be a list of exactly one
  // element, the handle, and a wrong list is reported with kListHandle's text.
  Guarded(result, failure, kFailure, [&] {
    const int handle = IntAt(ListArgument(call.arguments(), 1, kListHandle), 0);
    // The SDK call runs only when ResolveCamera yields a camera for the handle.
    if (auto camera = ResolveCamera(handle, *result)) {
      AnswerValue<Out>(*result, failure, [&](Out& out) { return sdk(camera, out); },
                       [](Out out) { return static_cast<int32_t>(out); });
    }
  });
}

// A list [handleId, second] and a pass-through SDK call taking the second element as a Value named
// `name`.
template <class Value, class Sdk>
void PassThroughOnPair(const MethodCall& call, MethodResult& result, const char* listMessage, const char* failure,
                       const char* name, Sdk&& sdk) {
  // Both list elements are read before the handle is resolved, so a malformed list is reported
  // before any camera lookup.
  Guarded(result, failure, kFailure, [&] {
    const auto& list = ListArgument(call.arguments(), 2, listMessage);
    const int handle = IntAt(list, 0);
    // NarrowAt converts element 1 to Value and uses `name` for it. For OxSetMaxFPS, for example,
    // "fps" is narrowed to uint8_t.
    const Value value = NarrowAt<Value>(list, 1, name);
    if (auto camera = ResolveCamera(handle, *result)) AnswerPassThrough(*result, sdk(camera, value));
  });
}

}  // namespace

// Takes four integers in the order handle, property, value, flag. The property id is cast to
// OX_UVC_IMAGE_PROPERTIES as given, with no range check here.
void OrvixSDKPluginImpl::handleSetUVCImageProcessing(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to set UVC image processing", kFailure, [&] {
    const auto& list =
        ListArgument(call.arguments(), 4, "Arguments must be a list of 4 elements: [handleId, propId, value, flag]");
    const int handle = IntAt(list, 0);
    const int prop = IntAt(list, 1);
    const int value = IntAt(list, 2);
    const int flag = IntAt(list, 3);
    if (auto camera = ResolveCamera(handle, *result)) {
      AnswerPassThrough(*result, OxSetUVCImageProcessing(camera, static_cast<OX_UVC_IMAGE_PROPERTIES>(prop), value, flag));
    }
  });
}

// The SDK reports the value as a long, which is narrowed to int32_t for the reply map; the flag
// stays an int.
void OrvixSDKPluginImpl::handleGetUVCImageProcessing(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get UVC image processing";
  Guarded(result, failure, kFailure, [&] {
    const auto& list = ListArgument(call.arguments(), 2, kListProp);
    const int handle = IntAt(list, 0);
    const int prop = IntAt(list, 1);
    if (auto camera = ResolveCamera(handle, *result)) {
      // The outputs start at zero, and AnswerChecked decides by `status` whether the map built
      // from them is sent.
      long value = 0;
      int flag = 0;
      const int status = OxGetUVCImageProcessing(camera, static_cast<OX_UVC_IMAGE_PROPERTIES>(prop), value, flag);
      AnswerChecked(*result, status, failure, EncodableValue(ValueMap(static_cast<int32_t>(value), flag)));
    }
  });
}

// Unlike the ISP range getter, this handler answers its own error and success instead of using
// AnswerChecked.
void OrvixSDKPluginImpl::handleGetUVCImageProcessingRange(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get UVC image processing range";
  Guarded(result, failure, kFailure, [&] {
    const auto& list = ListArgument(call.arguments(), 2, kListProp);
    const int handle = IntAt(list, 0);
    const int prop = IntAt(list, 1);
    if (auto camera = ResolveCamera(handle, *result)) {
      long min = 0, max = 0, step = 0, def = 0;
      const int status = OxGetUVCImageProcessingRange(camera, static_cast<OX_UVC_IMAGE_PROPERTIES>(prop), min, max, step, def);
      // A range without extent is no usable control.
      if (status != 0 || min == max) {
        // A range with no extent fails even on status 0. For example, min 5 and max 5 give
        // ORVIXSDK_ERROR with details 0, so a status of 0 in the details does not mean success
        // here.
        result->Error("ORVIXSDK_ERROR", failure, EncodableValue(status));
        return;
      }
      // All four long values are narrowed to int32_t for the reply.
      result->Success(EncodableValue(RangeMap(static_cast<int32_t>(min), static_cast<int32_t>(max),
                                              static_cast<int32_t>(step), static_cast<int32_t>(def))));
    }
  });
}

// The ISP setter takes three elements and no flag, unlike the UVC setter's four.
void OrvixSDKPluginImpl::handleSetISPImageProcessing(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to set ISP image processing", kFailure, [&] {
    const auto& list =
        ListArgument(call.arguments(), 3, "Arguments must be a list of 3 elements: [handleId, propId, value]");
    const int handle = IntAt(list, 0);
    const int prop = IntAt(list, 1);
    const int value = IntAt(list, 2);
    if (auto camera = ResolveCamera(handle, *result)) {
      AnswerPassThrough(*result, OxSetISPImageProcessing(camera, static_cast<OX_ISP_IMAGE_PROPERTIES>(prop), value));
    }
  });
}

// Only the handle is needed, passed as a one-element list.
void OrvixSDKPluginImpl::handleSetISPImageProcessingDefault(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to set ISP image processing default", kFailure, [&] {
    const int handle = IntAt(ListArgument(call.arguments(), 1, kListHandle), 0);
    if (auto camera = ResolveCamera(handle, *result)) AnswerPassThrough(*result, OxSetISPImageProcessingDefault(camera));
  });
}

// The SDK writes int outputs here, so no narrowing is needed, unlike the UVC getter's long value.
void OrvixSDKPluginImpl::handleGetISPImageProcessing(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get ISP image processing";
  Guarded(result, failure, kFailure, [&] {
    const auto& list = ListArgument(call.arguments(), 2, kListProp);
    const int handle = IntAt(list, 0);
    const int prop = IntAt(list, 1);
    if (auto camera = ResolveCamera(handle, *result)) {
      int value = 0;
      int flag = 0;
      const int status = OxGetISPImageProcessing(camera, static_cast<OX_ISP_IMAGE_PROPERTIES>(prop), value, flag);
      AnswerChecked(*result, status, failure, EncodableValue(ValueMap(value, flag)));
    }
  });
}

// Here the status alone decides the answer: a range with min equal to max is still answered as
// success, unlike in the UVC range getter.
void OrvixSDKPluginImpl::handleGetISPImageProcessingRange(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get ISP image processing range";
  Guarded(result, failure, kFailure, [&] {
    const auto& list = ListArgument(call.arguments(), 2, kListProp);
    const int handle = IntAt(list, 0);
    const int prop = IntAt(list, 1);
    if (auto camera = ResolveCamera(handle, *result)) {
      int min = 0, max = 0, step = 0, def = 0;
      const int status = OxGetISPImageProcessingRange(camera, static_cast<OX_ISP_IMAGE_PROPERTIES>(prop), min, max, step, def);
      AnswerChecked(*result, status, failure, EncodableValue(RangeMap(min, max, step, def)));
    }
  });
}

// Gain is an 8-bit output, answered as an integer from 0 to 255, and the arguments come as
// [handleId].
void OrvixSDKPluginImpl::handleGetCurrentGain(const MethodCall& call, MethodResult result) {
  IntegerOnListHandle<uint8_t>(call, result, "Failed to get current gain", OxGetCurrentGain);
}

// Exposure is read as uint32_t and uses the same one-element list form as gain.
void OrvixSDKPluginImpl::handleGetCurrentExposure(const MethodCall& call, MethodResult result) {
  IntegerOnListHandle<uint32_t>(call, result, "Failed to get current exposure", OxGetCurrentExposure);
}

// This is the first of several string getters. Each takes a bare handle and answers with the text
// the SDK writes.
void OrvixSDKPluginImpl::handleGetHardwareID(const MethodCall& call, MethodResult result) {
  StringOnHandle(call, result, "Failed to get hardware ID", OxGetHardwareID);
}

// The speed enum is answered as its numeric value through the int32_t cast.
void OrvixSDKPluginImpl::handleGetUSBDeviceSpeed(const MethodCall& call, MethodResult result) {
  IntegerOnHandle<OX_USB_DEVICE_SPEED>(call, result, "Failed to get USB device speed", OxGetUSBDeviceSpeed);
}

// Pass-through: the SDK's return value itself is the answer.
void OrvixSDKPluginImpl::handleResetUVC(const MethodCall& call, MethodResult result) {
  PassThroughOnHandle(call, result, "Failed to reset UVC", OxResetUVC);
}

void OrvixSDKPluginImpl::handleGetUSBFirmwareVersion(const MethodCall& call, MethodResult result) {
  StringOnHandle(call, result, "Failed to get USB firmware version", OxGetUSBFirmwareVersion);
}

void OrvixSDKPluginImpl::handleGetPAXSFirmwareVersion(const MethodCall& call, MethodResult result) {
  StringOnHandle(call, result, "Failed to get PAXS firmware version", OxGetPAXSFirmwareVersion);
}

void OrvixSDKPluginImpl::handleGetSensorUniqueID(const MethodCall& call, MethodResult result) {
  StringOnHandle(call, result, "Failed to get sensor unique ID", OxGetSensorUniqueID);
}

void OrvixSDKPluginImpl::handleGetSensorFirmwareVersion(const MethodCall& call, MethodResult result) {
  StringOnHandle(call, result, "Failed to get sensor firmware version", OxGetSensorFirmwareVersion);
}

// Read as uint8_t, so the answered value lies between 0 and 255.
void OrvixSDKPluginImpl::handleGetMaxFPS(const MethodCall& call, MethodResult result) {
  IntegerOnHandle<uint8_t>(call, result, "Failed to get max FPS", OxGetMaxFPS);
}

// The fps element is narrowed to uint8_t by NarrowAt before OxSetMaxFPS sees it.
void OrvixSDKPluginImpl::handleSetMaxFPS(const MethodCall& call, MethodResult result) {
  PassThroughOnPair<uint8_t>(call, result, "Arguments must be a list of 2 elements: [handleId, fps]",
                             "Failed to set max FPS", "fps", OxSetMaxFPS);
}

// Throughput is read as uint16_t, so the answer lies between 0 and 65535.
void OrvixSDKPluginImpl::handleGetThroughPut(const MethodCall& call, MethodResult result) {
  IntegerOnHandle<uint16_t>(call, result, "Failed to get throughput", OxGetThroughPut);
}

// The throughput element is narrowed to uint16_t, the same width the getter reads.
void OrvixSDKPluginImpl::handleSetThroughPut(const MethodCall& call, MethodResult result) {
  PassThroughOnPair<uint16_t>(call, result, "Arguments must be a list of 2 elements: [handleId, throughput]",
                              "Failed to set throughput", "throughput", OxSetThroughPut);
}

// This is the only floating-point reply here: the SDK's float timestamp is widened to double, so
// the answer is not an integer.
void OrvixSDKPluginImpl::handleGetTimestamp(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get timestamp";
  WithCamera(call, result, failure, kFailure, [&](const auto& camera) {
    AnswerValue<float>(*result, failure, [&](float& timestamp) { return OxGetTimestamp(camera, timestamp); },
                       [](float timestamp) { return static_cast<double>(timestamp); });
  });
}

void OrvixSDKPluginImpl::handleResetTimestamp(const MethodCall& call, MethodResult result) {
  PassThroughOnHandle(call, result, "Failed to reset timestamp", OxResetTimestamp);
}

// Frame count is an 8-bit output, so the answered count lies between 0 and 255.
void OrvixSDKPluginImpl::handleGetFrameCount(const MethodCall& call, MethodResult result) {
  IntegerOnHandle<uint8_t>(call, result, "Failed to get frame count", OxGetFrameCount);
}

void OrvixSDKPluginImpl::handleResetFrameCount(const MethodCall& call, MethodResult result) {
  PassThroughOnHandle(call, result, "Failed to reset frame count", OxResetFrameCount);
}

// The product type enum is answered as its numeric value.
void OrvixSDKPluginImpl::handleGetDeviceProductType(const MethodCall& call, MethodResult result) {
  IntegerOnHandle<OX_CAMERA_PRODUCT_TYPE>(call, result, "Failed to get device product type", OxGetDeviceProductType);
}

// Goes through the pass-through path, so the answer is whatever the SDK call returns, and nothing
// here checks it.
void OrvixSDKPluginImpl::handleGetHeaderVersion(const MethodCall& call, MethodResult result) {
  PassThroughOnHandle(call, result, "Failed to get header version", OxGetHeaderVersion);
}

// Takes [handleId, profile] with the profile as a string. The reference from StringAt is used only
// inside this lambda.
void OrvixSDKPluginImpl::handleLoadProfileConfig(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to load profile config", kFailure, [&] {
    const auto& list = ListArgument(call.arguments(), 2, "Arguments must be a list of 2 elements: [handleId, profile]");
    const int handle = IntAt(list, 0);
    const std::string& profile = StringAt(list, 1);
    if (auto camera = ResolveCamera(handle, *result)) AnswerPassThrough(*result, OxLoadProfileConfig(camera, profile));
  });
}

// Takes only the handle, and the SDK's return value is the answer, as for the image-processing
// activation below.
void OrvixSDKPluginImpl::handleActivateProfileStreaming(const MethodCall& call, MethodResult result) {
  PassThroughOnHandle(call, result, "Failed to activate profile streaming", OxActivateProfileStreaming);
}

void OrvixSDKPluginImpl::handleActivateProfileImageProcessing(const MethodCall& call, MethodResult result) {
  PassThroughOnHandle(call, result, "Failed to activate profile image processing", OxActivateProfileImageProcessing);
}

void OrvixSDKPluginImpl::handleGetOSPProfileConfig(const MethodCall& call, MethodResult result) {
  StringOnHandle(call, result, "Failed to get OSP profile config", OxGetOSPProfileConfig);
}

void OrvixSDKPluginImpl::handleSetOSPProfileFlag(const MethodCall& call, MethodResult result) {
  // The flag travels as an int32_t and is cast to OX_OSP_PROFILE_FLAG inside the lambda, because
  // PassThroughOnPair hands the second element over as the Value type NarrowAt produced.
  PassThroughOnPair<int32_t>(call, result, "Arguments must be a list of 2 elements: [handleId, flag]",
                             "Failed to set OSP profile flag", "flag", [](const auto& camera, int32_t flag) {
                               return OxSetOSPProfileFlag(camera, static_cast<OX_OSP_PROFILE_FLAG>(flag));
                             });
}

// The flag enum is answered as its numeric value, the same integer form that
// handleSetOSPProfileFlag accepts.
void OrvixSDKPluginImpl::handleGetOSPProfileFlag(const MethodCall& call, MethodResult result) {
  IntegerOnHandle<OX_OSP_PROFILE_FLAG>(call, result, "Failed to get OSP profile flag", OxGetOSPProfileFlag);
}

// The answer is the SDK's return value, as with the other resets here.
void OrvixSDKPluginImpl::handleResetOSPProfileConfig(const MethodCall& call, MethodResult result) {
  PassThroughOnHandle(call, result, "Failed to reset OSP profile config", OxResetOSPProfileConfig);
}

}  // namespace orvixsdk
