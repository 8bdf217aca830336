/*
 * Splits the 8-byte answer into two big-endian 32-bit values: the first four bytes are the frame
 * count and the last four the timestamp.
 */
#include "legacy/time_stamp.h"

namespace orvix::legacy {

namespace {

uint32_t BigEndian32(std::span<const uint8_t, 4> bytes) {
  // Each byte is widened before shifting, so bytes 00 00 01 02 give 0x00000102 = 258.
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

TimeStamp ParseTimeStamp(std::span<const uint8_t, kTimeStampBytes> payload) {
  return {BigEndian32(payload.first<4>()), BigEndian32(payload.last<4>())};
}

}  // namespace orvix::legacy
