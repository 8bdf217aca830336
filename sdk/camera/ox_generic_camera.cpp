/*
 * Serves any UVC camera. Each call takes the streamer or control from the base class, logs "not
 * open" and fails when it is null, and otherwise forwards to it. AddressOf maps standard image
 * properties onto the processing-amplifier or camera-control set. A manual set is checked against
 * the range the device reports before it is sent. The USB speed is fixed at construction from the
 * device record.
 */
#include "camera/ox_generic_camera.h"

#include <exception>

#include "common/logger.h"

namespace {

// Standard control properties: 0..9 address the processing amplifier unchanged, 10..16 the camera
// control minus 10; anything else addresses property 0 of the set its sign selects.
struct PropertyAddress {
  // True for every id of 10 and up, including ids past 16.
  bool cameraControl;
  long number;
};

// E.g. 3 addresses processing amplifier 3 and 12 addresses camera control 2.
PropertyAddress AddressOf(OX_UVC_IMAGE_PROPERTIES prop) {
  const int id = static_cast<int>(prop);
  const bool cameraControl = id >= 10;
  long number = 0;
  if (id >= 0 && id <= 9) number = id;
  if (id >= 10 && id <= 16) number = id - 10;
  return {cameraControl, number};
}

}  // namespace

OxGenericCamera::OxGenericCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device)
    : OxCamera(std::move(info), std::move(device)), usbSpeed_(kUnknownUsbSpeed) {
  const int speed = Info().usbSpeed;
  // Only a speed inside the API's enum range is kept; anything else leaves kUnknownUsbSpeed, which
  // makes GetUSBDeviceSpeed fail.
  if (speed >= OX_USB_LOW_SPEED && speed <= OX_USB_SUPER_SPEED) usbSpeed_ = speed;
}

int OxGenericCamera::GetFormatList(std::vector<OxFormat>& formats) {
  const auto streamer = Streamer();
  if (!streamer) {
    OX_ERROR("Camera is not open");
    return -1;
  }
  // An exception from the streamer's listing is caught here and turned into -1 with its message
  // logged.
  try {
    streamer->GetFormatList(formats);  // a listing cut short by the platform still counts
    return 0;
  } catch (const std::exception& e) {
    OX_ERROR("GetFormatList failed: {}", e.what());
    return -1;
  }
}

OX_CAPTURE_RESULT OxGenericCamera::GetImage(uint8_t* buffer, int* size, uint16_t timeoutMs) {
  const auto streamer = Streamer();
  if (!streamer) {
    OX_ERROR("Camera is not open");
    return OX_CAPTURE_FAILED;
  }
  return streamer->GetImage(buffer, size, timeoutMs);
}

int OxGenericCamera::SetFormat(OxFormat format) {
  const auto streamer = Streamer();
  if (!streamer) {
    OX_ERROR("Camera is not open");
    return -1;
  }
  return streamer->SetFormat(format);
}

int OxGenericCamera::StartStreaming() {
  const auto streamer = Streamer();
  if (!streamer) {
    OX_ERROR("Camera is not open");
    return -1;
  }
  return streamer->StartStreaming();
}

int OxGenericCamera::StopStreaming() {
  const auto streamer = Streamer();
  if (!streamer) {
    OX_ERROR("Camera is not open");
    return -1;
  }
  return streamer->StopStreaming();
}

int OxGenericCamera::GetUVCImageProcessing(OX_UVC_IMAGE_PROPERTIES prop, long& value, int& flag) {
  // Outputs start at 0 and -1, so a failed read leaves known values, which the debug line logs.
  value = 0;
  flag = -1;
  long flags = 0;
  long result = kStatusFail;
  if (const auto control = Control()) {
    const auto address = AddressOf(prop);
    long read = 0;
    result = address.cameraControl ? control->GetCameraControlProperty(address.number, read, flags)
                                   : control->GetProcAmpProperty(address.number, read, flags);
    if (result >= 0) {
      value = read;
      // Only the auto bit of the device's flags is reported, so flag is either 0 or that bit's
      // value.
      flag = static_cast<int>(flags & kControlFlagsAuto);
      return 0;
    }
  } else {
    OX_ERROR("Camera is not open");
  }
  OX_DEBUG("GetUVCImageProcessing failed: PropID: {}, Value: {}, Flag: {}", static_cast<int>(prop), value, flag);
  return -1;
}

int OxGenericCamera::GetUVCImageProcessingRange(OX_UVC_IMAGE_PROPERTIES prop, long& min, long& max, long& step,
                                                long& def) {
  long caps = 0;
  if (const auto control = Control()) {
    const auto address = AddressOf(prop);
    const long result = address.cameraControl
                            ? control->GetCameraControlRange(address.number, min, max, step, def, caps)
                            : control->GetProcAmpRange(address.number, min, max, step, def, caps);
    if (result >= 0) return 0;
  } else {
    OX_ERROR("Camera is not open");
  }
  // The outputs are logged as the control left them, which after a failure may be the caller's own
  // values.
  OX_DEBUG("GetUVCImageProcessingRange failed: PropID: {}, Min: {}, Max: {}, Step: {}, Def: {}",
           static_cast<int>(prop), min, max, step, def);
  return -1;
}

int OxGenericCamera::SetUVCImageProcessing(OX_UVC_IMAGE_PROPERTIES prop, long value, int flag) {
  if (const auto control = Control()) {
    const auto address = AddressOf(prop);
    // A manual value the camera's range does not hold is refused here, alike on every backend:
    // a driver would otherwise clamp or round it where the device itself answers an error.
    long min = 0, max = 0, step = 0, def = 0, caps = 0;
    const long range = address.cameraControl ? control->GetCameraControlRange(address.number, min, max, step, def, caps)
                                             : control->GetProcAmpRange(address.number, min, max, step, def, caps);
    // The check applies only to a manual set and only when the range could be read. E.g. min 0,
    // max 255, step 5 refuses 7, since (7-0)%5 is 2, but accepts 10. If the range read fails, the
    // value goes to the device unchecked.
    if (flag == 0 && range >= 0 && (value < min || value > max || (step > 0 && (value - min) % step != 0))) {
      OX_ERROR("SetUVCImageProcessing: value {} of PropID {} is outside the range {}..{} step {}", value,
               static_cast<int>(prop), min, max, step);
      return -1;
    }
    // Any nonzero flag asks for automatic control.
    const long flags = flag != 0 ? kControlFlagsAuto : kControlFlagsManual;
    const long result = address.cameraControl ? control->SetCameraControlProperty(address.number, value, flags)
                                              : control->SetProcAmpProperty(address.number, value, flags);
    if (result >= 0) return 0;
  } else {
    OX_ERROR("Camera is not open");
  }
  OX_DEBUG("SetUVCImageProcessing failed: PropID: {}, Value: {}, Flag: {}", static_cast<int>(prop), value, flag);
  return -1;
}

int OxGenericCamera::GetHardwareID(std::string& id) {
  id = Info().hardwareId;
  // An empty hardware id counts as failure, though id is still set to it.
  return id.empty() ? -1 : 0;
}

int OxGenericCamera::GetUSBDeviceSpeed(OX_USB_DEVICE_SPEED& speed) {
  // Fails for a non-USB camera or a speed unknown at construction, leaving speed untouched.
  if (Info().interfaceType != USB || usbSpeed_ == kUnknownUsbSpeed) return -1;
  speed = static_cast<OX_USB_DEVICE_SPEED>(usbSpeed_);
  return 0;
}
