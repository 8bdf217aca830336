// The legacy logger's ozcfg.ini: the one value it asks for, and a key it never holds.
#include <cstdint>

#include "common/ini_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratch("ozcfg.ini", {data, size});
  orvix::ReadIniValue(path, "OzLog", "LogPath", "", 255);
  orvix::ReadIniValue(path, "", "", "fallback", 0);
  return 0;
}
