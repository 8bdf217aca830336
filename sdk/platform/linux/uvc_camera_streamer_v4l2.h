// Streaming backend over a V4L2 capture node: memory-mapped buffers, newest frame first.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/uvc_camera_control_v4l2.h"
#include "platform/linux/uvc_metadata_stream.h"
#include "platform/linux/v4l2_media_types.h"
#include "platform/linux/v4l2_node.h"
#include "platform/uvc_camera_streamer.h"

// Made by UVCCameraStreamer::Create.
class UVCCameraStreamerV4L2 : public UVCCameraStreamer {
 public:
  ~UVCCameraStreamerV4L2() override;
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
  UVCCameraStreamerV4L2(const CameraDeviceInfo& info, V4L2Node node, std::shared_ptr<VideoDeviceIo> io);

  struct MappedBuffer {
    uint8_t* data;
    size_t length;
  };

  PlatformStatus ApplyMediaType(const V4L2MediaType& type);
  PlatformStatus AcquireBuffers();
  void ReleaseBuffers();
  PlatformStatus StartQueue();
  void StopQueue();
  // A null `dst` with `lend` keeps the newest buffer out of the queue until ReturnFrame.
  FrameWait Await(uint8_t* dst, size_t capacity, uint16_t timeoutMs, bool lend);
  FrameWait TakeNewest(uint8_t* dst, size_t capacity, short revents, bool lend);
  void Requeue(uint32_t index);

  V4L2Node node_;
  std::shared_ptr<VideoDeviceIo> io_;
  const std::shared_ptr<UVCCameraControlV4L2> control_;
  std::shared_ptr<V4L2DeviceHandle> device_;
  std::vector<V4L2MediaType> types_;
  std::optional<size_t> selected_;
  std::vector<MappedBuffer> buffers_;
  bool buffersRequested_ = false;
  bool streamOn_ = false;
  std::optional<uint32_t> lent_;  // the buffer a reader has in place
  // The frames' device times, where the driver has a metadata node for the camera.
  std::unique_ptr<UvcMetadataStream> metadata_;
  // Set when giving a buffer back to the driver failed; the next wait reports it.
  PlatformStatus requeueStatus_ = kStatusOk;
};
