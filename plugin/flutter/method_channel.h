// Method calls on a named channel, both ways: a handler for calls from Dart, and calls to Dart
// without a reply.
#pragma once

#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "flutter/binary_messenger.h"
#include "flutter/method_call.h"
#include "flutter/method_result.h"
#include "flutter/standard_method_codec.h"

namespace flutter {

// The handler owns the result and may keep it to answer after returning; the call object lives
// only for the handler's duration.
template <typename T = EncodableValue>
using MethodCallHandler = std::function<void(const MethodCall<T>& call, std::unique_ptr<MethodResult<T>> result)>;

// Sends the one answer of a call through its reply; later answers are refused.
template <typename T = EncodableValue>
class EngineMethodResult : public MethodResult<T> {
 public:
  // codec is not owned and must outlive every pending result.
  EngineMethodResult(BinaryReply reply, const StandardMethodCodec* codec) : reply_(std::move(reply)), codec_(codec) {}

 protected:
  void SuccessInternal(const T* result) override { Send(codec_->EncodeSuccessEnvelope(result)); }
  void ErrorInternal(const std::string& code, const std::string& message, const T* details) override {
    Send(codec_->EncodeErrorEnvelope(code, message, details));
  }
  // An empty reply tells the sender that nobody handled the call.
  void NotImplementedInternal() override { Send(nullptr); }

 private:
  void Send(std::unique_ptr<std::vector<uint8_t>> bytes) {
    if (!reply_) {
      std::cerr << "Error: Reply already sent\n";
      return;
    }
    // Moving out and nulling reply_ before calling it makes any later answer hit the check above,
    // even one made from inside reply; the explicit null is needed because a moved-from
    // std::function is not guaranteed empty.
    auto reply = std::move(reply_);
    reply_ = nullptr;
    if (bytes) {
      reply(bytes->data(), bytes->size());
    } else {
      reply(nullptr, 0);
    }
  }

  BinaryReply reply_;
  const StandardMethodCodec* codec_;
};

template <typename T = EncodableValue>
class MethodChannel {
 public:
  // Neither messenger nor codec is owned; both must outlive the channel and any handler it
  // installs.
  MethodChannel(BinaryMessenger* messenger, const std::string& name, const StandardMethodCodec* codec)
      : messenger_(messenger), name_(name), codec_(codec) {}
  MethodChannel(const MethodChannel&) = delete;
  MethodChannel& operator=(const MethodChannel&) = delete;

  // Safe from any thread.
  void InvokeMethod(const std::string& method, std::unique_ptr<T> arguments) const {
    const auto bytes = codec_->EncodeMethodCall(MethodCall<T>(method, std::move(arguments)));
    // No reply callback is given, so an answer from Dart is not delivered.
    messenger_->Send(name_, bytes->data(), bytes->size());
  }

  // A null handler stops handling calls on the channel.
  void SetMethodCallHandler(MethodCallHandler<T> handler) const {
    if (!handler) {
      messenger_->SetMessageHandler(name_, nullptr);
      return;
    }
    // Copies of codec and name, not this, are captured, so the installed handler does not depend
    // on the channel object staying alive.
    const StandardMethodCodec* codec = codec_;
    const std::string name = name_;
    messenger_->SetMessageHandler(
        name_, [handler = std::move(handler), codec, name](const uint8_t* message, size_t size, BinaryReply reply) {
          auto call = codec->DecodeMethodCall(message, size);
          if (!call) {
            std::cerr << "Unable to construct method call from message on channel " << name << "\n";
            // An undecodable message is answered empty, the same as an unhandled one.
            reply(nullptr, 0);
            return;
          }
          handler(*call, std::make_unique<EngineMethodResult<T>>(std::move(reply), codec));
        });
  }

 private:
  BinaryMessenger* messenger_;
  std::string name_;
  const StandardMethodCodec* codec_;
};

}  // namespace flutter
