/*
 * Encodes one value into a fresh byte vector and decodes bytes back through the shared serializer.
 * Decoding yields null when the serializer throws CodecError or when bytes remain after the first
 * value.
 */
#include "flutter/standard_message_codec.h"

namespace flutter {

const StandardMessageCodec& StandardMessageCodec::GetInstance() {
  // Built once on first use; C++ makes that static initialisation thread-safe.
  static const StandardMessageCodec instance;
  return instance;
}

std::unique_ptr<std::vector<uint8_t>> StandardMessageCodec::EncodeMessage(const EncodableValue& value) const {
  auto bytes = std::make_unique<std::vector<uint8_t>>();
  ByteBufferStreamWriter stream(bytes.get());
  serializer_.WriteValue(value, &stream);
  return bytes;
}

std::unique_ptr<EncodableValue> StandardMessageCodec::DecodeMessage(const uint8_t* bytes, size_t size) const {
  try {
    ByteBufferStreamReader stream(bytes, size);
    auto value = std::make_unique<EncodableValue>(serializer_.ReadValue(&stream));
    return stream.Remaining() == 0 ? std::move(value) : nullptr;
  } catch (const CodecError&) {
    return nullptr;
  }
}

}  // namespace flutter
