#include "common/legacy_logger.h"

#include <spdlog/async.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#if defined(_WIN32)
#  include <spdlog/sinks/msvc_sink.h>
#endif

#if !defined(_WIN32)
#  include <pthread.h>
#endif

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "common/logger.h"
#include "common/process_exit.h"
#include "common/utf8_path.h"

namespace orvix::logging {
namespace {

constexpr const char* kFolder = "logs/";
constexpr const char* kConfigName = "ozcfg.ini";
constexpr const char* kLogName = "ozlog.txt";
constexpr size_t kMaxPath = 255;
constexpr size_t kMaxBytes = 10485760;
constexpr size_t kMaxFiles = 3;
constexpr size_t kQueueSize = 8192;

// A child of fork gets a console sink that does not take spdlog's process-wide console mutex: the
// parent's worker may have held it at the fork, and nobody in the child would ever release it.
std::vector<spdlog::sink_ptr> CreateSinks(bool child) {
  std::vector<spdlog::sink_ptr> sinks;
  if (child) {
    sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_st>());
  } else {
    sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
  }
  const std::string config = std::string(kFolder) + kConfigName;
  if (std::ifstream(PathOf(config))) {
    // The path is used as written: it must end with a separator to name a folder.
    const std::string logPath = ReadIniValue(config, "OzLog", "LogPath", "", kMaxPath);
    try {
      sinks.push_back(RotatingFileSink(logPath + kLogName, kMaxBytes, kMaxFiles));
    } catch (const spdlog::spdlog_ex&) {
      // An unusable log path leaves the legacy logger on the console only.
    }
  }
#if defined(_WIN32)
  // What a debugger attached to the application shows (OutputDebugString).
  sinks.push_back(std::make_shared<spdlog::sinks::msvc_sink_mt>());
#endif
  return sinks;
}

// The sinks of the parent's logger behind one lock that a fork takes first, so that the worker is
// never inside a sink (the console lock, the C library's time-zone lock) at the moment of the fork.
class ForkGate : public spdlog::sinks::dist_sink_mt {
 public:
  using spdlog::sinks::dist_sink_mt::dist_sink_mt;
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
};

// The logger and its worker, made on first use rather than at load, so that a process that never
// logs through the legacy API never starts the thread. A child of fork has no worker: it logs
// synchronously to sinks of its own, as the parent's may be locked by a thread the child lacks.
class LegacyState {
 public:
  LegacyState() {
#if !defined(_WIN32)
    pthread_atfork([] { if (gate_) gate_->Lock(); },
                   [] { if (gate_) gate_->Unlock(); },
                   [] {
                     if (gate_) gate_->Unlock();
                     forkedChild_.store(true);
                   });
#endif
  }
  ~LegacyState() {
    // The child's copy of the worker never ran here, and an ending Windows process has already
    // lost it: joining it would wait forever.
    if ((forkedChild_.load() || ProcessThreadsEnded()) && pool_) {
      new std::shared_ptr<spdlog::details::thread_pool>(std::move(pool_));
    }
  }

  std::shared_ptr<spdlog::logger> Logger() {
    const bool child = forkedChild_.load();
    auto logger = logger_.load();
    if (logger && child == loggerInChild_.load()) return logger;
    std::lock_guard lock(mutex_);
    logger = logger_.load();
    if (logger && child == loggerInChild_.load()) return logger;
    const auto sinks = CreateSinks(child);
    std::shared_ptr<spdlog::logger> created;
    if (child) {
      // One fresh lock in front of the child's sinks, for a child that logs from several threads.
      created = std::make_shared<spdlog::logger>("OzLog", std::make_shared<spdlog::sinks::dist_sink_mt>(sinks));
    } else {
      KeepModuleLoaded();  // the worker runs this module's code until the process ends
      pool_ = std::make_shared<spdlog::details::thread_pool>(kQueueSize, 1);
      // Kept alive for good: a fork in another thread may be about to take its lock.
      gate_ = new ForkGate(sinks);
      created = std::make_shared<spdlog::async_logger>("OzLog", spdlog::sink_ptr(gate_, [](auto*) {}), pool_,
                                                       spdlog::async_overflow_policy::block);
    }
    if (logger) created->set_level(logger->level());  // the level the parent chose stays
    loggerInChild_.store(child);
    logger_.store(created);
    return created;
  }

 private:
  static inline std::atomic<bool> forkedChild_{false};
  static inline ForkGate* gate_ = nullptr;
  std::mutex mutex_;
  std::atomic<std::shared_ptr<spdlog::logger>> logger_;
  std::atomic<bool> loggerInChild_{false};
  std::shared_ptr<spdlog::details::thread_pool> pool_;
};

}  // namespace

std::shared_ptr<spdlog::logger> Legacy() {
  static LegacyState state;
  return state.Logger();
}

}  // namespace orvix::logging
