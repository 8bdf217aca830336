// The headless engine's platform thread: a thread of its own that runs posted tasks in the order
// posted, inside the event loop a plugin expects of the platform thread (a GLib main loop, or a
// Windows message loop).
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace flutter_testing {

class EngineLoop {
 public:
  EngineLoop();
  // Runs what was posted before, then ends the thread; later tasks are dropped.
  ~EngineLoop();
  EngineLoop(const EngineLoop&) = delete;
  EngineLoop& operator=(const EngineLoop&) = delete;

  void Post(std::function<void()> task);
  std::thread::id thread_id() const { return thread_.get_id(); }

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::thread thread_;
};

}  // namespace flutter_testing
