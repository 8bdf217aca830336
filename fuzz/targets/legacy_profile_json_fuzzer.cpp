// Legacy profile documents ("OTPProfile"): parsed into a record as the legacy control objects
// do before writing it to the camera, then rendered back.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "legacy/legacy_osp_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  OzOSPProfile record{};
  try {
    orvix::legacy::ParseOspDocument(text, record);
  } catch (const nlohmann::json::exception&) {
    return 0;  // refused, as the caller reports it
  }
  orvix::legacy::RenderOspDocument(record);
  return 0;
}
