// Fixture: the plugin library loaded by the headless engine, driven through encoded bytes as Dart
// would, against the emulated cameras (paxi, paxs, uvc).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "flutter/standard_method_codec.h"
#include "orvixsdk/orvixsdk.h"
#include "testing/test_engine.h"

// One decoded reply. code and message are set only for errors.
struct Reply {
  std::string kind;  // "success", "error", "not implemented" or "malformed"
  flutter::EncodableValue value;  // the success value or the error details
  std::string code;
  std::string message;
};

// Receives whichever outcome the codec decodes and records it in the Reply it was given, so that
// Reply must outlive it.
class ReplyDecoder : public flutter::MethodResult<flutter::EncodableValue> {
 public:
  explicit ReplyDecoder(Reply* reply) : reply_(reply) {}

 protected:
  void SuccessInternal(const flutter::EncodableValue* result) override {
    reply_->kind = "success";
    // A success without a value leaves value null.
    if (result) reply_->value = *result;
  }
  void ErrorInternal(const std::string& code, const std::string& message,
                     const flutter::EncodableValue* details) override {
    reply_->kind = "error";
    reply_->code = code;
    reply_->message = message;
    if (details) reply_->value = *details;
  }
  void NotImplementedInternal() override { reply_->kind = "not implemented"; }

 private:
  Reply* reply_;
};

// When the codec returns false, the reply is marked malformed, overriding whatever the decoder
// recorded.
inline Reply DecodeReply(const std::vector<uint8_t>& bytes) {
  Reply reply;
  ReplyDecoder decoder(&reply);
  if (!flutter::StandardMethodCodec::GetInstance().DecodeAndProcessResponseEnvelope(bytes.data(), bytes.size(),
                                                                                     &decoder)) {
    reply.kind = "malformed";
  }
  return reply;
}

inline flutter::EncodableValue I(int value) { return flutter::EncodableValue(value); }

inline flutter::EncodableValue List(std::initializer_list<flutter::EncodableValue> values) {
  return flutter::EncodableValue(flutter::EncodableList(values));
}

inline flutter::EncodableValue Map(std::initializer_list<std::pair<const char*, flutter::EncodableValue>> entries) {
  flutter::EncodableMap map;
  // Keys become string values. A repeated key keeps its last value, since operator[] overwrites.
  for (const auto& [key, value] : entries) map[flutter::EncodableValue(key)] = value;
  return flutter::EncodableValue(std::move(map));
}

class PluginEngine : public ::testing::Test {
 protected:
  // Indexes into the emulated cameras, in the order ORVIXSDK_CAMEMU lists them.
  static constexpr int kPaxi = 0;
  static constexpr int kPaxs = 1;
  static constexpr int kUvc = 2;

  // Runs once per suite, before any SetUp loads the plugin. The camera list is set only if the
  // environment lacks one (overwrite 0), while the config path always replaces any existing value.
  static void SetUpTestSuite() {
    ::setenv("ORVIXSDK_CAMEMU", "paxi,paxs,uvc", 0);
    ::setenv("ORVIXSDK_CONFIG_PATH", ORVIXSDK_SOURCE_DIR "/config", 1);
  }

  void SetUp() override {
    // A new engine per test, so each test starts without earlier messages or replies.
    engine_ = std::make_unique<flutter_testing::TestEngine>();
    engine_->LoadPlugin(ORVIXSDK_PLUGIN_PATH, "OrvixsdkPluginCApiRegisterWithRegistrar");
  }

  // The plugin kept the engine's thread rules throughout.
  void TearDown() override {
    const auto violations = engine_->Violations();
    // The streamed text is built only when the expectation fails, so front() is reached only when
    // there is a violation.
    EXPECT_TRUE(violations.empty()) << violations.size() << " off the platform thread, first: " << violations.front();
  }

  // Sends the bytes and returns the one reply; a missing or second reply fails the test.
  std::vector<uint8_t> CallBytes(std::vector<uint8_t> bytes) {
    const int id = engine_->Deliver("orvixsdk", std::move(bytes));
    auto reply = engine_->WaitForReply(id, std::chrono::seconds(60));
    // An empty task queued behind the handler runs only after it, so RepliesTo below also counts a
    // second reply sent after the first.
    engine_->RunOnPlatformThread([] {});  // whatever the handler did is done now
    EXPECT_TRUE(reply.has_value()) << "no reply";
    EXPECT_EQ(engine_->RepliesTo(id), 1);
    // With no reply the result is an empty vector, and the expectation above has already failed
    // the test.
    return reply.value_or(std::vector<uint8_t>{});
  }

  Reply Call(const std::string& method, flutter::EncodableValue arguments = flutter::EncodableValue()) {
    const auto bytes = flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(
        flutter::MethodCall<flutter::EncodableValue>(method, std::make_unique<flutter::EncodableValue>(arguments)));
    return DecodeReply(CallBytes(*bytes));
  }

  // A registered camera, opened by default.
  int Handle(int index, bool open = true) {
    // The handle is the int32 success value, and std::get throws if the reply holds anything else.
    const auto reply = Call("initializeCameraDevice", flutter::EncodableValue(index));
    EXPECT_EQ(reply.kind, "success");
    const int handle = std::get<int32_t>(reply.value);
    // openCamera answers 0 on success.
    if (open) { EXPECT_EQ(Call("openCamera", flutter::EncodableValue(handle)).value, flutter::EncodableValue(0)); }
    return handle;
  }

  std::unique_ptr<flutter_testing::TestEngine> engine_;
};

// Expectations on one reply.
inline void ExpectSuccess(const Reply& reply, const flutter::EncodableValue& value) {
  EXPECT_EQ(reply.kind, "success") << reply.code << " " << reply.message;
  EXPECT_EQ(reply.value, value);
}

// Details are not checked here: callers compare reply.value themselves.
inline void ExpectError(const Reply& reply, const std::string& code, const std::string& message) {
  EXPECT_EQ(reply.kind, "error");
  EXPECT_EQ(reply.code, code);
  EXPECT_EQ(reply.message, message);
}
