#include "camemu/usb/payload_writer.h"

#include <algorithm>
#include <cstring>

namespace camemu::usb {

void PayloadWriter::StartFrame(std::span<const uint8_t> frame, uint32_t pts) {
  frame_ = frame;
  offset_ = 0;
  pts_ = pts;
  fid_ = !fid_;
  inFrame_ = true;
}

size_t PayloadWriter::Next(std::span<uint8_t> out, SourceClockReference scr) {
  if (!inFrame_ || out.size() < kPayloadHeaderSize) return 0;
  size_t chunk = std::min(out.size() - kPayloadHeaderSize, frame_.size() - offset_);
  bool last = offset_ + chunk == frame_.size();
  out[0] = kPayloadHeaderSize;
  out[1] = static_cast<uint8_t>(kHeaderEoh | kHeaderPts | kHeaderScr | (fid_ ? kHeaderFid : 0) |
                                (last ? kHeaderEof : 0));
  // Little-endian on the wire; the SOF token's upper five bits are reserved (zero).
  for (size_t i = 0; i < 4; ++i) out[2 + i] = static_cast<uint8_t>(pts_ >> (8 * i));
  for (size_t i = 0; i < 4; ++i) out[6 + i] = static_cast<uint8_t>(scr.stc >> (8 * i));
  const uint16_t sof = scr.sof & 0x07FF;
  out[10] = static_cast<uint8_t>(sof);
  out[11] = static_cast<uint8_t>(sof >> 8);
  if (chunk) std::memcpy(out.data() + kPayloadHeaderSize, frame_.data() + offset_, chunk);
  offset_ += chunk;
  if (last) inFrame_ = false;
  return kPayloadHeaderSize + chunk;
}

}  // namespace camemu::usb
