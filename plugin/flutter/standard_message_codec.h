// A whole message holding one value.
#pragma once

#include <memory>
#include <vector>

#include "flutter/encodable_value.h"
#include "flutter/standard_codec_serializer.h"

namespace flutter {

class StandardMessageCodec {
 public:
  static const StandardMessageCodec& GetInstance();

  std::unique_ptr<std::vector<uint8_t>> EncodeMessage(const EncodableValue& value) const;
  // Null when the bytes are not exactly one well-formed value.
  std::unique_ptr<EncodableValue> DecodeMessage(const uint8_t* bytes, size_t size) const;

 private:
  const StandardCodecSerializer& serializer_ = StandardCodecSerializer::GetInstance();
};

}  // namespace flutter
