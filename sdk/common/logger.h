// The library's current logger "Orvix" and the message conventions every component follows.
#pragma once

#include <fmt/core.h>
#include <spdlog/common.h>
#include <spdlog/fwd.h>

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

// A rotating log file at the UTF-8 path `file`, in the file-name form spdlog was built with.
// Throws spdlog::spdlog_ex when the file cannot be opened.
spdlog::sink_ptr RotatingFileSink(const std::string& file, size_t maxBytes, size_t maxFiles);

// "Class::Method" from a __PRETTY_FUNCTION__ text.
constexpr std::string_view MethodName(std::string_view pretty) {
  const auto paren = pretty.find('(');
  if (paren == std::string_view::npos) return pretty;
  const auto head = pretty.substr(0, paren);
  const auto space = head.rfind(' ');
  return space == std::string_view::npos ? head : head.substr(space + 1);
}

// Formats and writes one message unless its level is off. The one place where messages meet
// spdlog, so that a log call adds no formatting or logging code of its own to the caller.
void Write(spdlog::level::level_enum level, fmt::string_view format, fmt::format_args args);

// Every message of the library's logger is written here, its format checked when compiled.
// Messages of a method name it through OX_LOG or a CallSite.
template <class... Args>
void Log(spdlog::level::level_enum level, fmt::format_string<Args...> format, Args&&... args) {
  Write(level, format, fmt::make_format_args(args...));
}

}  // namespace orvix::logging

// Where a message comes from, for checks shared by several operations: the "[Class::Method][line]"
// prefix names the public operation, not the helper doing the check.
struct CallSite {
  std::string function;
  int line;
};

#define OX_SITE (CallSite{std::string(::orvix::logging::MethodName(__PRETTY_FUNCTION__)), __LINE__})

// `format` holds the whole message, its "[{}][{}]" prefix included (some texts have no space
// after it).
template <class... Args>
void LogAt(spdlog::level::level_enum level, const CallSite& site, std::string_view format, const Args&... args) {
  ::orvix::logging::Write(level, format, fmt::make_format_args(site.function, site.line, args...));
}

// Messages written inside a method carry "[Class::Method][line] " in front.
#define OX_LOG(level, format, ...)                                                                            \
  ::orvix::logging::Log(level, "[{}][{}] " format, ::orvix::logging::MethodName(__PRETTY_FUNCTION__), __LINE__ \
                        __VA_OPT__(, ) __VA_ARGS__)
#define OX_TRACE(format, ...) OX_LOG(spdlog::level::trace, format __VA_OPT__(, ) __VA_ARGS__)
#define OX_DEBUG(format, ...) OX_LOG(spdlog::level::debug, format __VA_OPT__(, ) __VA_ARGS__)
#define OX_INFO(format, ...) OX_LOG(spdlog::level::info, format __VA_OPT__(, ) __VA_ARGS__)
#define OX_WARN(format, ...) OX_LOG(spdlog::level::warn, format __VA_OPT__(, ) __VA_ARGS__)
#define OX_ERROR(format, ...) OX_LOG(spdlog::level::err, format __VA_OPT__(, ) __VA_ARGS__)
