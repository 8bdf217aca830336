// Lifecycle, streaming, controls, information, profiles, headers and registers on emulated cameras.
#include "plugin_engine.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using CameraMethods = PluginEngine;

// Unwraps a reply value as a map and returns the entry under `key`; a value that is not a map, or
// a missing key, throws, and the test is then reported as failed.
const EncodableValue& At(const EncodableValue& map, const char* key) {
  return std::get<EncodableMap>(map).at(EncodableValue(key));
}

// Follows one camera's handles from discovery to release; the expected discovery list gives the
// three emulated cameras their indices, 0 PAXI, 1 PAXS and 2 the plain UVC camera.
TEST_F(CameraMethods, LifecycleFromDiscoveryToRelease) {
  ExpectSuccess(Call("discoverCameraDevices"),
                List({EncodableValue("PAXI AR0822 Camera-A1B2C"), EncodableValue("PAXS AR0234 Camera-D4E5F"),
                      EncodableValue("Generic USB Camera")}));
  const int first = Handle(kPaxi, false);
  // Asking twice for the same camera yields two distinct handles, numbered one after the other.
  const int second = Handle(kPaxi, false);
  EXPECT_EQ(second, first + 1);
  ExpectSuccess(Call("releaseCameraHandle", I(first)), EncodableValue(true));
  // The handle is already gone, so the second release is answered with success and false rather
  // than with an error.
  ExpectSuccess(Call("releaseCameraHandle", I(first)), EncodableValue(false));
  // `first` was freed, yet the new handle continues from `second`, so a number is never handed out
  // twice.
  EXPECT_EQ(Handle(kUvc, false), second + 1);  // released handles are not issued again

  // Index 3 lies past the three discovered devices (0 to 2), so no device is created and the error
  // carries a null value.
  const auto missing = Call("initializeCameraDevice", I(3));
  ExpectError(missing, "ORVIXSDK_ERROR", "Failed to create camera device");
  EXPECT_TRUE(missing.value.IsNull());

  ExpectSuccess(Call("isOrvixCamera", I(second)), I(0));
  ExpectSuccess(Call("getDeviceName", I(second)), EncodableValue("PAXI AR0822 Camera"));
  ExpectSuccess(Call("getDeviceInterfaceType", I(second)), EncodableValue("USB"));
  EXPECT_EQ(Call("getDevicePath", I(second)).kind, "success");
  // Not open: the start fails and is answered with the SDK's result.
  const auto start = Call("startStreaming", List({I(second), I(0), I(1920), I(1080)}));
  ExpectError(start, "ORVIXSDK_ERROR", "Failed to start streaming");
  // The error's details hold the SDK's own return code, which is negative for this failure.
  EXPECT_LT(std::get<int32_t>(start.value), 0);
  ExpectSuccess(Call("openCamera", I(second)), I(0));
  ExpectSuccess(Call("closeCamera", I(second)), I(0));
  ExpectSuccess(Call("openCamera", I(second)), I(0));  // a closed camera opens again under its handle
}

// The PAXI camera offers seven formats, and each map's "index" equals its position in the list.
TEST_F(CameraMethods, FormatsAndStreaming) {
  const int camera = Handle(kPaxi);
  const auto formats = Call("getFormatList", I(camera));
  ASSERT_EQ(formats.kind, "success");
  const auto& list = std::get<EncodableList>(formats.value);
  ASSERT_EQ(list.size(), 7u);
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(At(list[i], "index"), I(static_cast<int>(i)));
  // mediatypeIdx is copied from the reply itself, so only the other five fields are pinned, for
  // example index 2 as 1920x1080 YUY2 at 30.
  EXPECT_EQ(list[2], Map({{"index", I(2)}, {"mediatypeIdx", At(list[2], "mediatypeIdx")}, {"width", I(1920)},
                          {"height", I(1080)}, {"framerate", I(30)}, {"format", I(OX_FORMAT_YUY2)}}));

  ExpectSuccess(Call("setFormat", List({I(camera), I(2)})), I(0));
  // With seven formats the valid indices are 0 to 6, so 7 is the first one outside the list.
  const auto outside = Call("setFormat", List({I(camera), I(7)}));
  ExpectError(outside, "ORVIXSDK_ERROR", "Failed to set format");
  // Streaming starts once format 2 is set; stopping it right after is also answered with 0.
  ExpectSuccess(Call("startStreaming", List({I(camera), I(1), I(1920), I(1080)})), I(0));
  ExpectSuccess(Call("stopStreaming", I(camera)), I(0));
}

