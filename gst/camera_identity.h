// Which camera an element or a listed device means, and what the SDK tells of it.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orvixsdk/orvixsdk.h"

namespace orvixgst {

// The SDK's discovery and camera creation must not overlap: every call of the plugin holds this.
std::mutex& DiscoveryMutex();

// How the user chose a camera; the first of the three that is set decides.
struct CameraChoice {
  std::string serial;
  std::string devicePath;
  int deviceIndex = -1;
};

// The camera the choice names, created (not opened), and its discovery name; empty with `error`
// set when there is none.
std::shared_ptr<OxCamera> FindCamera(const CameraChoice& choice, std::string& discoveryName, std::string& error);

// What a camera says of itself; the firmware fields stay empty where its family has none.
struct CameraIdentity {
  std::string name;            // the discovery name
  std::string path;            // OxGetDevicePath
  std::string serial;          // the serial digits the discovery name carries, if any
  std::string family;          // PAXI, PAXS or UVC
  std::string hardwareId;      // vid_XXXX&pid_YYYY
  std::string usbFirmware;     // the FX3 bridge's
  std::string sensorFirmware;  // from the bootdata header
  std::string mcuFirmware;     // PAXS only
};

// The identity of an open camera discovered under `discoveryName`.
CameraIdentity Identify(const std::shared_ptr<OxCamera>& camera, const std::string& discoveryName);

// The camera's formats as caps, one structure per format the SDK can stream, in the camera's order.
GstCaps* CapsOfFormats(const std::vector<OxFormat>& formats);
// The format a fixed caps structure names, if the camera has it.
std::optional<OxFormat> FormatOfCaps(const std::vector<OxFormat>& formats, const GstStructure* caps);

}  // namespace orvixgst
