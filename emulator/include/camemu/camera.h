// The device face of one emulated UVC camera: what a host controller would see of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "camemu/media.h"
#include "camemu/status.h"
#include "camemu/uvc_protocol.h"

namespace camemu {

class Inspector;

struct UsbIdentity {
  std::string friendlyName;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string serialNumber;  // empty: the device has no serial string descriptor
  int speed = 2;             // 0 low, 1 full, 2 high, 3 super
};

struct FrameResult {
  Status status = Status::Ok;
  size_t size = 0;          // bytes of the frame (also reported with TooSmall)
  uint64_t sequence = 0;    // frame counter of the source
  uint64_t deviceTimeUs = 0;  // the frame's start on the device clock (microseconds since power-up)
  // When the frame was complete on the device clock, as the host controller saw its last byte
  // arrive: the host's steady clock unless the clock is driven.
  std::chrono::steady_clock::time_point completed{};
};

// A change the camera made to one of its controls on its own (an automatic mode moving the
// value it runs, or a mode enabling or disabling a manual control), as its VideoControl status
// endpoint reports it.
struct ControlChange {
  uint8_t unitId = 0;
  uint8_t selector = 0;
  uint8_t attribute = 0;       // uvc::kChangeValue or uvc::kChangeInfo
  std::vector<uint8_t> value;  // the new GET_CUR bytes, or the new GET_INFO byte
};

// A frame read in place (AcquireFrame): the device's own buffer.
struct FrameView {
  FrameResult result;
  std::span<const uint8_t> data{};  // empty unless result.status is Ok
};

class Camera {
 public:
  virtual ~Camera() = default;

  virtual const UsbIdentity& Identity() const = 0;
  // False once the camera left the bus (unplug fault, restart, program mode, power cycle), and
  // from then on: the camera comes back as a new instance (World::Cameras).
  virtual bool Present() const = 0;
  // When the camera powered up on the device clock: the epoch of its frame times.
  virtual std::chrono::steady_clock::time_point PowerUpTime() const = 0;

  // One UVC class request on the VideoControl interface. `data` has the request's wLength:
  // SET_CUR reads it, the GET_* requests fill it. Returns Stall for what the device rejects, Busy
  // for a device not ready, Short when only the first half of `data` came back. The host has the
  // answer when this returns.
  Status ControlRequest(uint8_t request, uint8_t unitId, uint8_t selector, std::span<uint8_t> data) {
    const Status status = ControlDataStage(request, unitId, selector, data);
    ControlStatusStage();
    return status;
  }
  // The two halves of ControlRequest, for a host face that sends the answer in between (USB/IP).
  // A request the device acts on only once it is acknowledged (a restart, which takes it off the
  // bus) waits for the status stage, as on the hardware: the host gets its answer first.
  virtual Status ControlDataStage(uint8_t request, uint8_t unitId, uint8_t selector,
                                  std::span<uint8_t> data) = 0;
  virtual void ControlStatusStage() = 0;
  // Why the camera refused the last control request (None after one it took): the value of the
  // VideoControl interface's request error code control.
  virtual uvc::RequestError LastRequestError() const = 0;
  // The oldest control change not yet reported; nullopt when there is none. Each is handed out
  // once; a camera keeps a few dozen for a host that reads none.
  virtual std::optional<ControlChange> TakeControlChange() = 0;

  // Streaming interface.
  virtual std::vector<MediaType> MediaTypes() const = 0;
  virtual Status OpenStream() = 0;   // Busy while another application holds the camera
  virtual void CloseStream() = 0;
  virtual Status StartStream(size_t mediaTypeIndex) = 0;
  virtual void StopStream() = 0;
  // Waits up to `timeout` for a frame newer than the last one read and copies it into `dst`
  // (the only copy between the source and the host). Never blocks past the timeout.
  virtual FrameResult ReadFrame(std::span<uint8_t> dst, std::chrono::milliseconds timeout) = 0;
  // As ReadFrame, but hands out the frame in the device's own buffer instead of copying it. The
  // buffer stays as it is, and stays allocated even when the stream stops or the camera leaves the
  // bus, until ReleaseFrame. While a frame of the running stream is held, reads answer Busy.
  virtual FrameView AcquireFrame(std::chrono::milliseconds timeout) = 0;
  virtual void ReleaseFrame() = 0;

  // Test-side view of the models behind this camera; never used by the host face.
  virtual Inspector& Inspect() = 0;
};

}  // namespace camemu
