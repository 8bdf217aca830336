/*
 * Finds and creates the camera a user's choice names, reads what the SDK reports about a camera,
 * and converts between the SDK's format list and caps. FindCamera runs under the process-wide
 * discovery lock. It picks a camera by index, or scans every discovered camera for a matching
 * serial or path. Identify fills a CameraIdentity from the SDK's getters. CapsOfFormats and
 * FormatOfCaps work as a pair over the three raw formats and MJPG, so FormatOfCaps finds the
 * format again from a structure that CapsOfFormats made.
 */
#include "camera_identity.h"

#include <gst/video/video.h>

#include "names.h"

namespace orvixgst {
namespace {

// Maps the raw formats in the caps template to their GStreamer names. It returns null for MJPG and
// every other format, and callers handle those separately.
const char* VideoFormatName(OX_IMAGE_FORMAT format) {
  switch (format) {
    case OX_FORMAT_YUY2: return "YUY2";
    case OX_FORMAT_UYVY: return "UYVY";
    case OX_FORMAT_NV12: return "NV12";
    default: return nullptr;
  }
}

}  // namespace

// A function-local static is built on first use, so every caller shares one mutex with no question
// of initialization order.
std::mutex& DiscoveryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<OxCamera> FindCamera(const CameraChoice& choice, std::string& discoveryName, std::string& error) {
  // The lock is held for the whole search, because the camera creation below must not overlap
  // another discovery.
  std::lock_guard lock(DiscoveryMutex());
  std::vector<std::string> names;
  const int count = OxDiscoverCameraDevices(names);
  if (count <= 0) {
    error = "No cameras found";
    return nullptr;
  }
  const bool byIndex = choice.serial.empty() && choice.devicePath.empty();
  if (byIndex) {
    // A negative index, such as the -1 default, means the first camera, index 0.
    const int index = choice.deviceIndex < 0 ? 0 : choice.deviceIndex;
    if (index >= count) {
      error = "No camera at index " + std::to_string(index) + " (" + std::to_string(count) + " found)";
      return nullptr;
    }
    auto camera = OxInitialCameraDevice(index);
    if (!camera) error = "Cannot create camera " + std::to_string(index);
    // discoveryName is set even when creation failed; callers go by the null return and the error.
    discoveryName = names[static_cast<size_t>(index)];
    return camera;
  }
  for (int i = 0; i < count; ++i) {
    auto camera = OxInitialCameraDevice(i);
    if (!camera) continue;  // gone between discovery and creation
    std::string serial, path;
    OxGetDeviceSerialNumber(camera, serial);
    OxGetDevicePath(camera, path);
    // A non-empty serial decides the match; the path is compared only when there is no serial.
    // Cameras that do not match are released as the loop moves on.
    if (choice.serial.empty() ? path == choice.devicePath : serial == choice.serial) {
      discoveryName = names[static_cast<size_t>(i)];
      return camera;
    }
  }
  error = choice.serial.empty() ? "No camera at path " + choice.devicePath : "No camera with serial " + choice.serial;
  return nullptr;
}

CameraIdentity Identify(const std::shared_ptr<OxCamera>& camera, const std::string& discoveryName) {
  CameraIdentity identity;
  OX_CAMERA_PRODUCT_TYPE product = OX_PRODUCT_UNKNOWN;
  OxGetDeviceName(camera, identity.name);
  OxGetDevicePath(camera, identity.path);
  OxGetDeviceProductType(camera, product);
  OxGetHardwareID(camera, identity.hardwareId);
  OxGetDeviceSerialNumber(camera, identity.serial);
  // The discovery name replaces the SDK's device name, so the element and the provider show the
  // name that discovery listed.
  if (!discoveryName.empty()) identity.name = discoveryName;
  identity.family = oxcam::FamilyName(product);
  // Firmware versions are read only when OxIsOrvixCamera returns 0, and the MCU version only for
  // OX_PRODUCT_OCS; in every other case those fields stay empty.
  if (OxIsOrvixCamera(camera) == 0) {
    OxGetUSBFirmwareVersion(camera, identity.usbFirmware);
    OxGetSensorFirmwareVersion(camera, identity.sensorFirmware);
    if (product == OX_PRODUCT_OCS) OxGetPAXSFirmwareVersion(camera, identity.mcuFirmware);
  }
  return identity;
}

GstCaps* CapsOfFormats(const std::vector<OxFormat>& formats) {
  GstCaps* caps = gst_caps_new_empty();
  for (const auto& format : formats) {
    GstStructure* structure = nullptr;
    if (const char* name = VideoFormatName(format.format)) {
      structure = gst_structure_new("video/x-raw", "format", G_TYPE_STRING, name, nullptr);
    } else if (format.format == OX_FORMAT_MJPG) {
      structure = gst_structure_new_empty("image/jpeg");
    } else {
      continue;  // listed by the camera, but no format the SDK streams
    }
    // Each format's whole-number rate becomes a fraction over 1: YUY2 at 1280x720 and 30 gives
    // video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1.
    gst_structure_set(structure, "width", G_TYPE_INT, format.width, "height", G_TYPE_INT, format.height, "framerate",
                      GST_TYPE_FRACTION, format.framerate, 1, nullptr);
    gst_caps_append_structure(caps, structure);
  }
  return caps;
}

std::optional<OxFormat> FormatOfCaps(const std::vector<OxFormat>& formats, const GstStructure* caps) {
  int width = 0, height = 0, fpsN = 0, fpsD = 1;
  if (!gst_structure_get_int(caps, "width", &width) || !gst_structure_get_int(caps, "height", &height) ||
      !gst_structure_get_fraction(caps, "framerate", &fpsN, &fpsD) || fpsD <= 0) {
    return std::nullopt;
  }
  const bool jpeg = gst_structure_has_name(caps, "image/jpeg");
  const char* videoFormat = gst_structure_get_string(caps, "format");
  for (const auto& format : formats) {
    const bool sameKind = jpeg ? format.format == OX_FORMAT_MJPG
                               : videoFormat && VideoFormatName(format.format) &&
                                     g_str_equal(videoFormat, VideoFormatName(format.format));
    // The rate is compared after integer division, so both 30/1 and 60/2 match a format of 30.
    if (sameKind && format.width == width && format.height == height && format.framerate == fpsN / fpsD) {
      return format;
    }
  }
  return std::nullopt;
}

}  // namespace orvixgst
