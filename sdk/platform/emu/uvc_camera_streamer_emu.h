// Streaming backend over an emulated camera.
#pragma once

#include <memory>

#include "camemu/camera.h"
#include "platform/emu/uvc_camera_control_emu.h"
#include "platform/uvc_camera_streamer.h"

// Made by UVCCameraStreamer::Create.
class UVCCameraStreamerEmu : public UVCCameraStreamer {
 public:
  ~UVCCameraStreamerEmu() override;
  // The control is built with the streamer and shared, living as long as any holder.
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
  // Private: only UVCCameraStreamer, a friend, builds one.
  UVCCameraStreamerEmu(const CameraDeviceInfo& info, std::shared_ptr<camemu::Camera> camera);

  std::shared_ptr<camemu::Camera> camera_;
  // The same control serves every reopen; OpenDevice hands it camera_ again.
  const std::shared_ptr<UVCCameraControlEmu> control_;
  // Index into camera_->MediaTypes(); OpenDevice resets it to 0.
  size_t selected_ = 0;
  // Set by ProbeDevice, cleared by CloseDevice.
  bool streamOpen_ = false;
  bool started_ = false;  // frames requested since the stream was opened
};
