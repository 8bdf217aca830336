// The library's current logger "Orvix" and the message conventions every component follows.
#pragma once

#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <string_view>

namespace orvix::logging {

// The logger in use now; never null. Safe to call while another thread rebuilds the logger.
std::shared_ptr<spdlog::logger> Current();

// Stores the requested level and applies it at once when it is a valid level (0..6).
void SetRequestedLevel(int level);

// Adds a rotating "ozlog.log" in `folder` (created when missing) and rebuilds the logger.
// Throws std::runtime_error naming the problem; the old logger then stays in use.
void AddRotatingFile(const std::string& folder, size_t maxBytes, size_t maxFiles);

// "Class::Method" from a __PRETTY_FUNCTION__ text.
constexpr std::string_view MethodName(std::string_view pretty) {
  const auto paren = pretty.find('(');
  if (paren == std::string_view::npos) return pretty;
  const auto head = pretty.substr(0, paren);
  const auto space = head.rfind(' ');
  return space == std::string_view::npos ? head : head.substr(space + 1);
}

}  // namespace orvix::logging

// Messages written inside a method carry "[Class::Method][line] " in front.
#define OX_LOG(level, format, ...)                                                      \
  ::orvix::logging::Current()->log(level, "[{}][{}] " format,                           \
                                   ::orvix::logging::MethodName(__PRETTY_FUNCTION__), \
                                   __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define OX_TRACE(format, ...) OX_LOG(spdlog::level::trace, format __VA_OPT__(, ) __VA_ARGS__)
#define OX_DEBUG(format, ...) OX_LOG(spdlog::level::debug, format __VA_OPT__(, ) __VA_ARGS__)
#define OX_INFO(format, ...) OX_LOG(spdlog::level::info, format __VA_OPT__(, ) __VA_ARGS__)
#define OX_WARN(format, ...) OX_LOG(spdlog::level::warn, format __VA_OPT__(, ) __VA_ARGS__)
#define OX_ERROR(format, ...) OX_LOG(spdlog::level::err, format __VA_OPT__(, ) __VA_ARGS__)
