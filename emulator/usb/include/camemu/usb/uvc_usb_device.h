// An emulated camera as a USB device: standard requests on endpoint 0, UVC class requests
// answered by the camera's device face, and the video stream as payloads on the bulk endpoint.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "camemu/camera.h"
#include "camemu/device_config.h"
#include "camemu/usb/payload_writer.h"
#include "camemu/usb/streaming_control.h"
#include "camemu/usb/usb_descriptors.h"
#include "camemu/usb/usb_device.h"
#include "camemu/usb/video_formats.h"

namespace camemu::usb {

class UvcUsbDevice final : public UsbDevice {
 public:
  // Throws std::invalid_argument when the camera's media types cannot be described.
  UvcUsbDevice(std::shared_ptr<Camera> camera, const DeviceConfig& config);
  ~UvcUsbDevice() override;
  UvcUsbDevice(const UvcUsbDevice&) = delete;
  UvcUsbDevice& operator=(const UvcUsbDevice&) = delete;

  const UsbDescriptors& Descriptors() const { return descriptors_; }
  const VideoFormats& Formats() const { return formats_; }
  bool Present() const override { return camera_->Present(); }

  TransferResult Control(const SetupPacket& setup, std::span<uint8_t> data) override;
  void ControlAnswered() override;
  bool HasIn(uint32_t endpoint) const override {
    return endpoint == (kVideoEndpoint & 0x0F) || endpoint == (kStatusEndpoint & 0x0F);
  }
  TransferResult In(uint32_t endpoint, std::span<uint8_t> buffer,
                    std::chrono::milliseconds wait) override;
  // The next payload of the committed stream, or Pending when no frame came within `wait`.
  TransferResult BulkIn(std::span<uint8_t> buffer, std::chrono::milliseconds wait);
  // The next status packet (a control change the camera made on its own), or Pending when none
  // came within `wait`. The device looks once per polling interval, as the host polls it.
  TransferResult StatusIn(std::span<uint8_t> buffer, std::chrono::milliseconds wait);

 private:
  TransferResult Standard(const SetupPacket& setup, std::span<uint8_t> data);
  TransferResult VideoControl(const SetupPacket& setup, std::span<uint8_t> data);
  TransferResult VideoStreaming(const SetupPacket& setup, std::span<uint8_t> data);
  TransferResult StreamingGet(uint8_t request, std::span<uint8_t> data,
                              const StreamingControl& current);
  TransferResult Commit(std::span<const uint8_t> data);
  void StopLocked();
  std::optional<StreamingControl> WithInterval(bool shortest) const;

  const std::shared_ptr<Camera> camera_;
  const VideoFormats formats_;
  const UsbDescriptors descriptors_;
  std::atomic<uvc::RequestError> requestError_{uvc::RequestError::None};  // the request error code control's value

  std::mutex mutex_;  // guards the members below against the video thread
  uint8_t configuration_ = 0;
  StreamingControl probe_;
  StreamingControl committed_;
  std::optional<size_t> streamingType_;  // media type of the running stream
  uint64_t generation_ = 0;              // bumped by every start and stop

  // Owned by the video thread.
  std::vector<uint8_t> frame_;
  PayloadWriter writer_;
  uint64_t frameGeneration_ = 0;
};

}  // namespace camemu::usb
