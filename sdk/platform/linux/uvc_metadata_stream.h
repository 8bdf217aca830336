// The UVC metadata node uvcvideo creates beside a camera's video node: the payload headers of
// each frame, from which the device's presentation time (PTS) of that frame comes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/linux/v4l2_device_handle.h"
#include "platform/linux/v4l2_node.h"

// The first presentation time in a metadata buffer of V4L2_META_FMT_UVC (blocks of the driver's
// receive time, the USB frame number and one payload header each); empty when no block has one
// or the buffer is cut short.
std::optional<uint32_t> PresentationTimeOf(std::span<const uint8_t> buffer);

// Presentation times, wrapping at 32 bits, as microseconds on a clock that does not wrap.
class PresentationClock {
 public:
  explicit PresentationClock(uint32_t frequencyHz) : frequencyHz_(frequencyHz) {}
  // Times come in frame order; a step back is taken as the counter wrapping.
  uint64_t Microseconds(uint32_t pts);
  void Reset() { last_.reset(); }

 private:
  uint32_t frequencyHz_;
  std::optional<uint32_t> last_;
  uint64_t ticks_ = 0;
};

class UvcMetadataStream {
 public:
  // The metadata node beside `video`, open; null when the camera has none (an older kernel, not
  // a UVC camera) or it cannot stream metadata.
  static std::unique_ptr<UvcMetadataStream> Open(const std::shared_ptr<VideoDeviceIo>& io, const V4L2Node& video);
  ~UvcMetadataStream();
  UvcMetadataStream(const UvcMetadataStream&) = delete;
  UvcMetadataStream& operator=(const UvcMetadataStream&) = delete;

  // Streams beside the video node; false (logged) when the driver refuses.
  bool Start();
  void Stop();
  // The device time of the video frame with driver sequence `sequence`, when its headers came.
  std::optional<uint64_t> DeviceTimeUs(uint32_t sequence);

 private:
  UvcMetadataStream(std::shared_ptr<V4L2DeviceHandle> device, std::string path, uint32_t clockHz)
      : device_(std::move(device)), path_(std::move(path)), clock_(clockHz) {}
  bool Acquire();
  void Release();
  void Collect();

  struct Mapped {
    uint8_t* data;
    size_t length;
  };
  struct Stamp {
    uint32_t sequence;
    uint64_t timeUs;
  };

  std::shared_ptr<V4L2DeviceHandle> device_;
  std::string path_;
  PresentationClock clock_;
  std::vector<Mapped> buffers_;
  bool streaming_ = false;
  // The newest frames' times: the video reader takes the newest frame, a few behind at most.
  std::array<std::optional<Stamp>, 8> stamps_{};
  size_t nextStamp_ = 0;
};
