// A method result that handlers may answer on any thread: the answer reaches the engine on the
// platform thread, after everything posted there before it (such as progress events).
#pragma once

#include <iostream>
#include <memory>
#include <optional>

#include "handler_support.h"
#include "platform_thread.h"

namespace orvixsdk {

class PlatformResult : public Result {
 public:
  PlatformResult(std::unique_ptr<Result> inner, PlatformTaskRunner platform)
      : inner_(std::move(inner)), platform_(std::move(platform)) {}
  // An unanswered result is let go on the platform thread too: letting go answers empty.
  ~PlatformResult() override {
    if (inner_) platform_.Post([inner = std::shared_ptr<Result>(std::move(inner_))] {});
  }

 protected:
  void SuccessInternal(const EncodableValue* result) override {
    Answer([value = result ? std::optional<EncodableValue>(*result) : std::nullopt](Result& inner) {
      if (value) {
        inner.Success(*value);
      } else {
        inner.Success();
      }
    });
  }
  void ErrorInternal(const std::string& code, const std::string& message, const EncodableValue* details) override {
    Answer([code, message, details = details ? std::optional<EncodableValue>(*details) : std::nullopt](Result& inner) {
      if (details) {
        inner.Error(code, message, *details);
      } else {
        inner.Error(code, message);
      }
    });
  }
  void NotImplementedInternal() override {
    Answer([](Result& inner) { inner.NotImplemented(); });
  }

 private:
  template <class Send>
  void Answer(Send&& send) {
    if (!inner_) {
      std::cerr << "Error: Reply already sent\n";
      return;
    }
    platform_.Post([inner = std::shared_ptr<Result>(std::move(inner_)), send = std::forward<Send>(send)] { send(*inner); });
  }

  std::unique_ptr<Result> inner_;  // (MethodResult names the base class in here)
  PlatformTaskRunner platform_;
};

// `result`, to be answered from any thread.
inline MethodResult AnswerOnPlatformThread(MethodResult result, const PlatformTaskRunner& platform) {
  return std::make_unique<PlatformResult>(std::move(result), platform);
}

}  // namespace orvixsdk
