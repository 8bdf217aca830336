// Any UVC camera: streaming through the streamer, standard UVC controls through the control.
#pragma once

#include "camera/ox_camera.h"

class OxGenericCamera : public OxCamera {
 public:
  OxGenericCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device);

  int GetFormatList(std::vector<OxFormat>& formats) override;
  OX_CAPTURE_RESULT GetImage(uint8_t* buffer, int* size, uint16_t timeoutMs) override;
  int SetFormat(OxFormat format) override;
  int StartStreaming() override;
  int StopStreaming() override;

  // Frames with their metadata, and frames read in place.
  OX_CAPTURE_RESULT GetImageWithMetadata(uint8_t* buffer, int* size, uint16_t timeoutMs, OxFrameMetadata& metadata);
  OX_CAPTURE_RESULT BorrowImage(OxBorrowedFrame& frame, uint16_t timeoutMs, uint16_t holdMs);
  int ReturnImage(uint64_t token);

  int GetUVCImageProcessing(OX_UVC_IMAGE_PROPERTIES prop, long& value, int& flag);
  int GetUVCImageProcessingRange(OX_UVC_IMAGE_PROPERTIES prop, long& min, long& max, long& step, long& def);
  int SetUVCImageProcessing(OX_UVC_IMAGE_PROPERTIES prop, long value, int flag);
  int GetHardwareID(std::string& id);
  int GetUSBDeviceSpeed(OX_USB_DEVICE_SPEED& speed);

 private:
  int usbSpeed_;
};
