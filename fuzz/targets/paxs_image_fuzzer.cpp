// PAXS firmware images (BinInfo, control and bootdata sections) through the whole upgrade of an
// emulated micro-controller camera, its waits on a clock that does not pass.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/sleep.h"
#include "fuzz_support.h"
#include "sdk_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("ORVIXSDK_CAMEMU", "paxs", 1);
  fuzz::QuietSdk();
  orvix::ReplaceSleep([](std::chrono::milliseconds) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::shared_ptr<OxCamera> camera = [] {
    auto opened = OxInitialCameraDevice(0);
    if (!opened || OxOpen(opened) != 0) std::abort();  // the harness itself is broken
    return opened;
  }();
  const std::string path = fuzz::WriteScratch("paxs.bin", {data, size});
  OxUpgradeSensorFW(camera, path, {});
  return 0;
}
