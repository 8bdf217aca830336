// A firmware upgrade running on its own thread: progress events to Dart while the SDK works,
// then the late answer of the call that started it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "flutter/method_channel.h"
#include "handler_support.h"
#include "platform_thread.h"

namespace orvixsdk {

struct UpgradeKind {
  const char* progressType;    // "type" of the "onProgressUpdate" events
  const char* progressPrefix;  // debug line in front of the percentage
  const char* sdkFunction;     // named in error answers
};

extern const UpgradeKind kFX3Upgrade;
extern const UpgradeKind kSensorUpgrade;

struct UpgradeJob {
  const UpgradeKind* kind;
  // Null: no progress events.
  std::shared_ptr<flutter::MethodChannel<EncodableValue>> channel;
  // Progress events are sent from there; the result answers there by itself (PlatformResult).
  PlatformTaskRunner platform;
  // The SDK call, with the device and the path bound in.
  std::function<int(std::function<void(int)>)> upgrade;
  MethodResult result;
};

// Runs `job` on the calling thread: the SDK call, its progress events and the answer.
void RunUpgradeJob(UpgradeJob& job);

// Starts `job` on a detached thread that takes it over. If the thread cannot start, this throws
// and `job` still holds the job, to be answered by the caller.
void StartUpgradeJob(std::unique_ptr<UpgradeJob>& job);

// Answers a failure before or around the SDK call: a standard exception with its text, anything
// else as unknown.
void AnswerUpgradeException(const UpgradeKind& kind, Result& result, std::exception_ptr error);

}  // namespace orvixsdk
