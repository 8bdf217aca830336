// The upgrade worker with stand-in SDK calls: events in the order produced, then the one answer;
// exceptions answered with their texts; progress lines in the log.
#include <gtest/gtest.h>
#include <spdlog/details/os.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "flutter/plugin_registrar.h"
#include "flutter/standard_method_codec.h"
#include "platform_result.h"
#include "plugin_log.h"
#include "testing/test_engine.h"
#include "upgrade_job.h"

namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;
using orvixsdk::UpgradeJob;

struct Decoded {
  std::string method;
  EncodableValue arguments;
};

class UpgradeWorker : public ::testing::Test {
 protected:
  // A channel "orvixsdk" on the engine whose calls start a job running `upgrade`.
  void SetUp() override {
    engine_.RunOnPlatformThread([&] {
      platform_ = std::make_unique<orvixsdk::PlatformThread>();
      registrar_ = std::make_unique<flutter::PluginRegistrar>(engine_.registrar());
      channel_ = std::make_shared<flutter::MethodChannel<EncodableValue>>(
          registrar_->messenger(), "orvixsdk", &flutter::StandardMethodCodec::GetInstance());
      channel_->SetMethodCallHandler([this](const auto&, orvixsdk::MethodResult result) {
        auto job = std::make_unique<UpgradeJob>(
            UpgradeJob{kind_, channel_, platform_->runner(), upgrade_,
                       orvixsdk::AnswerOnPlatformThread(std::move(result), platform_->runner())});
        orvixsdk::StartUpgradeJob(job);
      });
    });
  }
  void TearDown() override {
    engine_.RunOnPlatformThread([&] {
      channel_.reset();
      registrar_.reset();
      platform_.reset();
    });
    EXPECT_TRUE(engine_.Violations().empty()) << engine_.Violations().front();
  }

  // Starts the job and returns everything sent up to and including its answer.
  std::vector<flutter_testing::Outgoing> Run() {
    const int id = engine_.Deliver("orvixsdk", *flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(
                                                   flutter::MethodCall<EncodableValue>("upgrade", nullptr)));
    EXPECT_TRUE(engine_.WaitForReply(id, std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(engine_.RepliesTo(id), 1);
    return engine_.Sent();
  }

  flutter_testing::TestEngine engine_;
  std::unique_ptr<orvixsdk::PlatformThread> platform_;
  std::unique_ptr<flutter::PluginRegistrar> registrar_;
  std::shared_ptr<flutter::MethodChannel<EncodableValue>> channel_;
  const orvixsdk::UpgradeKind* kind_ = &orvixsdk::kFX3Upgrade;
  std::function<int(std::function<void(int)>)> upgrade_;
};

TEST_F(UpgradeWorker, EventsInOrderThenTheAnswer) {
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  sink->set_pattern("%v");
  orvixsdk::PluginLog()->sinks().push_back(sink);
  orvixsdk::PluginLog()->set_level(spdlog::level::debug);
  upgrade_ = [](std::function<void(int)> progress) {
    for (int p : {0, 50, 99, 100}) progress(p);
    return 0;
  };
  const auto sent = Run();
  ASSERT_EQ(sent.size(), 5u);
  const int expected[] = {0, 50, 99, 100};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sent[i].reply_to, 0);
    EXPECT_EQ(sent[i].channel, "orvixsdk");
    auto call = flutter::StandardMethodCodec::GetInstance().DecodeMethodCall(sent[i].bytes.data(), sent[i].bytes.size());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->method_name(), "onProgressUpdate");
    EXPECT_EQ(*call->arguments(), EncodableValue(EncodableMap{{EncodableValue("type"), EncodableValue("fx3_upgrade_progress")},
                                                             {EncodableValue("progress"), EncodableValue(expected[i])}}));
  }
  const EncodableValue yes(true);
  EXPECT_EQ(sent[4].bytes, *flutter::StandardMethodCodec::GetInstance().EncodeSuccessEnvelope(&yes));
  const auto lines = sink->last_formatted();
  ASSERT_EQ(lines.size(), 4u);
  // Each line ends as the platform's text lines do ("\r\n" on Windows).
  EXPECT_EQ(lines[1], std::string("[ORVIXSDK] FX3 upgrade progress: 50%") + spdlog::details::os::default_eol);
  orvixsdk::PluginLog()->sinks().pop_back();
}

