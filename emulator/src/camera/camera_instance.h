// One enumeration of an emulated camera: what a host finds on the bus and opens. Once the camera
// leaves the bus (unplugged, restarted, sent to program mode, power-cycled) this instance answers
// Gone for good, even after the camera is back: the camera that comes back is a new instance.
#pragma once

#include <cstdint>
#include <memory>

#include "camemu/camera.h"

namespace camemu {

class EmulatedCamera;

class CameraInstance final : public Camera {
 public:
  CameraInstance(std::shared_ptr<EmulatedCamera> model, uint64_t id) : model_(std::move(model)), id_(id) {}

  const UsbIdentity& Identity() const override;
  bool Present() const override;
  std::chrono::steady_clock::time_point PowerUpTime() const override;
  Status ControlDataStage(uint8_t request, uint8_t unitId, uint8_t selector, std::span<uint8_t> data) override;
  void ControlStatusStage() override;
  uvc::RequestError LastRequestError() const override;
  std::optional<ControlChange> TakeControlChange() override;
  std::vector<MediaType> MediaTypes() const override;
  Status OpenStream() override;
  void CloseStream() override;
  Status StartStream(size_t mediaTypeIndex) override;
  void StopStream() override;
  FrameResult ReadFrame(std::span<uint8_t> dst, std::chrono::milliseconds timeout) override;
  FrameView AcquireFrame(std::chrono::milliseconds timeout) override;
  void ReleaseFrame() override;
  Inspector& Inspect() override;

 private:
  const std::shared_ptr<EmulatedCamera> model_;
  const uint64_t id_;
};

}  // namespace camemu
