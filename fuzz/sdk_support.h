// Setup shared by the targets that drive the SDK.
#pragma once

#include <cstdlib>

#include "orvixsdk/orvixsdk.h"

namespace fuzz {

// The product configuration of the source tree, and no log output: a refused input logs its
// reason, and writing that for every input would be most of the run.
inline void QuietSdk() {
  ::setenv("ORVIXSDK_CONFIG_PATH", ORVIXSDK_SOURCE_DIR "/config", 0);
  OxSetLogLevel(OX_LOG_OFF);
}

}  // namespace fuzz
