// The emulator's device file: parsed, checked and built into a world of cameras. A file it cannot
// use throws std::runtime_error; anything else escaping is a fault.
#include <cstdint>
#include <stdexcept>

#include "camemu/world.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratch("devices.yaml", {data, size});
  try {
    camemu::World::Load(path);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
