// Method calls and their answers over the standard message encoding: a call is the name then the
// arguments; a success is 00 and the value; an error is 01, code, message and details; an empty
// answer means not implemented.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flutter/encodable_value.h"
#include "flutter/method_call.h"
#include "flutter/method_result.h"
#include "flutter/standard_codec_serializer.h"

namespace flutter {

class StandardMethodCodec {
 public:
  static const StandardMethodCodec& GetInstance();

  std::unique_ptr<std::vector<uint8_t>> EncodeMethodCall(const MethodCall<EncodableValue>& call) const;
  // Null when the bytes are not a name string followed by exactly one value.
  std::unique_ptr<MethodCall<EncodableValue>> DecodeMethodCall(const uint8_t* bytes, size_t size) const;

  std::unique_ptr<std::vector<uint8_t>> EncodeSuccessEnvelope(const EncodableValue* result = nullptr) const;
  std::unique_ptr<std::vector<uint8_t>> EncodeErrorEnvelope(const std::string& error_code,
                                                            const std::string& error_message = "",
                                                            const EncodableValue* error_details = nullptr) const;

  // Hands an answer to `result`: an empty answer as not implemented. False for malformed bytes.
  bool DecodeAndProcessResponseEnvelope(const uint8_t* bytes, size_t size, MethodResult<EncodableValue>* result) const;

 private:
  const StandardCodecSerializer& serializer_ = StandardCodecSerializer::GetInstance();
};

}  // namespace flutter
