// Sensor configuration binaries, decoded to their JSON document.
#include <cstdint>

#include "fuzz_support.h"
#include "sdk_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietSdk();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string binary = fuzz::WriteScratch("sensor.bin", {data, size});
  // The JSON always goes to one name in the scratch folder, overwritten by each input and removed
  // with the folder.
  OxDecodeSensorConfig(binary, (fuzz::ScratchFolder() / "sensor.json").string());
  return 0;
}
