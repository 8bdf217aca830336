/*
 * Runs posted jobs one at a time, in posting order, on the one thread it starts; Idle and Wait
 * read the queue and running flag under the same mutex.
 */
#include "worker.h"

namespace oxview {

Worker::Worker() : thread_([this] { Run(); }) {}

Worker::~Worker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Dropping the queued jobs here lets Run return once any current job ends.
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void Worker::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

bool Worker::Idle() const {
  std::lock_guard lock(mutex_);
  return jobs_.empty() && !running_;
}

void Worker::Wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !running_; });
}

void Worker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // Set before unlocking, so Idle never reports true while a job is still running.
    running_ = true;
    lock.unlock();
    job();
    job = nullptr;  // what the job holds goes on this thread, not under the lock
    lock.lock();
    running_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace oxview
