// Streaming backend over Media Foundation: the device's media source and an asynchronous source
// reader with one outstanding sample request at a time.
#pragma once

#include <mfidl.h>
#include <mfreadwrite.h>

#include <memory>

#include "platform/uvc_camera_streamer.h"
#include "platform/win/com_ptr.h"
#include "platform/win/source_reader_cb.h"
#include "platform/win/uvc_camera_control_win.h"

// Made by UVCCameraStreamer::Create.
class UVCCameraStreamerWin : public UVCCameraStreamer {
 public:
  ~UVCCameraStreamerWin() override;
  std::shared_ptr<CameraControl> GetCameraControl() override { return control_; }

 protected:
  PlatformStatus OpenDevice() override;
  void CloseDevice() override;
  PlatformStatus GetNativeMediaType(size_t index, NativeMediaType& type) override;
  PlatformStatus SelectMediaType(size_t index) override;
  PlatformStatus ProbeDevice() override;
  PlatformStatus RequestFrames() override;
  FrameWait WaitFrame(uint8_t* dst, size_t capacity, uint16_t timeoutMs) override;
  FrameWait BorrowFrame(uint16_t timeoutMs) override;
  void ReturnFrame() override;

 private:
  friend class UVCCameraStreamer;
  UVCCameraStreamerWin(const CameraDeviceInfo& info, ComPtr<IMFActivate> activate);

  // Waits for the outstanding request (issuing one when none is) and leaves its buffer locked.
  FrameWait NextFrame(uint16_t timeoutMs);
  void UnlockFrame();

  ComPtr<IMFActivate> activate_;
  const std::shared_ptr<UVCCameraControlWin> control_;
  ComPtr<IMFMediaSource> source_;
  ComPtr<IMFSourceReader> reader_;
  SourceReaderCB* callback_ = nullptr;  // one reference, ours
  bool requestPending_ = false;
  ComPtr<IMFMediaBuffer> locked_;  // the frame's buffer while it is read
};
