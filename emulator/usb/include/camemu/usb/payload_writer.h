// Cuts frames into UVC video payloads: each starts with a 12-byte header carrying the frame ID
// (toggled per frame), end of frame on the last payload, the frame's presentation time (PTS) and
// the source clock reference (SCR) at the time the payload goes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace camemu::usb {

inline constexpr size_t kPayloadHeaderSize = 12;
inline constexpr uint8_t kHeaderFid = 0x01;
inline constexpr uint8_t kHeaderEof = 0x02;
inline constexpr uint8_t kHeaderPts = 0x04;
inline constexpr uint8_t kHeaderScr = 0x08;
inline constexpr uint8_t kHeaderEoh = 0x80;

// The device clock when a payload leaves: its 32-bit tick count and the USB frame number
// (11 bits) of the bus at that moment.
struct SourceClockReference {
  uint32_t stc = 0;
  uint16_t sof = 0;
};

class PayloadWriter {
 public:
  // Starts the next frame; `frame` must stay valid until its last payload is written.
  void StartFrame(std::span<const uint8_t> frame, uint32_t pts);
  // True while the current frame has payloads left.
  bool InFrame() const { return inFrame_; }
  // Writes the next payload of the current frame into `out`; returns its size, 0 when there is no
  // frame in progress or `out` cannot hold a header.
  size_t Next(std::span<uint8_t> out, SourceClockReference scr);
  // Forgets the frame in progress (the stream stopped); the next frame toggles the ID as usual.
  void Abandon() { inFrame_ = false; }

 private:
  std::span<const uint8_t> frame_;
  size_t offset_ = 0;
  uint32_t pts_ = 0;
  bool fid_ = true;  // the first frame goes out with FID 0
  bool inFrame_ = false;
};

}  // namespace camemu::usb
