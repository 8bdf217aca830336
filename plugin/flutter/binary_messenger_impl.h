// BinaryMessenger over the engine's C messenger.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "flutter/binary_messenger.h"
#include <flutter_messenger.h>

namespace flutter {

// One reference on the engine's messenger; it outlives the engine, sends only while the engine is
// there.
class MessengerReference {
 public:
  explicit MessengerReference(FlutterDesktopMessengerRef messenger);
  ~MessengerReference();
  MessengerReference(const MessengerReference&) = delete;
  MessengerReference& operator=(const MessengerReference&) = delete;

  FlutterDesktopMessengerRef get() const { return messenger_; }
  // Runs `send` with the engine locked in place; false when the engine is gone.
  template <class Send>
  bool WithEngine(Send&& send) const {
    FlutterDesktopMessengerLock(messenger_);
    const bool available = FlutterDesktopMessengerIsAvailable(messenger_);
    if (available) send(messenger_);
    FlutterDesktopMessengerUnlock(messenger_);
    return available;
  }

 private:
  FlutterDesktopMessengerRef messenger_;
};

// A channel's handler with what its C callback needs; defined in the source.
struct MessageHandlerContext;

class BinaryMessengerImpl : public BinaryMessenger {
 public:
  explicit BinaryMessengerImpl(FlutterDesktopMessengerRef messenger);
  ~BinaryMessengerImpl() override;

  void Send(const std::string& channel, const uint8_t* message, size_t message_size,
            BinaryReply reply = nullptr) const override;
  void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) override;

 private:
  std::shared_ptr<MessengerReference> messenger_;
  std::map<std::string, std::unique_ptr<MessageHandlerContext>> handlers_;
};

}  // namespace flutter
