#include "serial_worker.h"

namespace orvixsdk {

SerialWorker::~SerialWorker() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
  }
  if (thread_.joinable()) thread_.join();
}

void SerialWorker::Post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  tasks_.push_back(std::move(task));
  if (running_) return;
  running_ = true;
  // A previous thread has left Run already (it cleared running_ under this lock): joining is brief.
  if (thread_.joinable()) thread_.join();
  thread_ = std::thread(&SerialWorker::Run, this);
}

void SerialWorker::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty() || stopping_) {
        running_ = false;
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace orvixsdk
