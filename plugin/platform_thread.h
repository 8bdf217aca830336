// The engine's platform thread, reachable from any thread: the engine takes messages and answers
// on that thread only, so workers post what they have to send to it.
#pragma once

#include <functional>
#include <memory>

namespace orvixsdk {

// Defined per platform: what carries tasks to the platform thread.
struct PlatformQueue;

// A copyable way to the platform thread. Tasks run there in the order posted; once the
// PlatformThread that handed it out is gone, tasks are dropped without running.
class PlatformTaskRunner {
 public:
  void Post(std::function<void()> task) const;

 private:
  friend class PlatformThread;
  std::shared_ptr<PlatformQueue> queue_;
};

// Made and destroyed on the platform thread (in the plugin's registration and destruction).
class PlatformThread {
 public:
  PlatformThread();
  ~PlatformThread();
  PlatformThread(const PlatformThread&) = delete;
  PlatformThread& operator=(const PlatformThread&) = delete;

  PlatformTaskRunner runner() const { return runner_; }

 private:
  PlatformTaskRunner runner_;
};

}  // namespace orvixsdk
