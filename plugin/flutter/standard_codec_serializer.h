// The standard codec's value encoding: a type tag, then the value, little-endian, with sizes in
// one, three or five bytes and doubles and typed lists aligned from the start of the message.
#pragma once

#include "flutter/byte_streams.h"
#include "flutter/encodable_value.h"

namespace flutter {

class StandardCodecSerializer {
 public:
  static const StandardCodecSerializer& GetInstance();

  // Throws CodecError for malformed input.
  EncodableValue ReadValue(ByteBufferStreamReader* stream) const;
  void WriteValue(const EncodableValue& value, ByteBufferStreamWriter* stream) const;

  size_t ReadSize(ByteBufferStreamReader* stream) const;
  void WriteSize(size_t size, ByteBufferStreamWriter* stream) const;

 private:
  EncodableValue ReadValueAt(ByteBufferStreamReader* stream, int depth) const;
};

}  // namespace flutter
