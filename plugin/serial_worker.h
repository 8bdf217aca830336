// A thread that runs tasks one after another, in the order posted: the calls of one camera keep
// their order off the platform thread. The thread exists only while there is work.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvixsdk {

class SerialWorker {
 public:
  SerialWorker() = default;
  // Waits for the running task; tasks not yet started are dropped.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void Post(std::function<void()> task);

 private:
  void Run();

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orvixsdk
