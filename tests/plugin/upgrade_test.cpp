// Firmware methods through bytes: immediate refusals, late answers from the worker, progress events.
#include <cstdint>
#include <vector>

#include "plugin_engine.h"
#include "temp_file.h"

namespace {

using flutter::EncodableValue;
using Upgrades = PluginEngine;

// The late answer of call `id`, after the worker has run.
Reply LateReply(flutter_testing::TestEngine& engine, int id) {
  auto bytes = engine.WaitForReply(id, std::chrono::seconds(120));
  EXPECT_TRUE(bytes.has_value());
  return DecodeReply(bytes.value_or(std::vector<uint8_t>{}));
}

int Deliver(flutter_testing::TestEngine& engine, const std::string& method, EncodableValue arguments) {
  return engine.Deliver("orvixsdk", *flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(
                                        flutter::MethodCall<EncodableValue>(method, std::make_unique<EncodableValue>(arguments))));
}

TEST_F(Upgrades, ArgumentErrorsAreAnsweredAtOnce) {
  struct Case {
    const char* method;
    EncodableValue arguments;
    const char* message;
  };
  const Case cases[] = {
      {"upgradeFX3FW", List({EncodableValue("1"), EncodableValue("/tmp/fw.img")}), "Exception in OxUpgradeFX3FW: "},
      {"upgradeFX3FW", List({I(1)}),
       "Exception in OxUpgradeFX3FW: Arguments must be a list of 2 elements: [target, imgPath]"},
      {"upgradeSensorFW", EncodableValue(),
       "Exception in OxUpgradeSensorFW: Arguments must be a list of 2 elements: [handleId, imgPath]"},
      {"upgradeSensorFW", List({I(1), I(2)}), "Exception in OxUpgradeSensorFW: "},
  };
  for (const auto& c : cases) {
    const auto reply = Call(c.method, c.arguments);
    EXPECT_EQ(reply.code, "ORVIXSDK_ERROR");
    EXPECT_EQ(reply.message.rfind(c.message, 0), 0u) << reply.message;
    EXPECT_GT(reply.message.size(), std::string("Exception in OxUpgradeFX3FW: ").size());
    EXPECT_TRUE(reply.value.IsNull());
  }
}

TEST_F(Upgrades, ReleasedHandleIsRefusedWithoutAWorker) {
  const int handle = Handle(kPaxi, false);
  ASSERT_EQ(Call("releaseCameraHandle", I(handle)).value, EncodableValue(true));
  const size_t before = engine_->Sent().size();
  ExpectError(Call("upgradeSensorFW", List({I(handle), EncodableValue("/tmp/x.img")})), "INVALID_HANDLE",
              "Camera handle not found");
  EXPECT_FALSE(engine_->WaitForOutgoing(before + 2, std::chrono::milliseconds(300)));  // no event, no 2nd answer
}

TEST_F(Upgrades, FailedFX3UpgradeAnswersFalseLater) {
  const int id = Deliver(*engine_, "upgradeFX3FW", List({I(OX_FX3_TARGET_RAM), EncodableValue("/nonexistent/fw.img")}));
  ExpectSuccess(LateReply(*engine_, id), EncodableValue(false));
  engine_->RunOnPlatformThread([] {});
  EXPECT_EQ(engine_->RepliesTo(id), 1);
}

TEST_F(Upgrades, ProgramModeCleanAndProductCheck) {
  const int uvc = Handle(kUvc);
  ExpectSuccess(Call("gotoFX3ProgramMode", I(uvc)), I(-1));
  ExpectSuccess(Call("cleanSensorFW", I(uvc)), I(-1));
  const auto check = Call("checkProduct", I(uvc));
  ExpectError(check, "ORVIXSDK_ERROR", "Failed to check product");
  EXPECT_EQ(check.value, I(-1));
}

TEST_F(Upgrades, PaxiImageOf300BytesReportsProgressThenTrue) {
  std::vector<uint8_t> bytes(300, 0x5a);
  bytes[0] = 2;  // a version-2 header: no fuse-ID or checksum update after the write
  const TempFile image("plugin_paxi_300.img", bytes);
  const std::string path = image.Path();
  const int paxi = Handle(kPaxi);
  const size_t before = engine_->Sent().size();
  const int id = Deliver(*engine_, "upgradeSensorFW", List({I(paxi), EncodableValue(path)}));
  ExpectSuccess(LateReply(*engine_, id), EncodableValue(true));
  const auto sent = engine_->Sent();
  std::vector<EncodableValue> events;
  for (size_t i = before; i < sent.size(); ++i) {
    if (sent[i].reply_to == id) {
      EXPECT_EQ(i, sent.size() - 1);  // the answer comes after every event
      continue;
    }
    auto call = flutter::StandardMethodCodec::GetInstance().DecodeMethodCall(sent[i].bytes.data(), sent[i].bytes.size());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->method_name(), "onProgressUpdate");
    events.push_back(*call->arguments());
  }
  std::vector<EncodableValue> expected;
  for (int p : {33, 66, 100}) expected.push_back(Map({{"type", EncodableValue("sensor_upgrade_progress")}, {"progress", I(p)}}));
  EXPECT_EQ(events, expected);
}

}  // namespace
