/*
 * Turns method calls and answer envelopes into bytes and back, using the shared serializer and a
 * one-byte envelope tag. Encoders write into a fresh vector. Decoders read through a stream and
 * give null or false when the serializer throws CodecError, a value has the wrong type, or bytes
 * remain. Absent arguments, results and details, and an empty error message, are written as null.
 */
#include "flutter/standard_method_codec.h"

namespace flutter {

namespace {

constexpr uint8_t kSuccess = 0;
constexpr uint8_t kError = 1;

}  // namespace

const StandardMethodCodec& StandardMethodCodec::GetInstance() {
  static const StandardMethodCodec instance;
  return instance;
}

std::unique_ptr<std::vector<uint8_t>> StandardMethodCodec::EncodeMethodCall(
    const MethodCall<EncodableValue>& call) const {
  auto bytes = std::make_unique<std::vector<uint8_t>>();
  ByteBufferStreamWriter stream(bytes.get());
  serializer_.WriteValue(EncodableValue(call.method_name()), &stream);
  // A call without arguments still writes a null value, so the decoder always finds exactly two
  // values.
  serializer_.WriteValue(call.arguments() ? *call.arguments() : EncodableValue(), &stream);
  return bytes;
}

std::unique_ptr<MethodCall<EncodableValue>> StandardMethodCodec::DecodeMethodCall(const uint8_t* bytes,
                                                                                  size_t size) const {
  try {
    ByteBufferStreamReader stream(bytes, size);
    EncodableValue name = serializer_.ReadValue(&stream);
    auto* method = std::get_if<std::string>(&name);
    // A name of another type, such as an integer, rejects the whole call.
    if (!method) return nullptr;
    auto arguments = std::make_unique<EncodableValue>(serializer_.ReadValue(&stream));
    // Any bytes after the arguments make the call malformed, e.g. three values in a row.
    if (stream.Remaining() != 0) return nullptr;
    return std::make_unique<MethodCall<EncodableValue>>(*method, std::move(arguments));
  } catch (const CodecError&) {
    return nullptr;
  }
}

std::unique_ptr<std::vector<uint8_t>> StandardMethodCodec::EncodeSuccessEnvelope(const EncodableValue* result) const {
  auto bytes = std::make_unique<std::vector<uint8_t>>();
  ByteBufferStreamWriter stream(bytes.get());
  stream.WriteByte(kSuccess);
  serializer_.WriteValue(result ? *result : EncodableValue(), &stream);
  return bytes;
}

std::unique_ptr<std::vector<uint8_t>> StandardMethodCodec::EncodeErrorEnvelope(
    const std::string& error_code, const std::string& error_message, const EncodableValue* error_details) const {
  auto bytes = std::make_unique<std::vector<uint8_t>>();
  ByteBufferStreamWriter stream(bytes.get());
  stream.WriteByte(kError);
  serializer_.WriteValue(EncodableValue(error_code), &stream);
  // An empty message goes out as null, and DecodeAndProcessResponseEnvelope turns a null message
  // back into an empty string.
  serializer_.WriteValue(error_message.empty() ? EncodableValue() : EncodableValue(error_message), &stream);
  serializer_.WriteValue(error_details ? *error_details : EncodableValue(), &stream);
  return bytes;
}

bool StandardMethodCodec::DecodeAndProcessResponseEnvelope(const uint8_t* bytes, size_t size,
                                                           MethodResult<EncodableValue>* result) const {
  // Checked before any reading: zero bytes mean no handler answered, not a malformed envelope.
  if (size == 0) {
    result->NotImplemented();
    return true;
  }
  try {
    ByteBufferStreamReader stream(bytes, size);
    const uint8_t kind = stream.ReadByte();
    if (kind == kSuccess) {
      EncodableValue value = serializer_.ReadValue(&stream);
      if (stream.Remaining() != 0) return false;
      // A null success value is delivered through the Success overload that takes no value.
      if (value.IsNull()) {
        result->Success();
      } else {
        result->Success(value);
      }
      return true;
    }
    // Any tag other than 0 or 1, e.g. 2, is malformed.
    if (kind != kError) return false;
    EncodableValue code = serializer_.ReadValue(&stream);
    EncodableValue message = serializer_.ReadValue(&stream);
    EncodableValue details = serializer_.ReadValue(&stream);
    auto* code_text = std::get_if<std::string>(&code);
    auto* message_text = std::get_if<std::string>(&message);
    // The code must be a string, the message a string or null, and the details may be any value.
    // Leftover bytes fail as well.
    if (!code_text || (!message_text && !message.IsNull()) || stream.Remaining() != 0) return false;
    const std::string message_string = message_text ? *message_text : std::string();
    // Null details take the two-argument Error, as a null result takes the value-less Success.
    if (details.IsNull()) {
      result->Error(*code_text, message_string);
    } else {
      result->Error(*code_text, message_string, details);
    }
    return true;
  } catch (const CodecError&) {
    return false;
  }
}

}  // namespace flutter
