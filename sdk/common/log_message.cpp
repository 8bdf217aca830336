// Formatting and writing of the library's messages, apart from the logger itself: backend modules
// link it and write to the logger of the library that loaded them.
#include <fmt/format.h>
#include <spdlog/logger.h>

#include "common/logger.h"

namespace orvix::logging {

void Write(spdlog::level::level_enum level, fmt::string_view format, fmt::format_args args) {
  const auto logger = Current();
  if (!logger->should_log(level)) return;
  fmt::memory_buffer message;
  try {
    fmt::vformat_to(fmt::appender(message), format, args);
  } catch (const fmt::format_error& e) {
    // A format of a CallSite message that does not fit its arguments: the text as it stands.
    logger->log(level, "{} [format error: {}]", std::string_view(format.data(), format.size()), e.what());
    return;
  }
  logger->log(level, std::string_view(message.data(), message.size()));
}

}  // namespace orvix::logging
