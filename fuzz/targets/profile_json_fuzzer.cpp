// Profile documents: loaded (schema validation), then activated as a format and as control
// values, on the emulated ISP and micro-controller cameras.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "sdk_support.h"

namespace {

std::shared_ptr<OxCamera> OpenCamera(int index) {
  auto camera = OxInitialCameraDevice(index);
  if (!camera || OxOpen(camera) != 0) std::abort();  // the harness itself is broken
  return camera;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("ORVIXSDK_CAMEMU", "paxi,paxs", 1);
  fuzz::QuietSdk();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::shared_ptr<OxCamera> cameras[] = {OpenCamera(0), OpenCamera(1)};
  const std::string profile(fuzz::Text({data, size}));
  for (const auto& camera : cameras) {
    if (OxLoadProfileConfig(camera, profile) != 0) continue;
    OxActivateProfileStreaming(camera);
    OxActivateProfileImageProcessing(camera);
  }
  return 0;
}
