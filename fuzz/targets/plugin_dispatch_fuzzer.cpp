// The plugin's method channel, fed bytes as Dart would send them, through the headless engine and
// against the emulated cameras (paxi, paxs, uvc).
//
// An input is a few length-prefixed messages. A handle is a number the plugin issues once per
// process, so the handle argument of a call (the argument itself, or the first of a list) in 1..8
// names the n-th handle this input got; every handle the input got is closed and released after
// it, so inputs do not pile cameras up. "setLogFile" is left out: it creates files wherever it is
// told, which a fuzzer on a shared machine must not do.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "flutter/standard_method_codec.h"
#include "fuzz_support.h"
#include "testing/test_engine.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableValue;
using flutter::MethodCall;

constexpr auto kReplyWait = std::chrono::seconds(60);
constexpr int kMaxHandleSlots = 8;

const flutter::StandardMethodCodec& Codec() { return flutter::StandardMethodCodec::GetInstance(); }

std::vector<uint8_t> Encode(const std::string& method, EncodableValue arguments) {
  return *Codec().EncodeMethodCall(MethodCall<EncodableValue>(method, std::make_unique<EncodableValue>(std::move(arguments))));
}

class Channel {
 public:
  Channel() { engine_.LoadPlugin(ORVIXSDK_PLUGIN_PATH, "OrvixsdkPluginCApiRegisterWithRegistrar"); }

  // Sends one message and returns its reply; a message left without exactly one reply is a fault.
  std::vector<uint8_t> Send(std::vector<uint8_t> bytes) {
    const int id = engine_.Deliver("orvixsdk", std::move(bytes));
    auto reply = engine_.WaitForReply(id, kReplyWait);
    engine_.RunOnPlatformThread([] {});
    if (!reply || engine_.RepliesTo(id) != 1) {
      std::fprintf(stderr, "message %d got %d replies\n", id, engine_.RepliesTo(id));
      std::abort();
    }
    if (!engine_.Violations().empty()) {
      std::fprintf(stderr, "message %d: the plugin used the engine off its platform thread\n", id);
      std::abort();
    }
    return *reply;
  }

 private:
  flutter_testing::TestEngine engine_;
};

// The integer a successful reply carries, if any.
std::optional<int32_t> IntegerResult(const std::vector<uint8_t>& reply) {
  class Result : public flutter::MethodResult<EncodableValue> {
   public:
    std::optional<int32_t> value;

   protected:
    void SuccessInternal(const EncodableValue* result) override {
      if (result && std::holds_alternative<int32_t>(*result)) value = std::get<int32_t>(*result);
    }
    void ErrorInternal(const std::string&, const std::string&, const EncodableValue*) override {}
    void NotImplementedInternal() override {}
  } result;
  Codec().DecodeAndProcessResponseEnvelope(reply.data(), reply.size(), &result);
  return result.value;
}

// The message with its handle slot replaced by the handle it names; the bytes as they are when
// they do not decode or name no slot.
std::vector<uint8_t> WithHandles(std::span<const uint8_t> bytes, const std::vector<int32_t>& handles, bool& skip) {
  std::vector<uint8_t> message(bytes.begin(), bytes.end());
  const auto call = Codec().DecodeMethodCall(message.data(), message.size());
  if (!call) return message;
  skip = call->method_name() == "setLogFile";
  if (!call->arguments()) return message;
  EncodableValue arguments = *call->arguments();
  auto* list = std::get_if<EncodableList>(&arguments);
  EncodableValue* slot = list ? (list->empty() ? nullptr : &list->front()) : &arguments;
  auto* number = slot ? std::get_if<int32_t>(slot) : nullptr;
  if (!number || *number < 1 || *number > kMaxHandleSlots || size_t(*number) > handles.size()) return message;
  *number = handles[size_t(*number) - 1];
  return Encode(call->method_name(), std::move(arguments));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("ORVIXSDK_CAMEMU", "paxi,paxs,uvc", 1);
  ::setenv("ORVIXSDK_CONFIG_PATH", ORVIXSDK_SOURCE_DIR "/config", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Channel channel;
  channel.Send(Encode("setLogLevel", EncodableValue(6)));  // off: an input may have turned it on
  std::vector<int32_t> handles;
  fuzz::Pieces pieces(data, size);
  for (auto piece = pieces.Next(); !piece.empty() || !pieces.Rest().empty(); piece = pieces.Next()) {
    bool skip = false;
    auto message = WithHandles(piece, handles, skip);
    if (skip) continue;
    const auto call = Codec().DecodeMethodCall(message.data(), message.size());
    const auto reply = channel.Send(std::move(message));
    if (call && call->method_name() == "initializeCameraDevice") {
      if (const auto handle = IntegerResult(reply)) handles.push_back(*handle);
    }
  }
  for (const int32_t handle : handles) {
    channel.Send(Encode("closeCamera", EncodableValue(handle)));
    channel.Send(Encode("releaseCameraHandle", EncodableValue(handle)));
  }
  return 0;
}
