// In the module, the library's logging functions lead to the loggers of the library that loaded
// it: one "Orvix" logger per process, with the application's level and log file.
#include "platform/emu/module_host.h"

#include <cstring>

#include "common/legacy_logger.h"
#include "common/logger.h"

namespace {

// Set once by the entry, before any other code of the module runs.
EmulatorModuleHost theHost;

}  // namespace

bool AcceptHost(const EmulatorModuleHost& host) {
  if (host.interface != kEmulatorModuleInterface || !host.version || std::strcmp(host.version, ORVIXSDK_VERSION) != 0 ||
      !host.currentLogger || !host.legacyLogger) {
    return false;
  }
  theHost = host;
  return true;
}

namespace orvix::logging {

std::shared_ptr<spdlog::logger> Current() { return theHost.currentLogger(); }
std::shared_ptr<spdlog::logger> Legacy() { return theHost.legacyLogger(); }

}  // namespace orvix::logging
