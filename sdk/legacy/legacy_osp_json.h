// The on-camera profile record as a legacy profile document under the root "OTPProfile", and
// back: the format and the ISP values in the units the control objects take.
#pragma once

#include <string>

#include "orvixsdk/orvixsdk_legacy.h"

namespace orvix::legacy {

std::string RenderOspDocument(const OzOSPProfile& record);
// Writes the document's format and "ISPProfiles" into `record` (its other bytes stay as they
// are; the checksum is left to the caller). Throws nlohmann::json::exception on text that is not
// such a document.
void ParseOspDocument(const std::string& text, OzOSPProfile& record);

}  // namespace orvix::legacy
