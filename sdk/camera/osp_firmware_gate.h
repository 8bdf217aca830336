// The oldest firmware that keeps an on-camera profile, and how a family learns its version: both
// families gate their profile operations on it.
#pragma once

#include <string>

#include "camera/ox_orvix_camera.h"
#include "common/logger.h"
#include "protocol/firmware_version.h"

struct OspFirmwareGate {
  orvix::Status (OxOrvixCamera::*readVersion)(std::string&);
  const char* oldest;
  const char* readFailure;
  const char* tooOld;
};

inline constexpr OspFirmwareGate kUsbFirmwareGate = {
    &OxOrvixCamera::GetUSBFirmwareVersion, "24.07.03.00", "[{}][{}] Get USB firmware version failed.",
    "[{}][{}] OSP profile only support USB firmware version higher than 24.07.03.00."};
inline constexpr OspFirmwareGate kPaxsFirmwareGate = {
    &OxOrvixCamera::GetPAXSFirmwareVersion, "24.07.01.00", "[{}][{}] Get PAXS firmware version failed.",
    "[{}][{}] OSP profile only support PAXS firmware version higher than 24.07.01.00."};

// Runs `operation` when the camera's firmware passes the gate; an equal version passes.
template <class Operation>
orvix::Status Gated(OxOrvixCamera& camera, const OspFirmwareGate& gate, const CallSite& site, Operation operation) {
  std::string version;
  if (!orvix::Ok((camera.*gate.readVersion)(version))) {
    LogAt(spdlog::level::err, site, gate.readFailure);
    return orvix::Status::kFailed;
  }
  if (orvix::CompareFirmwareVersion(version, gate.oldest) < 0) {
    LogAt(spdlog::level::err, site, gate.tooOld);
    return orvix::Status::kFailed;
  }
  return orvix::FromResult(operation());
}
