// Dispatch, argument checks and error answers of every method, through bytes.
#if !defined(_WIN32)
#  include <sys/utsname.h>
#endif

#include <random>

#include "plugin_engine.h"

namespace {

using flutter::EncodableValue;
using Dispatch = PluginEngine;

// Each name differs from a handled one by case, by being empty or by a trailing space, or is not a
// method at all. An empty reply is the codec's way of saying not implemented, and CallBytes has
// already failed the test if no reply came.
TEST_F(Dispatch, UnknownNamesAreNotImplemented) {
  for (const char* name : {"OpenCamera", "", "openCamera ", "onProgressUpdate"}) {
    // The call is encoded with null arguments, so only the name decides the outcome.
    EXPECT_TRUE(CallBytes(*flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(
                              flutter::MethodCall<EncodableValue>(name, nullptr)))
                    .empty())
        << name;
  }
}

// Checks the methods that answer fixed text. The version string appears both in the greeting and
// in the version reply, so both expectations must change together.
TEST_F(Dispatch, GreetingsAndVersions) {
#if defined(_WIN32)
  // The program declares Windows 10 in its manifest and the suites run on Windows 10 or later
  // (the test script sets Wine's prefix to Windows 10).
  ExpectSuccess(Call("getPlatformVersion"), EncodableValue("Windows 10+"));
#else
  utsname name{};
  ASSERT_EQ(uname(&name), 0);
  // The expected text is the literal prefix followed by the kernel release from uname, which must
  // succeed (return 0) before the release is read.
  ExpectSuccess(Call("getPlatformVersion"), EncodableValue(std::string("Linux ") + name.release));
#endif
  ExpectSuccess(Call("helloOrvixSDK"), EncodableValue("Hello OrvixSDK called, version: 25.10.2"));
  // The string argument is there only to show that it is ignored. The reply is the same as with
  // none.
  ExpectSuccess(Call("getOrvixSDKVersion", EncodableValue("ignored")), EncodableValue("25.10.2"));
  // setLogLevel answers true for an integer level. The string form of the same call is refused in
  // the next test.
  ExpectSuccess(Call("setLogLevel", EncodableValue(2)), EncodableValue(true));
}

// A wrong argument: the nine lifecycle handlers say INVALID_ARGUMENT, all others their failure
// text with the check's text as details.
TEST_F(Dispatch, ArgumentErrorsGetTheirCodesAndTexts) {
  // One row per refused call: the reply must be an error whose code and message match exactly, and
  // its value is then checked against details.
  struct Case {
    const char* method;
    EncodableValue arguments;
    const char* code;
    const char* message;
    const char* details;  // null: no details; "*": any text
  };
  // A string holding a digit, so any handler that asks for an integer refuses it.
  const EncodableValue one("1");
  // The value fits in 32 bits but is stored as the 64-bit alternative of EncodableValue. Rows
  // using it show that handlers accept only the 32-bit integer type, not any integer value.
  const EncodableValue big(int64_t{1});
  // The map rows name handle 99, never issued, yet expect ORVIXSDK_ERROR rather than
  // INVALID_HANDLE. So the argument checks must run before the handle is looked up, and reordering
  // them would change these answers.
  const Case cases[] = {
      {"openCamera", one, "INVALID_ARGUMENT", "Handle ID must be an integer", nullptr},
      {"closeCamera", EncodableValue(), "INVALID_ARGUMENT", "Handle ID must be an integer", nullptr},
      {"isOrvixCamera", big, "INVALID_ARGUMENT", "Handle ID must be an integer", nullptr},
      {"getDeviceName", EncodableValue(1.0), "INVALID_ARGUMENT", "Handle ID must be an integer", nullptr},
      {"getDeviceInterfaceType", List({EncodableValue(1)}), "INVALID_ARGUMENT", "Handle ID must be an integer", nullptr},
      {"releaseCameraHandle", one, "INVALID_ARGUMENT", "Handle ID must be an integer", nullptr},
      {"setLogLevel", one, "INVALID_ARGUMENT", "Log level must be an integer", nullptr},
      {"setLogFile", EncodableValue(1), "INVALID_ARGUMENT", "Folder path must be a string", nullptr},
      {"initializeCameraDevice", big, "INVALID_ARGUMENT", "Device index must be an integer", nullptr},
      {"getDevicePath", one, "ORVIXSDK_ERROR", "Failed to get device path", "Handle ID must be an integer"},
      {"getFormatList", big, "ORVIXSDK_ERROR", "Failed to get format list", "Handle ID must be an integer"},
      {"stopStreaming", one, "ORVIXSDK_ERROR", "Failed to stop streaming", "Handle ID must be an integer"},
      {"getUVCImageProcessing", List({EncodableValue(1), EncodableValue(2), EncodableValue(3)}), "ORVIXSDK_ERROR",
       "Failed to get UVC image processing", "Arguments must be a list of 2 elements: [handleId, propId]"},
      {"getUVCImageProcessing", List({EncodableValue(1), EncodableValue("0")}), "ORVIXSDK_ERROR",
       "Failed to get UVC image processing", "*"},
      {"getUVCImageProcessing", List({big, EncodableValue(0)}), "ORVIXSDK_ERROR", "Failed to get UVC image processing", "*"},
      {"setUVCImageProcessing", List({EncodableValue(1)}), "ORVIXSDK_ERROR", "Failed to set UVC image processing",
       "Arguments must be a list of 4 elements: [handleId, propId, value, flag]"},
      {"setISPImageProcessing", EncodableValue(), "ORVIXSDK_ERROR", "Failed to set ISP image processing",
       "Arguments must be a list of 3 elements: [handleId, propId, value]"},
      {"setISPImageProcessingDefault", EncodableValue(1), "ORVIXSDK_ERROR", "Failed to set ISP image processing default",
       "Arguments must be a list of 1 element: [handleId]"},
      {"getCurrentExposure", List({}), "ORVIXSDK_ERROR", "Failed to get current exposure",
       "Arguments must be a list of 1 element: [handleId]"},
      {"setFormat", List({EncodableValue(1)}), "ORVIXSDK_ERROR", "Failed to set format",
       "Arguments must be a list of 2 elements: [handleId, formatMap]"},
      {"startStreaming", List({EncodableValue(1), EncodableValue("YUY2"), EncodableValue(1920), EncodableValue(1080)}),
       "ORVIXSDK_ERROR", "Failed to start streaming", "*"},
      {"setMaxFPS", List({EncodableValue(1)}), "ORVIXSDK_ERROR", "Failed to set max FPS",
       "Arguments must be a list of 2 elements: [handleId, fps]"},
      {"setThroughPut", List({}), "ORVIXSDK_ERROR", "Failed to set throughput",
       "Arguments must be a list of 2 elements: [handleId, throughput]"},
      {"loadProfileConfig", List({EncodableValue(1), EncodableValue(2)}), "ORVIXSDK_ERROR",
       "Failed to load profile config", "*"},
      {"setOSPProfileFlag", List({EncodableValue(1)}), "ORVIXSDK_ERROR", "Failed to set OSP profile flag",
       "Arguments must be a list of 2 elements: [handleId, flag]"},
      {"getBootdataHeaderV2FromFile", EncodableValue(1), "ORVIXSDK_ERROR", "Failed to get BootdataHeaderV2 from file",
       "imgPath must be a string"},
      {"genericI2CRead", List({}), "ORVIXSDK_ERROR", "Failed to perform generic I2C read", "Arguments must be a map"},
      {"ap1302I2CRead", Map({{"handleId", EncodableValue(99)}}), "ORVIXSDK_ERROR", "Failed to perform AP1302 I2C read", "*"},
      {"sensorRegisterWrite", Map({{"handleId", EncodableValue(99)}, {"sid", EncodableValue(0x20)}, {"addr", big},
                                   {"data", EncodableValue(1)}}),
       "ORVIXSDK_ERROR", "Failed to perform sensor register write", "*"},
      {"genericI2CWrite",
       Map({{"handleId", EncodableValue(99)}, {"slvAddr", EncodableValue(0x54)}, {"regLen", EncodableValue(2)},
            {"regAddr", EncodableValue(0)}, {"dataLen", EncodableValue(1)}, {"data", EncodableValue("x")}}),
       "ORVIXSDK_ERROR", "Failed to perform generic I2C write", "Data must be a list"},
      {"gotoFX3ProgramMode", one, "ORVIXSDK_ERROR", "Failed to goto FX3 program mode", "Handle ID must be an integer"},
      {"checkProduct", one, "ORVIXSDK_ERROR", "Failed to check product", "Handle ID must be an integer"},
  };
  // All rows run against one engine. A failing row does not stop the loop, since every check is an
  // EXPECT except the string-type ASSERT.
  for (const auto& c : cases) {
    // Tags every failure message below with the method of the current row.
    SCOPED_TRACE(c.method);
    const auto reply = Call(c.method, c.arguments);
    ExpectError(reply, c.code, c.message);
    // No details expected: the value must stay null, since ReplyDecoder copies details only when
    // the reply carries some.
    if (!c.details) {
      EXPECT_TRUE(reply.value.IsNull());
    } else if (std::string(c.details) == "*") {
      // The wildcard accepts any non-empty string, for details whose text comes from a deeper
      // check.
      ASSERT_TRUE(std::holds_alternative<std::string>(reply.value));
      EXPECT_FALSE(std::get<std::string>(reply.value).empty());
    } else {
      // Otherwise the details must equal the row's text exactly.
      EXPECT_EQ(reply.value, EncodableValue(c.details));
    }
  }
}

// Every method that takes a handle, with one never issued: "INVALID_HANDLE" and no SDK call.
TEST_F(Dispatch, UnknownHandlesAreRefusedByEveryMethod) {
  // A handle that no call in this test has issued.
  const EncodableValue h(4242);
  const auto i = [](int v) { return EncodableValue(v); };
  // Each call's arguments are well-formed for its method, lists and maps included, so the handle
  // lookup is the only check left to fail.
  const std::vector<std::pair<const char*, EncodableValue>> calls = {
      {"openCamera", h}, {"closeCamera", h}, {"isOrvixCamera", h}, {"getDeviceName", h},
      {"getDeviceInterfaceType", h}, {"getFormatList", h}, {"setFormat", List({h, i(0)})},
      {"getDevicePath", h}, {"startStreaming", List({h, i(1), i(1920), i(1080)})}, {"stopStreaming", h},
      {"setUVCImageProcessing", List({h, i(0), i(1), i(0)})}, {"getUVCImageProcessing", List({h, i(0)})},
      {"getUVCImageProcessingRange", List({h, i(0)})}, {"setISPImageProcessing", List({h, i(0), i(1)})},
      {"setISPImageProcessingDefault", List({h})}, {"getISPImageProcessing", List({h, i(0)})},
      {"getISPImageProcessingRange", List({h, i(0)})}, {"getCurrentGain", List({h})},
      {"getCurrentExposure", List({h})}, {"getHardwareID", h}, {"getUSBDeviceSpeed", h}, {"resetUVC", h},
      {"getUSBFirmwareVersion", h}, {"getPAXSFirmwareVersion", h}, {"getSensorUniqueID", h},
      {"getSensorFirmwareVersion", h}, {"getMaxFPS", h}, {"setMaxFPS", List({h, i(30)})}, {"getThroughPut", h},
      {"setThroughPut", List({h, i(1)})}, {"loadProfileConfig", List({h, EncodableValue("{}")})},
      {"activateProfileStreaming", h}, {"activateProfileImageProcessing", h}, {"getOSPProfileConfig", h},
      {"setOSPProfileFlag", List({h, i(1)})}, {"getOSPProfileFlag", h}, {"resetOSPProfileConfig", h},
      {"getTimestamp", h}, {"resetTimestamp", h}, {"getFrameCount", h}, {"resetFrameCount", h},
      {"getDeviceProductType", h}, {"getHeaderVersion", h}, {"getBootdataHeaderV3", h},
      {"getBootdataHeaderV2", h}, {"gotoFX3ProgramMode", h}, {"cleanSensorFW", h},
      {"upgradeSensorFW", List({h, EncodableValue("/tmp/none.img")})}, {"checkProduct", h},
      {"genericI2CRead", Map({{"handleId", h}, {"slvAddr", i(0x54)}, {"regLen", i(2)}, {"regAddr", i(0)}, {"dataLen", i(4)}})},
      {"genericI2CWrite", Map({{"handleId", h}, {"slvAddr", i(0x54)}, {"regLen", i(2)}, {"regAddr", i(0)},
                               {"dataLen", i(1)}, {"data", List({i(7)})}})},
      {"sensorRegisterRead", Map({{"handleId", h}, {"sid", i(0x20)}, {"addr", i(0x3000)}})},
      {"sensorRegisterWrite", Map({{"handleId", h}, {"sid", i(0x20)}, {"addr", i(0x3000)}, {"data", i(1)}})},
      {"ap1302I2CRead", Map({{"handleId", h}, {"regAddr", i(0)}})},
      {"ap1302I2CWrite", Map({{"handleId", h}, {"regAddr", i(0)}, {"data", i(0)}})},
  };
  // Every call must be refused with null details.
  for (const auto& [method, arguments] : calls) {
    SCOPED_TRACE(method);
    const auto reply = Call(method, arguments);
    ExpectError(reply, "INVALID_HANDLE", "Camera handle not found");
    EXPECT_TRUE(reply.value.IsNull());
  }
  // A zero wait only counts the messages already sent: one reply per call must be there by now.
  EXPECT_TRUE(engine_->WaitForOutgoing(calls.size(), std::chrono::seconds(0)));
  // The check is equality, not at least: any message beyond the one reply per call, even an event,
  // would raise the count.
  EXPECT_EQ(engine_->Sent().size(), calls.size());  // no progress events either
}

// Random bytes and mutated calls: each gets exactly one reply (CallBytes checks), no crash.
TEST_F(Dispatch, RandomBytesGetOneCleanAnswerEach) {
  // A fixed seed gives the 300 rounds the same bytes on every run, so a failure can be replayed.
  std::mt19937 random(14);
  // A well-formed call that the odd rounds mutate.
  const auto valid = *flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(flutter::MethodCall<EncodableValue>(
      "getDeviceName", std::make_unique<EncodableValue>(EncodableValue(1))));
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes;
    // Even rounds send pure noise of 0 to 63 bytes, the empty message included. Odd rounds send
    // the valid call with one byte replaced; the new byte may equal the old one and leave the call
    // valid.
    if (round % 2 == 0) {
      bytes.resize(random() % 64);
      for (auto& b : bytes) b = static_cast<uint8_t>(random());
    } else {
      bytes = valid;
      bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    }
    // CallBytes fails the test on a missing or second reply.
    const auto reply = CallBytes(bytes);
    // An empty reply means not implemented and is allowed. Any other reply must decode as a
    // response envelope.
    if (!reply.empty()) {
      EXPECT_NE(DecodeReply(reply).kind, "malformed");
    }
  }
}

}  // namespace