TEST_F(UpgradeWorker, FailuresAndExceptions) {
  struct Case {
    const orvixsdk::UpgradeKind* kind;
    std::function<int(std::function<void(int)>)> upgrade;
    std::vector<uint8_t> answer;
  };
  const auto& codec = flutter::StandardMethodCodec::GetInstance();
  const EncodableValue no(false);
  const Case cases[] = {
      {&orvixsdk::kSensorUpgrade, [](auto) { return -1; }, *codec.EncodeSuccessEnvelope(&no)},
      {&orvixsdk::kFX3Upgrade, [](auto) -> int { throw std::runtime_error("boom"); },
       *codec.EncodeErrorEnvelope("ORVIXSDK_ERROR", "Exception in OxUpgradeFX3FW: boom")},
      {&orvixsdk::kSensorUpgrade, [](auto progress) -> int { progress(10); throw 7; },
       *codec.EncodeErrorEnvelope("ORVIXSDK_ERROR", "Unknown exception in OxUpgradeSensorFW")},
  };
  size_t seen = 0;
  for (const auto& c : cases) {
    kind_ = c.kind;
    upgrade_ = c.upgrade;
    const auto sent = Run();
    EXPECT_EQ(sent.back().bytes, c.answer);
    seen = sent.size();
  }
  EXPECT_EQ(seen, 4u);  // three answers and the one event
}

// Events and a late answer after the engine went away are dropped, not sent to a dead engine.
TEST(UpgradeWorkerShutdown, AfterTheEngineIsGone) {
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<bool> done{false};
  {
    flutter_testing::TestEngine engine;
    std::shared_ptr<flutter::MethodChannel<EncodableValue>> channel;
    std::unique_ptr<flutter::PluginRegistrar> registrar;
    engine.RunOnPlatformThread([&] {
      registrar = std::make_unique<flutter::PluginRegistrar>(engine.registrar());
      channel = std::make_shared<flutter::MethodChannel<EncodableValue>>(registrar->messenger(), "orvixsdk",
                                                                           &flutter::StandardMethodCodec::GetInstance());
      channel->SetMethodCallHandler([&, released](const auto&, orvixsdk::MethodResult result) {
        auto job = std::make_unique<UpgradeJob>(UpgradeJob{&orvixsdk::kFX3Upgrade, nullptr, {},
                                                           [released, &done](std::function<void(int)> progress) {
                                                             released.wait();
                                                             progress(100);
                                                             done = true;
                                                             return 0;
                                                           },
                                                           std::move(result)});
        orvixsdk::StartUpgradeJob(job);
      });
    });
    engine.Deliver("orvixsdk", *flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(
                                   flutter::MethodCall<EncodableValue>("upgrade", nullptr)));
    engine.RunOnPlatformThread([&] {
      channel.reset();
      registrar.reset();
    });
  }
  release.set_value();
  while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The engine's rule is kept by the test engine: a progress event sent straight from the worker, as
// the plugin once did, is caught; the same event posted to the platform thread is not.
TEST(EngineThreadRules, AnOffThreadSendIsCaught) {
  flutter_testing::TestEngine engine;
  std::unique_ptr<orvixsdk::PlatformThread> platform;
  std::unique_ptr<flutter::PluginRegistrar> registrar;
  std::shared_ptr<flutter::MethodChannel<EncodableValue>> channel;
  engine.RunOnPlatformThread([&] {
    platform = std::make_unique<orvixsdk::PlatformThread>();
    registrar = std::make_unique<flutter::PluginRegistrar>(engine.registrar());
    channel = std::make_shared<flutter::MethodChannel<EncodableValue>>(registrar->messenger(), "orvixsdk",
                                                                         &flutter::StandardMethodCodec::GetInstance());
  });
  auto progress = [&] {
    return std::make_unique<EncodableValue>(EncodableMap{{EncodableValue("type"), EncodableValue("fx3_upgrade_progress")},
                                                         {EncodableValue("progress"), EncodableValue(50)}});
  };
  std::thread([&] { channel->InvokeMethod("onProgressUpdate", progress()); }).join();
  ASSERT_EQ(engine.Violations(), std::vector<std::string>{"FlutterDesktopMessengerSend on orvixsdk"});
  std::thread([&] {
    platform->runner().Post([&, arguments = std::shared_ptr<EncodableValue>(progress())] {
      channel->InvokeMethod("onProgressUpdate", std::make_unique<EncodableValue>(*arguments));
    });
  }).join();
  EXPECT_TRUE(engine.WaitForOutgoing(2, std::chrono::seconds(5)));
  EXPECT_EQ(engine.Violations().size(), 1u);
  engine.RunOnPlatformThread([&] {
    channel.reset();
    registrar.reset();
    platform.reset();
  });
}

// A task posted after its PlatformThread is gone is dropped, not run.
TEST(EngineThreadRules, TasksOfAGonePlatformThreadAreDropped) {
  flutter_testing::TestEngine engine;
  std::unique_ptr<orvixsdk::PlatformThread> platform;
  engine.RunOnPlatformThread([&] { platform = std::make_unique<orvixsdk::PlatformThread>(); });
  const auto runner = platform->runner();
  std::atomic<int> ran{0};
  std::promise<std::thread::id> where;
  runner.Post([&] {
    ++ran;
    where.set_value(std::this_thread::get_id());
  });
  // The runner's queue and the engine's own tasks are apart (a window's messages on Windows):
  // wait for the task itself.
  EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
  engine.RunOnPlatformThread([&] { platform.reset(); });
  runner.Post([&] { ++ran; });
  engine.RunOnPlatformThread([] {});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ran.load(), 1);
}

}  // namespace
