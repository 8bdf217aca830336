// One thread that runs posted jobs in order, so that the window never waits for a camera.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace oxview {

class Worker {
 public:
  Worker();
  // Finishes the job under way and drops the ones still queued.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Post(std::function<void()> job);
  // Nothing queued and nothing running.
  bool Idle() const;
  // Blocks until Idle().
  void Wait();

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace oxview
