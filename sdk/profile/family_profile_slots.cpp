// The profile slots of both own families: the on-camera profile behind each family's firmware
// gate, and the sensor configuration export.
#include <string>

#include "camera/ox_oci_camera.h"
#include "camera/ox_ocs_camera.h"
#include "profile/sensor_config_export.h"
#include "protocol/firmware_version.h"

namespace {

// The oldest firmware that keeps an on-camera profile, and how a family learns its version.
struct OspFirmwareGate {
  int (OxOrvixCamera::*readVersion)(std::string&);
  const char* oldest;
  const char* readFailure;
  const char* tooOld;
};

constexpr OspFirmwareGate kUsbFirmwareGate = {
    &OxOrvixCamera::GetUSBFirmwareVersion, "24.07.03.00", "[{}][{}] Get USB firmware version failed.",
    "[{}][{}] OSP profile only support USB firmware version higher than 24.07.03.00."};
constexpr OspFirmwareGate kPaxsFirmwareGate = {
    &OxOrvixCamera::GetPAXSFirmwareVersion, "24.07.01.00", "[{}][{}] Get PAXS firmware version failed.",
    "[{}][{}] OSP profile only support PAXS firmware version higher than 24.07.01.00."};

// Runs `operation` when the camera's firmware passes the gate; an equal version passes.
template <class Operation>
int Gated(OxOrvixCamera& camera, const OspFirmwareGate& gate, const CallSite& site, Operation operation) {
  std::string version;
  if ((camera.*gate.readVersion)(version) != 0) {
    LogAt(spdlog::level::err, site, gate.readFailure);
    return -1;
  }
  if (orvix::CompareFirmwareVersion(version, gate.oldest) < 0) {
    LogAt(spdlog::level::err, site, gate.tooOld);
    return -1;
  }
  return operation();
}

}  // namespace

int OxOCICamera::GetOSPProfileConfig(std::string& config) {
  return Gated(*this, kUsbFirmwareGate, OX_SITE, [&] { return ospProfile_.GetOSPProfileConfig(config); });
}

int OxOCICamera::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) {
  return Gated(*this, kUsbFirmwareGate, OX_SITE, [&] { return ospProfile_.GetOSPProfileFlag(flag); });
}

int OxOCICamera::SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag) {
  return Gated(*this, kUsbFirmwareGate, OX_SITE, [&] { return ospProfile_.SetOSPProfileFlag(flag); });
}

int OxOCICamera::ExportSensorConfig(std::string path) {
  return orvix::sensorconfig::ExportSensorConfig(*this, orvix::sensorconfig::IspExportWords(), path, OX_SITE);
}

int OxOCSCamera::GetOSPProfileConfig(std::string& config) {
  return Gated(*this, kPaxsFirmwareGate, OX_SITE, [&] { return ospProfile_.GetOSPProfileConfig(config); });
}

int OxOCSCamera::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) {
  return Gated(*this, kPaxsFirmwareGate, OX_SITE, [&] { return ospProfile_.GetOSPProfileFlag(flag); });
}

int OxOCSCamera::SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag) {
  return Gated(*this, kPaxsFirmwareGate, OX_SITE, [&] { return ospProfile_.SetOSPProfileFlag(flag); });
}

int OxOCSCamera::ExportSensorConfig(std::string path) {
  return orvix::sensorconfig::ExportSensorConfig(*this, orvix::sensorconfig::McuExportWords(), path, OX_SITE);
}
