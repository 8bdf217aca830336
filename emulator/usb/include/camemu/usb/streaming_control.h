// The VideoStreaming probe and commit control (UVC 1.1 table 4-47): its wire form and the
// device's side of the negotiation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "camemu/usb/video_formats.h"

namespace camemu::usb {

inline constexpr uint8_t kVsProbeControl = 0x01;
inline constexpr uint8_t kVsCommitControl = 0x02;
inline constexpr size_t kStreamingControlSize = 34;     // UVC 1.1
inline constexpr size_t kStreamingControlSizeV10 = 26;  // UVC 1.0 hosts send the short form

struct StreamingControl {
  uint16_t hint = 0;
  uint8_t formatIndex = 0;
  uint8_t frameIndex = 0;
  uint32_t frameInterval = 0;
  uint16_t keyFrameRate = 0;
  uint16_t pFrameRate = 0;
  uint16_t compQuality = 0;
  uint16_t compWindowSize = 0;
  uint16_t delay = 0;
  uint32_t maxVideoFrameSize = 0;
  uint32_t maxPayloadTransferSize = 0;
  uint32_t clockFrequency = 0;
  uint8_t framingInfo = 0;
  uint8_t preferredVersion = 0;
  uint8_t minVersion = 0;
  uint8_t maxVersion = 0;

  bool operator==(const StreamingControl&) const = default;
};

// Writes the first out.size() bytes of the wire form (at most 34).
void EncodeStreamingControl(const StreamingControl& control, std::span<uint8_t> out);
// Reads a 26- or 34-byte wire form; nullopt for any other length.
std::optional<StreamingControl> DecodeStreamingControl(std::span<const uint8_t> in);

// What the device answers for a host's proposal: the format and frame it names (index 0: the
// first), the nearest frame interval the frame has, and the sizes the device fixes. Nullopt when
// the proposal names a format or frame the device does not have.
std::optional<StreamingControl> Negotiate(const VideoFormats& formats,
                                          const StreamingControl& proposal);
// The control for format 1, frame 1 at its default interval (GET_DEF, and the power-on state).
StreamingControl DefaultStreamingControl(const VideoFormats& formats);

}  // namespace camemu::usb
