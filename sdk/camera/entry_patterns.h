// The checks every exported camera function makes, inside the exception guard, before it forwards
// to the camera.
#pragma once

#include <memory>

#include "camera/entry_guard.h"
#include "camera/ox_generic_camera.h"
#include "common/logger.h"
#include "common/status.h"

namespace orvix::entry {

inline void LogInvalidCamera(const char* function) {
  logging::Log(spdlog::level::err, "{}: Invalid Camera Pointer", function);
}

inline void LogUnsupported(const OxCamera& camera, const char* function) {
  logging::Log(spdlog::level::err, "{}: Cannot Support this Function: {}", camera.Info().displayName, function);
}

// The public result of an operation: internal functions answer orvix::Status, which becomes 0 or
// -1 here; results that already are public pass as they are.
inline int PublicResult(int result) { return result; }
inline int PublicResult(Status status) { return ToResult(status); }

// Null check, then the camera's own operation.
template <class Result, class Call>
Result Forward(const char* function, const std::shared_ptr<OxCamera>& camera, Result invalid, Call call) {
  return Guard(function, invalid, [&]() -> Result {
    if (!camera) {
      LogInvalidCamera(function);
      return invalid;
    }
    return call(*camera);
  });
}

// Null check, then a checked cast to the class that offers the feature.
template <class Class, class Call>
int Feature(const char* function, const std::shared_ptr<OxCamera>& camera, Call call) {
  return Guard(function, -1, [&]() -> int {
    if (!camera) {
      LogInvalidCamera(function);
      return -1;
    }
    auto* target = dynamic_cast<Class*>(camera.get());
    if (!target) {
      LogUnsupported(*camera, function);
      return -1;
    }
    return PublicResult(call(*target));
  });
}

// As Feature, for the standard UVC features that need a USB camera.
template <class Call>
int UsbFeature(const char* function, const std::shared_ptr<OxCamera>& camera, Call call) {
  return Feature<OxGenericCamera>(function, camera, [&](OxGenericCamera& generic) {
    if (generic.Info().interfaceType != USB) {
      LogUnsupported(generic, function);
      return -1;
    }
    return call(generic);
  });
}

// Information from the device record: no message for an empty handle.
template <class Call>
int Information(const char* function, const std::shared_ptr<OxCamera>& camera, Call call) {
  return Guard(function, -1, [&] {
    if (!camera) return -1;
    call(camera->Info());
    return 0;
  });
}

}  // namespace orvix::entry

#define OX_FORWARD(call) ::orvix::entry::Forward(__func__, camera, -1, [&](OxCamera& c) { return c.call; })
#define OX_FEATURE(Class, call) ::orvix::entry::Feature<Class>(__func__, camera, [&](Class& c) { return c.call; })
#define OX_USB_FEATURE(call) ::orvix::entry::UsbFeature(__func__, camera, [&](OxGenericCamera& c) { return c.call; })
