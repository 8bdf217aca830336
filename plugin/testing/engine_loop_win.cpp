// The loop is a Windows message loop that also runs the engine's own tasks, so the windows a
// plugin makes on the platform thread get their messages, as under a Flutter runner.
#include <windows.h>

#include <deque>
#include <mutex>

#include "testing/engine_loop.h"

namespace flutter_testing {

struct EngineLoop::State {
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  bool quit = false;
  HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ~State() { CloseHandle(wake); }
};

EngineLoop::EngineLoop() : state_(std::make_unique<State>()) {
  thread_ = std::thread([state = state_.get()] {
    for (;;) {
      std::deque<std::function<void()>> ready;
      bool quit;
      {
        std::lock_guard lock(state->mutex);
        ready.swap(state->tasks);
        quit = state->quit;
      }
      for (auto& task : ready) task();
      if (quit) return;
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      MsgWaitForMultipleObjects(1, &state->wake, FALSE, INFINITE, QS_ALLINPUT);
    }
  });
}

EngineLoop::~EngineLoop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->quit = true;
  }
  SetEvent(state_->wake);
  thread_.join();
}

void EngineLoop::Post(std::function<void()> task) {
  {
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
  }
  SetEvent(state_->wake);
}

}  // namespace flutter_testing
