// The printf-style helpers of the legacy logger, apart from the logger itself: backend modules
// link them and log to the library's legacy logger.
#include <spdlog/logger.h>

#include <cstdarg>
#include <cstdio>

#include "common/legacy_logger.h"

namespace orvix::logging {
namespace {

constexpr size_t kMessageSize = 4096;

void Write(spdlog::level::level_enum level, const char* format, va_list args) {
  // One buffer per thread: concurrent legacy messages never share storage.
  thread_local char message[kMessageSize];
  std::vsnprintf(message, sizeof message, format, args);
  const auto logger = Legacy();
  logger->log(level, "{}", message);
  logger->flush();
}

}  // namespace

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
