/*
 * Bounds-checked reads and zero padding for the codec's byte streams.
 */
#include "flutter/byte_streams.h"

#include <cstring>

namespace flutter {

void ByteBufferStreamReader::Require(size_t count) const {
  // Compares against what is left instead of adding to location_, so a huge count cannot wrap past
  // the check.
  if (count > Remaining()) throw CodecError("message ends early");
}

uint8_t ByteBufferStreamReader::ReadByte() {
  Require(1);
  return bytes_[location_++];
}

void ByteBufferStreamReader::ReadBytes(uint8_t* out, size_t count) {
  Require(count);
  if (count > 0) std::memcpy(out, bytes_ + location_, count);
  location_ += count;
}

void ByteBufferStreamReader::ReadAlignment(uint8_t alignment) {
  // Counted from the buffer start: at location 5 with alignment 8, mod is 5 and 3 bytes are
  // skipped.
  const size_t mod = location_ % alignment;
  if (mod == 0) return;
  Require(alignment - mod);
  location_ += alignment - mod;
}

void ByteBufferStreamWriter::WriteAlignment(uint8_t alignment) {
  const size_t mod = buffer_->size() % alignment;
  if (mod != 0) buffer_->insert(buffer_->end(), alignment - mod, 0);
}

}  // namespace flutter