// Round trips of ISP and UVC controls, followed by the information getters; the UVC camera answers
// the PAXI-only calls with errors.
TEST_F(CameraMethods, ControlsAndInformation) {
  const int paxi = Handle(kPaxi);
  const int uvc = Handle(kUvc);
  // Writing brightness 5 and reading it back shows the value held in the device, and the reply
  // comes as a map under "value".
  ExpectSuccess(Call("setISPImageProcessing", List({I(paxi), I(OX_ISP_BRIGHTNESS), I(5)})), I(0));
  const auto brightness = Call("getISPImageProcessing", List({I(paxi), I(OX_ISP_BRIGHTNESS)}));
  ASSERT_EQ(brightness.kind, "success");
  EXPECT_EQ(At(brightness.value, "value"), I(5));
  const auto range = Call("getISPImageProcessingRange", List({I(paxi), I(OX_ISP_BRIGHTNESS)}));
  ASSERT_EQ(range.kind, "success");
  // Only the number of entries in the range map is checked (four), not their names.
  EXPECT_EQ(std::get<EncodableMap>(range.value).size(), 4u);
  ExpectSuccess(Call("setISPImageProcessingDefault", List({I(paxi)})), I(0));

  ExpectSuccess(Call("setUVCImageProcessing", List({I(uvc), I(OX_UVC_BRIGHTNESS), I(10), I(0)})), I(0));
  const auto uvcValue = Call("getUVCImageProcessing", List({I(uvc), I(OX_UVC_BRIGHTNESS)}));
  ASSERT_EQ(uvcValue.kind, "success");
  EXPECT_EQ(At(uvcValue.value, "value"), I(10));
  const auto uvcRange = Call("getUVCImageProcessingRange", List({I(uvc), I(OX_UVC_BRIGHTNESS)}));
  ASSERT_EQ(uvcRange.kind, "success");
  // The range is only required to be non-empty, min strictly below max, so an emulated range of
  // any width passes.
  EXPECT_LT(std::get<int32_t>(At(uvcRange.value, "min")), std::get<int32_t>(At(uvcRange.value, "max")));

  // Checked getters answer a value or the failure with the SDK's result; none is answered twice.
  for (const char* method : {"getHardwareID", "getUSBFirmwareVersion", "getSensorUniqueID", "getSensorFirmwareVersion"}) {
    // Each of these getters must answer with a string on the PAXI camera.
    const auto reply = Call(method, I(paxi));
    EXPECT_EQ(reply.kind, "success") << method;
    EXPECT_TRUE(std::holds_alternative<std::string>(reply.value)) << method;
  }
  ExpectSuccess(Call("getUSBDeviceSpeed", I(paxi)), I(OX_USB_SUPER_SPEED));
  ExpectSuccess(Call("getDeviceProductType", I(uvc)), I(OX_PRODUCT_GENERIC_UVC));
  // The plain UVC camera has no boot header, so it reports version -1 as a success, not as an
  // error.
  ExpectSuccess(Call("getHeaderVersion", I(uvc)), I(-1));
  const auto paxs = Call("getPAXSFirmwareVersion", I(uvc));
  // The UVC camera has no PAXS firmware, so this fails, with -1 as details.
  ExpectError(paxs, "ORVIXSDK_ERROR", "Failed to get PAXS firmware version");
  EXPECT_EQ(paxs.value, I(-1));
  const auto timestamp = Call("getTimestamp", I(paxi));
  // The timestamp may fail on the emulator; only a successful reply is held to carrying a double.
  if (timestamp.kind == "success") { EXPECT_TRUE(std::holds_alternative<double>(timestamp.value)); }
  // These calls return the SDK's integer whether it succeeded or not, so only the type of the
  // value is checked.
  for (const char* method : {"resetUVC", "resetTimestamp", "resetFrameCount", "activateProfileStreaming"}) {
    EXPECT_TRUE(std::holds_alternative<int32_t>(Call(method, I(uvc)).value)) << method;  // pass-through
  }
  const auto gain = Call("getCurrentGain", List({I(uvc)}));
  // The current gain cannot be read from the UVC camera, and the error carries -1.
  ExpectError(gain, "ORVIXSDK_ERROR", "Failed to get current gain");
  EXPECT_EQ(gain.value, I(-1));
}

