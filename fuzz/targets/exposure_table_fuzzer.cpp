// OxExposure.yaml: lookups for both own families in each output format the camera may report.
#include <cstdint>

#include "fuzz_support.h"
#include "sdk_support.h"
#include "profile/exposure_table.h"

// Each target calls this once before any input: it points the SDK at the source tree's
// configuration and turns logging off.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietSdk();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratch("OxExposure.yaml", {data, size});
  // Two concrete formats and an all-zero "Unknown" one, each tried for both cameras.
  const orvix::SensorFormat formats[] = {{1920, 1080, "UYVY"}, {1280, 720, "MJPG"}, {0, 0, "Unknown"}};
  for (const char* camera : {"PAXI AR0822 Camera", "PAXS AR0234 Camera"}) {
    for (const auto& format : formats) {
      // The callback plays the camera: it fills in the format and returns true.
      orvix::LookupExposureLimits(path, camera, [&](orvix::SensorFormat& current) {
        current = format;
        return true;
      });
    }
  }
  // A callback that returns false, under a bare family name.
  orvix::LookupExposureLimits(path, "PAXI", [](orvix::SensorFormat&) { return false; });
  return 0;
}
