// The answer of "getPlatformVersion": the operating system's name and version.
#pragma once

#include <string>

namespace orvixsdk {

std::string PlatformVersionText();

}  // namespace orvixsdk
