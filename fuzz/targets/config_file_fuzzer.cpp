// OxConfig.conf: the product lists the camera manager reads at start.
#include <cstdint>

#include "common/config_file.h"
#include "fuzz_support.h"
#include "sdk_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietSdk();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvix::ConfigMap map;
  orvix::ReadConfigFile(fuzz::WriteScratch("OxConfig.conf", {data, size}), map);
  return 0;
}