TEST_F(CameraMethods, HeadersAndProfiles) {
  const int paxi = Handle(kPaxi);
  const int version = std::get<int32_t>(Call("getHeaderVersion", I(paxi)).value);
  // The header getter depends on the reported version; any value other than 2 or 3 stops the test
  // here.
  ASSERT_TRUE(version == 2 || version == 3);
  const auto header = Call(version == 3 ? "getBootdataHeaderV3" : "getBootdataHeaderV2", I(paxi));
  ASSERT_EQ(header.kind, "success");
  EXPECT_EQ(At(header.value, "headerVersion"), I(version));
  if (version == 3) {
    // The V3 header carries the sensor fuse id as a 32-character string and the RM firmware
    // version as a two-element list.
    EXPECT_EQ(std::get<std::string>(At(header.value, "sensorFuseId")).size(), 32u);
    EXPECT_EQ(std::get<EncodableList>(At(header.value, "rmFwVersion")).size(), 2u);
  }
  // Opening a path that does not exist fails, with -1 as details.
  const auto fromFile = Call("getBootdataHeaderV3FromFile", EncodableValue("/nonexistent/image.bin"));
  ExpectError(fromFile, "ORVIXSDK_ERROR", "Failed to get BootdataHeaderV3 from file");
  EXPECT_EQ(fromFile.value, I(-1));

  const auto profile = Call("getOSPProfileConfig", I(paxi));
  // Either reply is accepted; only a third kind of answer, such as not implemented, fails.
  EXPECT_TRUE(profile.kind == "success" || profile.code == "ORVIXSDK_ERROR");
  // Text that is not JSON must not load, and the SDK's negative code is the reply value.
  EXPECT_LT(std::get<int32_t>(Call("loadProfileConfig", List({I(paxi), EncodableValue("not json")})).value), 0);
}

TEST_F(CameraMethods, RegisterAccess) {
  const int paxi = Handle(kPaxi);
  // Reads 4 bytes from register 0 of the device at 0x54 with a 2-byte register address, and the
  // reply lists exactly dataLen values.
  const auto read = Call("genericI2CRead", Map({{"handleId", I(paxi)}, {"slvAddr", I(0x54)}, {"regLen", I(2)},
                                                 {"regAddr", I(0)}, {"dataLen", I(4)}}));
  ASSERT_EQ(read.kind, "success");
  EXPECT_EQ(std::get<EncodableList>(read.value).size(), 4u);
  const auto empty = Call("genericI2CRead", Map({{"handleId", I(paxi)}, {"slvAddr", I(0x54)}, {"regLen", I(2)},
                                                  {"regAddr", I(0)}, {"dataLen", I(0)}}));
  // A zero-length read may fail, but when it succeeds it must answer an empty list.
  if (empty.kind == "success") { EXPECT_EQ(empty.value, List({})); }

  // A data list shorter than dataLen is refused before the SDK could read past it.
  const auto shortWrite = Call("genericI2CWrite", Map({{"handleId", I(paxi)}, {"slvAddr", I(0x54)}, {"regLen", I(2)},
                                                        {"regAddr", I(0x100)}, {"dataLen", I(4)}, {"data", List({I(1)})}}));
  ExpectError(shortWrite, "ORVIXSDK_ERROR", "Failed to perform generic I2C write");
  // The details name the reason, so a caller can tell this refusal apart from a device failure.
  EXPECT_EQ(shortWrite.value, EncodableValue("Data list is shorter than dataLen"));

  // Writing 0x0123 to AP1302 register 0x7000 and reading it back as the same value shows the
  // emulator keeps the register.
  ExpectSuccess(Call("ap1302I2CWrite", Map({{"handleId", I(paxi)}, {"regAddr", I(0x7000)}, {"data", I(0x0123)}})),
                EncodableValue(true));
  ExpectSuccess(Call("ap1302I2CRead", Map({{"handleId", I(paxi)}, {"regAddr", I(0x7000)}})), I(0x0123));
  const auto chip = Call("sensorRegisterRead", Map({{"handleId", I(paxi)}, {"sid", I(0x20)}, {"addr", I(0x3000)}}));
  // The emulated sensor may not answer at sid 0x20, so an I2C_ERROR is accepted as well.
  EXPECT_TRUE(chip.kind == "success" || chip.code == "I2C_ERROR");

  const int uvc = Handle(kUvc);
  // The plain camera has no AP1302: its read fails with -1 as details, while its write is answered
  // with success and false.
  const auto failed = Call("ap1302I2CRead", Map({{"handleId", I(uvc)}, {"regAddr", I(0)}}));
  ExpectError(failed, "I2C_ERROR", "AP1302 I2C read failed");
  EXPECT_EQ(failed.value, I(-1));
  ExpectSuccess(Call("ap1302I2CWrite", Map({{"handleId", I(uvc)}, {"regAddr", I(0)}, {"data", I(0)}})),
                EncodableValue(false));
}

