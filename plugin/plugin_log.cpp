/*
 * Gives one shared logger named "orvixsdk_plugin" that writes in colour to stderr at info level,
 * reusing a logger already registered under that name as it is.
 */
#include "plugin_log.h"

#include <spdlog/sinks/stdout_color_sinks.h>

namespace orvixsdk {

std::shared_ptr<spdlog::logger> PluginLog() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    auto existing = spdlog::get("orvixsdk_plugin");
    if (existing) return existing;
    auto created = spdlog::stderr_color_mt("orvixsdk_plugin");
    created->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] %v");
    created->set_level(spdlog::level::info);
    return created;
  }();
  return logger;
}

}  // namespace orvixsdk
