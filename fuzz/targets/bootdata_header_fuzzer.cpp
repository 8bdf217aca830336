// Bootdata header files (and PAXS firmware images through their BinInfo), both versions, through
// the public calls.
#include <cstdint>

#include "fuzz_support.h"
#include "sdk_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietSdk();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratch("bootdata.bin", {data, size});
  std::unique_ptr<OxHeaderV2> v2;
  OxGetBootdataHeaderV2FromFile(path, v2);
  std::unique_ptr<OxHeaderV3> v3;
  OxGetBootdataHeaderV3FromFile(path, v3);
  return 0;
}
