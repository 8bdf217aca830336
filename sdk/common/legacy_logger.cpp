#include "common/legacy_logger.h"

#include <spdlog/async.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#if defined(_WIN32)
#  include <spdlog/sinks/msvc_sink.h>
#endif

#include <fstream>
#include <string>
#include <vector>

#include "common/ini_file.h"

namespace orvix::logging {
namespace {

constexpr const char* kFolder = "logs/";
constexpr const char* kConfigName = "ozcfg.ini";
constexpr const char* kLogName = "ozlog.txt";
constexpr size_t kMaxPath = 255;
constexpr size_t kMaxBytes = 10485760;
constexpr size_t kMaxFiles = 3;
constexpr size_t kQueueSize = 8192;

std::shared_ptr<spdlog::logger> Create() {
  spdlog::init_thread_pool(kQueueSize, 1);
  std::vector<spdlog::sink_ptr> sinks{std::make_shared<spdlog::sinks::stdout_color_sink_mt>()};
  const std::string config = std::string(kFolder) + kConfigName;
  if (std::ifstream(config)) {
    // The path is used as written: it must end with a separator to name a folder.
    const std::string logPath = ReadIniValue(config, "OzLog", "LogPath", "", kMaxPath);
    try {
      sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(logPath + kLogName, kMaxBytes, kMaxFiles));
    } catch (const spdlog::spdlog_ex&) {
      // An unusable log path leaves the legacy logger on the console only.
    }
  }
#if defined(_WIN32)
  // What a debugger attached to the application shows (OutputDebugString).
  sinks.push_back(std::make_shared<spdlog::sinks::msvc_sink_mt>());
#endif
  auto logger = std::make_shared<spdlog::async_logger>("OzLog", sinks.begin(), sinks.end(), spdlog::thread_pool(),
                                                       spdlog::async_overflow_policy::block);
  spdlog::register_logger(logger);
  return logger;
}

[[maybe_unused]] const bool kCreatedAtLoad = (Legacy(), true);

}  // namespace

std::shared_ptr<spdlog::logger> Legacy() {
  static const std::shared_ptr<spdlog::logger> logger = Create();
  return logger;
}

}  // namespace orvix::logging
