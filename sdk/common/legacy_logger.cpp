#include "common/legacy_logger.h"

#include <spdlog/async.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cstdarg>
#include <cstdio>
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
constexpr size_t kMessageSize = 4096;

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
  auto logger = std::make_shared<spdlog::async_logger>("OzLog", sinks.begin(), sinks.end(), spdlog::thread_pool(),
                                                       spdlog::async_overflow_policy::block);
  spdlog::register_logger(logger);
  return logger;
}

void Write(spdlog::level::level_enum level, const char* format, va_list args) {
  // One buffer per thread: concurrent legacy messages never share storage.
  thread_local char message[kMessageSize];
  std::vsnprintf(message, sizeof message, format, args);
  const auto logger = Legacy();
  logger->log(level, "{}", message);
  logger->flush();
}

[[maybe_unused]] const bool kCreatedAtLoad = (Legacy(), true);

}  // namespace

std::shared_ptr<spdlog::logger> Legacy() {
  static const std::shared_ptr<spdlog::logger> logger = Create();
  return logger;
}

#define OZ_DEFINE_PRINT(name, level)     \
  void name(const char* format, ...) {   \
    va_list args;                        \
    va_start(args, format);              \
    Write(level, format, args);          \
    va_end(args);                        \
  }
OZ_DEFINE_PRINT(LegacyTrace, spdlog::level::trace)
OZ_DEFINE_PRINT(LegacyDebug, spdlog::level::debug)
OZ_DEFINE_PRINT(LegacyError, spdlog::level::err)
#undef OZ_DEFINE_PRINT

}  // namespace orvix::logging