// Every channel integer bound for a narrower SDK parameter: a value that does not fit is answered
// with the method's argument error and reaches nothing; the device keeps what it had.
TEST_F(CameraMethods, IntegersThatDoNotFitTheSdkParameterAreRefused) {
  const int paxi = Handle(kPaxi);
  // Builds the argument map for the generic I2C calls, always on the PAXI handle.
  const auto i2c = [&](int slvAddr, int regLen, int regAddr, int dataLen) {
    return EncodableMap{{EncodableValue("handleId"), I(paxi)}, {EncodableValue("slvAddr"), I(slvAddr)},
                        {EncodableValue("regLen"), I(regLen)}, {EncodableValue("regAddr"), I(regAddr)},
                        {EncodableValue("dataLen"), I(dataLen)}};
  };
  // Takes the map by value, so adding "data" never changes the map it was built from.
  const auto withData = [](EncodableMap map, EncodableList data) {
    map[EncodableValue("data")] = EncodableValue(std::move(data));
    return EncodableValue(map);
  };
  // What each refused call could have changed, read back before and after.
  const auto state = [&] {
    // Reads back max FPS, throughput, AP1302 register 0x7000 and the 4 bytes at 0x100, the places
    // the refused calls would otherwise have written.
    return EncodableList{Call("getMaxFPS", I(paxi)).value, Call("getThroughPut", I(paxi)).value,
                         Call("ap1302I2CRead", Map({{"handleId", I(paxi)}, {"regAddr", I(0x7000)}})).value,
                         Call("genericI2CRead", EncodableValue(i2c(0x54, 2, 0x100, 4))).value};
  };
  // Snapshot taken before any refused call, so that the state compared at the end covers every
  // case.
  const EncodableList before = state();
  struct Case {
    const char* method;
    EncodableValue arguments;
    const char* failure;
    const char* details;
  };
  // Each value out of range would truncate to one that fits, for example 271 to 15 in a byte and
  // 0x17000 to 0x7000 in 16 bits, the very register state() reads; the details give the value
  // received in decimal, 0x17000 being 94208.
  const Case cases[] = {
      {"setMaxFPS", List({I(paxi), I(271)}), "Failed to set max FPS", "fps must be from 0 to 255, not 271"},
      {"setMaxFPS", List({I(paxi), I(-1)}), "Failed to set max FPS", "fps must be from 0 to 255, not -1"},
      {"setThroughPut", List({I(paxi), I(65536 + 300)}), "Failed to set throughput",
       "throughput must be from 0 to 65535, not 65836"},
      {"ap1302I2CWrite", Map({{"handleId", I(paxi)}, {"regAddr", I(0x17000)}, {"data", I(1)}}),
       "Failed to perform AP1302 I2C write", "regAddr must be from 0 to 65535, not 94208"},
      {"ap1302I2CWrite", Map({{"handleId", I(paxi)}, {"regAddr", I(0x7000)}, {"data", I(0x10123)}}),
       "Failed to perform AP1302 I2C write", "data must be from 0 to 65535, not 65827"},
      {"ap1302I2CRead", Map({{"handleId", I(paxi)}, {"regAddr", I(-1)}}), "Failed to perform AP1302 I2C read",
       "regAddr must be from 0 to 65535, not -1"},
      {"sensorRegisterRead", Map({{"handleId", I(paxi)}, {"sid", I(0x10020)}, {"addr", I(0x3000)}}),
       "Failed to perform sensor register read", "sid must be from 0 to 65535, not 65568"},
      {"sensorRegisterWrite", Map({{"handleId", I(paxi)}, {"sid", I(0x20)}, {"addr", I(0x13070)}, {"data", I(1)}}),
       "Failed to perform sensor register write", "addr must be from 0 to 65535, not 77936"},
      {"sensorRegisterWrite", Map({{"handleId", I(paxi)}, {"sid", I(0x20)}, {"addr", I(0x3070)}, {"data", I(0x10001)}}),
       "Failed to perform sensor register write", "data must be from 0 to 65535, not 65537"},
      {"genericI2CRead", EncodableValue(i2c(0x154, 2, 0x100, 4)), "Failed to perform generic I2C read",
       "slvAddr must be from 0 to 255, not 340"},
      {"genericI2CRead", EncodableValue(i2c(0x54, 258, 0x100, 4)), "Failed to perform generic I2C read",
       "regLen must be from 0 to 255, not 258"},
      {"genericI2CRead", EncodableValue(i2c(0x54, 2, 0x10100, 4)), "Failed to perform generic I2C read",
       "regAddr must be from 0 to 65535, not 65792"},
      {"genericI2CRead", EncodableValue(i2c(0x54, 2, 0x100, 65540)), "Failed to perform generic I2C read",
       "dataLen must be from 0 to 65535, not 65540"},
      {"genericI2CWrite", withData(i2c(0x54, 2, 0x100, 2), {I(0x1AB), I(0xCD)}), "Failed to perform generic I2C write",
       "data byte must be from 0 to 255, not 427"},
      {"genericI2CWrite", withData(i2c(0x54, 2, 0x100, 2), {I(-1), I(0xCD)}), "Failed to perform generic I2C write",
       "data byte must be from 0 to 255, not -1"},
  };
  for (const Case& c : cases) {
    const auto reply = Call(c.method, c.arguments);
    ExpectError(reply, "ORVIXSDK_ERROR", c.failure);
    // The details string carries both the allowed range and the value received.
    EXPECT_EQ(reply.value, EncodableValue(c.details)) << c.method;
  }
  // Types that hold the value pass it on, for the SDK to judge: an OSP flag travels as one byte, a
  // device address in seven bits (0xD4 would otherwise reach 0x54).
  ExpectSuccess(Call("setOSPProfileFlag", List({I(paxi), I(0x102)})), I(-1));
  // Address 0xD4 also passes the range check, and the write is answered false instead of reaching
  // 0x54 and changing the bytes compared below.
  ExpectSuccess(Call("genericI2CWrite", withData(i2c(0xD4, 2, 0x100, 2), {I(0xAB), I(0xCD)})), EncodableValue(false));
  // Four values read back unchanged prove that neither the refused calls nor the two passed on
  // reached the device's state.
  EXPECT_EQ(state(), before);
}

}  // namespace

