/*
 * Names the Windows generation coarsely as "10+", "8" or "7", and leaves just "Windows " for older
 * systems.
 */
#include <windows.h>
#include <versionhelpers.h>

#include "platform_version.h"

namespace orvixsdk {

std::string PlatformVersionText() {
  std::string version = "Windows ";
  if (IsWindows10OrGreater()) {
    version += "10+";
  } else if (IsWindows8OrGreater()) {
    version += "8";
  } else if (IsWindows7OrGreater()) {
    version += "7";
  }
  return version;
}

}  // namespace orvixsdk
