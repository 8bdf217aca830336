// The plugin's own log lines ("orvixsdk_plugin"); its level follows "setLogLevel".
#pragma once

#include <spdlog/spdlog.h>

#include <memory>

namespace orvixsdk {

std::shared_ptr<spdlog::logger> PluginLog();

}  // namespace orvixsdk
