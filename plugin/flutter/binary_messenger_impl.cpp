/*
 * Bridges the C++ BinaryMessenger to the engine's C messenger API. Every engine call goes through
 * MessengerReference::WithEngine, which holds the engine lock and skips the call once the engine
 * is gone. Incoming messages reach ForwardToHandler with the channel's MessageHandlerContext as
 * user data, and each message gets a ReplyRoute shared by the reply callback handed to the
 * handler. Replies to outgoing messages travel as a heap BinaryReply whose ownership passes to the
 * engine and back to ForwardReply. The shared MessengerReference is held by the impl, each handler
 * context and each pending route, so a late reply still has a messenger to use.
 */
#include "flutter/binary_messenger_impl.h"

#include <atomic>
#include <iostream>

namespace flutter {

// Owned by handlers_ and passed by the engine to ForwardToHandler as user data; its address must
// stay valid until the channel's engine callback is replaced or cleared.
struct MessageHandlerContext {
  std::shared_ptr<MessengerReference> messenger;
  BinaryMessageHandler handler;
};

namespace {

// The response route of one incoming message. Answers at most once; if it is dropped unanswered,
// it answers empty, so the sender is never left waiting.
class ReplyRoute {
 public:
  ReplyRoute(std::shared_ptr<MessengerReference> messenger, const FlutterDesktopMessageResponseHandle* handle)
      : messenger_(std::move(messenger)), handle_(handle) {}
  // A handler that drops its BinaryReply without calling it destroys the last copy of the route,
  // which sends the empty answer here.
  ~ReplyRoute() {
    if (!sent_.load()) Reply(nullptr, 0);
  }

  void Reply(const uint8_t* data, size_t size) {
    // exchange makes the check and the marking one step, so two threads answering at once send
    // only one response.
    if (sent_.exchange(true)) {
      std::cerr << "Error: Reply already sent\n";
      return;
    }
    // If the engine is gone the response is skipped, but the route still counts as answered.
    messenger_->WithEngine([&](FlutterDesktopMessengerRef messenger) {
      FlutterDesktopMessengerSendResponse(messenger, handle_, data, size);
    });
  }

 private:
  std::shared_ptr<MessengerReference> messenger_;
  const FlutterDesktopMessageResponseHandle* handle_;
  std::atomic<bool> sent_{false};
};

void ForwardToHandler(FlutterDesktopMessengerRef, const FlutterDesktopMessage* message, void* user_data) {
  auto* context = static_cast<MessageHandlerContext*>(user_data);
  // Shared rather than unique because BinaryReply is a copyable std::function; the route lives as
  // long as any copy of the reply.
  auto route = std::make_shared<ReplyRoute>(context->messenger, message->response_handle);
  context->handler(message->message, message->message_size, [route](const uint8_t* reply, size_t size) { route->Reply(reply, size); });
}

void ForwardReply(const uint8_t* data, size_t size, void* user_data) {
  // Takes back the BinaryReply that Send released to the engine, so it is deleted after this one
  // call.
  std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply*>(user_data));
  (*reply)(data, size);
}

}  // namespace

MessengerReference::MessengerReference(FlutterDesktopMessengerRef messenger)
    : messenger_(FlutterDesktopMessengerAddRef(messenger)) {}

MessengerReference::~MessengerReference() { FlutterDesktopMessengerRelease(messenger_); }

BinaryMessengerImpl::BinaryMessengerImpl(FlutterDesktopMessengerRef messenger)
    : messenger_(std::make_shared<MessengerReference>(messenger)) {}

// Clears the engine's callback for every channel first, so the engine stops passing contexts that
// handlers_ frees when the members are destroyed after this body.
BinaryMessengerImpl::~BinaryMessengerImpl() {
  messenger_->WithEngine([&](FlutterDesktopMessengerRef messenger) {
    for (const auto& entry : handlers_) FlutterDesktopMessengerSetCallback(messenger, entry.first.c_str(), nullptr, nullptr);
  });
}

void BinaryMessengerImpl::Send(const std::string& channel, const uint8_t* message, size_t message_size,
                               BinaryReply reply) const {
  messenger_->WithEngine([&](FlutterDesktopMessengerRef messenger) {
    if (!reply) {
      FlutterDesktopMessengerSend(messenger, channel.c_str(), message, message_size);
      return;
    }
    // If the engine refuses the send, owned deletes the reply below without calling it; if the
    // engine is gone, this lambda never runs and the reply is dropped uncalled.
    auto owned = std::make_unique<BinaryReply>(std::move(reply));
    if (FlutterDesktopMessengerSendWithReply(messenger, channel.c_str(), message, message_size, ForwardReply,
                                             owned.get())) {
      owned.release();  // the engine hands it back to ForwardReply
    }
  });
}

void BinaryMessengerImpl::SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) {
  std::unique_ptr<MessageHandlerContext> context;
  if (handler) context = std::make_unique<MessageHandlerContext>(MessageHandlerContext{messenger_, std::move(handler)});
  messenger_->WithEngine([&](FlutterDesktopMessengerRef messenger) {
    // The engine switches to the new context before the map assignment below frees the old one, so
    // no callback is handed a freed context.
    FlutterDesktopMessengerSetCallback(messenger, channel.c_str(), context ? ForwardToHandler : nullptr, context.get());
  });
  if (context) {
    handlers_[channel] = std::move(context);
  } else {
    // A null handler has already been cleared in the engine above, so the old context can be freed
    // now.
    handlers_.erase(channel);
  }
}

}  // namespace flutter