namespace {

// Encodes a method call the way the Dart side would, so it can go straight to Deliver; the
// encoder's result is dereferenced without being checked.
std::vector<uint8_t> EncodeCall(const std::string& method, flutter::EncodableValue arguments) {
  return *flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(
      flutter::MethodCall<flutter::EncodableValue>(method, std::make_unique<flutter::EncodableValue>(arguments)));
}

// The ids of the replies sent, in the order sent.
std::vector<int> ReplyOrder(const flutter_testing::TestEngine& engine) {
  // Sent messages with a reply_to of 0 are not replies, so they are left out.
  std::vector<int> order;
  for (const auto& sent : engine.Sent()) {
    if (sent.reply_to != 0) order.push_back(sent.reply_to);
  }
  return order;
}

}  // namespace

// A start that waits for the first frame runs on the camera's worker: the platform thread answers
// meanwhile, and one camera's calls are answered in the order they came, whatever thread ran them.
TEST_F(PluginEngine, BlockingCallsLeaveThePlatformThreadFreeAndKeepEachCamerasOrder) {
  const int paxi = Handle(kPaxi);
  const int uvc = Handle(kUvc);
  // A format is set first so that the start that follows has a stream to wait on.
  ASSERT_EQ(Call("setFormat", List({I(paxi), I(0)})).value, I(0));
  // Deliver returns the message id without waiting, so all five calls are in flight together.
  const int start = engine_->Deliver("orvixsdk", EncodeCall("startStreaming", List({I(paxi), I(0), I(0), I(0)})));
  const int version = engine_->Deliver("orvixsdk", EncodeCall("getOrvixSDKVersion", flutter::EncodableValue()));
  const int name = engine_->Deliver("orvixsdk", EncodeCall("getDeviceName", I(paxi)));
  const int stop = engine_->Deliver("orvixsdk", EncodeCall("stopStreaming", I(paxi)));
  const int other = engine_->Deliver("orvixsdk", EncodeCall("getDeviceName", I(uvc)));
  // Every reply must arrive within 30 seconds, so a start that never gets a frame fails here
  // rather than hanging.
  for (int id : {start, version, name, stop, other}) ASSERT_TRUE(engine_->WaitForReply(id, std::chrono::seconds(30)));
  engine_->RunOnPlatformThread([] {});
  const auto order = ReplyOrder(*engine_);
  // An id missing from the list maps to order.size(), past every id that was sent.
  auto position = [&](int id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
  // The version call has no camera, so it is answered while the start still waits for its frame.
  EXPECT_LT(position(version), position(start));  // answered while the start waited
  EXPECT_LT(position(start), position(name));
  EXPECT_LT(position(name), position(stop));
  // A zero timeout only collects a reply that has already come in, which the loop above
  // guarantees.
  ExpectSuccess(DecodeReply(*engine_->WaitForReply(start, std::chrono::seconds(0))), I(0));
  ExpectSuccess(DecodeReply(*engine_->WaitForReply(stop, std::chrono::seconds(0))), I(0));
}
