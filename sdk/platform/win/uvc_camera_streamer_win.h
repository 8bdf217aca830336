// Streaming backend over Media Foundation: the device's media source and an asynchronous source
// reader with one outstanding sample request at a time.
#pragma once

#include <mfidl.h>
#include <mfobjects.h>
#include <mfreadwrite.h>

#include <memory>

#include "platform/uvc_camera_streamer.h"
#include "platform/win/com_ptr.h"
#include "platform/win/media_foundation_use.h"
#include "platform/win/source_reader_cb.h"
#include "platform/win/uvc_camera_control_win.h"

// Made by UVCCameraStreamer::Create.
class UVCCameraStreamerWin : public UVCCameraStreamer {
 public:
  ~UVCCameraStreamerWin() override;
  std::shared_ptr<CameraControl> GetCameraControl() override { return control_; }

 protected:
  UVCCameraStreamerWin(const CameraDeviceInfo& info, ComPtr<IMFActivate> activate);

  // The device's media source and an asynchronous reader over it that calls back `attributes`'
  // callback: from the activation object.
  virtual HRESULT ActivateReader(IMFAttributes* attributes, ComPtr<IMFMediaSource>& source,
                                 ComPtr<IMFSourceReader>& reader);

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

  // Waits for the outstanding request (issuing one when none is) and leaves its buffer locked.
  FrameWait NextFrame(uint16_t timeoutMs);
  // The sample's bytes in place, locked until UnlockFrame.
  HRESULT LockFrame(IMFSample* sample, BYTE*& data, DWORD& length);
  void UnlockFrame();
  // Cancels the outstanding request and waits until the reader says the flush is over.
  HRESULT FlushReader();

  MediaFoundationUse mediaFoundation_;  // outlives every object below
  ComPtr<IMFActivate> activate_;
  const std::shared_ptr<UVCCameraControlWin> control_;
  ComPtr<IMFMediaSource> source_;
  ComPtr<IMFSourceReader> reader_;
  SourceReaderCB* callback_ = nullptr;  // one reference, ours
  bool requestPending_ = false;
  // Once the reader reported an error of its own it takes no calls until it is made again.
  PlatformStatus readerFailure_ = kStatusOk;
  // The bytes of one line of the selected type's frames without padding; 0 when not known.
  LONG lineBytes_ = 0;
  // The frame's buffer while it is read: one of the two.
  ComPtr<IMFMediaBuffer> locked_;
  ComPtr<IMF2DBuffer> locked2D_;
};
