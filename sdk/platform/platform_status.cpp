#include "platform/platform_status.h"

#include <fmt/format.h>

#include "common/system_error.h"

std::string StatusMessage(PlatformStatus status) {
  switch (status) {
    case kStatusAccessDenied: return "Access is denied.";
    case kStatusInvalidRequest: return "The request is invalid in the current state.";
    case kStatusDeviceInvalidated: return "The video recording device is no longer present.";
    case kStatusHwStartFailed: return "The hardware failed to start streaming.";
    case kStatusDevicePreempted: return "The video recording device was taken by another application.";
    case kStatusNoMoreTypes: return "No more media types.";
    case kStatusWaitTimeout: return "The wait timed out.";
    default: break;
  }
  const auto code = static_cast<uint32_t>(status);
  if ((code & 0xFFFF0000u) == 0x80070000u) return orvix::SystemErrorText(code & 0xFFFFu);
  return fmt::format("status 0x{:08X}", code);
}
