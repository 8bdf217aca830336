// The profile a camera keeps in its own memory: an 84-byte record with the capture format and
// ISP register values the camera applies by itself, and the flag byte that tells the camera
// firmware what to do with it. The families differ in where the record lives.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/logger.h"
#include "orvixsdk/orvixsdk.h"
#include "protocol/register_port.h"

inline constexpr size_t kOspRecordSize = 84;
using OspRecord = std::array<uint8_t, kOspRecordSize>;

// The wait after flag access that gives the camera firmware time to act.
inline constexpr std::chrono::milliseconds kOspFlagSettle{100};

class OSPProfile {
 public:
  // The camera's format list, asked once on a MIPI camera.
  using FormatLister = std::function<int(std::vector<OxFormat>&)>;

  // `port` outlives this object.
  OSPProfile(orvix::RegisterPort& port, OX_CAMERA_INTERFACE_TYPE interfaceType, FormatLister listFormats);
  virtual ~OSPProfile() = default;
  OSPProfile(const OSPProfile&) = delete;
  OSPProfile& operator=(const OSPProfile&) = delete;

  // The record rendered as a compact profile document; `config` is untouched on failure.
  int GetOSPProfileConfig(std::string& config);
  virtual int GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) = 0;
  int SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag);

 protected:
  // Reads the record, warning when its checksum does not match.
  virtual int GetOSPProfilePrivate(OspRecord& record) = 0;
  // Header version 3 or higher; logs the refusal at `site`.
  bool HeaderSupportsProfile(const CallSite& site);
  // Warns with `warning` (computed and stored sum) when the checksum at 78..79 (little-endian)
  // is not the sum of bytes 0..77; the record is used all the same.
  static void CheckChecksum(const OspRecord& record, std::string_view warning, const CallSite& site);

  orvix::RegisterPort& port_;

 private:
  const OX_CAMERA_INTERFACE_TYPE interfaceType_;
  FormatLister listFormats_;
  bool yuy2Available_ = false;
  bool yuy2Examined_ = false;
};
