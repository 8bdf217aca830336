// The standard codec's decoders: a message, a method call, and a reply envelope.
#include <cstdint>

#include "flutter/method_result.h"
#include "flutter/standard_message_codec.h"
#include "flutter/standard_method_codec.h"

namespace {

// Only decoding is under test, so success, error and not-implemented replies are all dropped
// unread.
class IgnoredResult : public flutter::MethodResult<flutter::EncodableValue> {
 protected:
  void SuccessInternal(const flutter::EncodableValue*) override {}
  void ErrorInternal(const std::string&, const std::string&, const flutter::EncodableValue*) override {}
  void NotImplementedInternal() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& messages = flutter::StandardMessageCodec::GetInstance();
  const auto& methods = flutter::StandardMethodCodec::GetInstance();
  // What decodes must encode again.
  if (const auto value = messages.DecodeMessage(data, size)) messages.EncodeMessage(*value);
  // The same bytes are also tried as a method call, so one input reaches both decoders.
  if (const auto call = methods.DecodeMethodCall(data, size)) methods.EncodeMethodCall(*call);
  IgnoredResult result;
  // The envelope decoder passes its outcome to a result object instead of returning it, which is
  // why IgnoredResult exists; its three handlers are the three outcomes.
  methods.DecodeAndProcessResponseEnvelope(data, size, &result);
  return 0;
}
