// A Flutter-shaped runner: it starts the engine (our headless one, as flutter_windows.dll), lets
// the generated registrant register the prebuilt plugin, and plays the Dart side: discovery, a
// camera opened and streaming into a preview texture, and a sensor upgrade with its progress
// events, all answered on the engine's platform thread.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "flutter/generated_plugin_registrant.h"
#include "flutter/standard_method_codec.h"
#include "testing/test_engine.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableValue;

// One codec instance encodes every call and decodes every reply envelope, so both ends of the
// channel use the same standard encoding.
const flutter::StandardMethodCodec& Codec() { return flutter::StandardMethodCodec::GetInstance(); }

// The success value of a reply; anything else ends the run.
class Answer : public flutter::MethodResult<EncodableValue> {
 public:
  // Holds the success payload, and stays a null value when the reply carries none.
  EncodableValue value;
  // Only a success reply sets this, and Call treats false as a failed method.
  bool ok = false;

 protected:
  void SuccessInternal(const EncodableValue* result) override {
    ok = true;
    if (result) value = *result;
  }
  // Error and not-implemented replies only print. Leaving ok false is what makes Call record the
  // failure.
  void ErrorInternal(const std::string& code, const std::string& message, const EncodableValue*) override {
    std::fprintf(stderr, "error %s: %s\n", code.c_str(), message.c_str());
  }
  void NotImplementedInternal() override { std::fprintf(stderr, "not implemented\n"); }
};

// Check counts failures here, and the end of main turns the count into the process exit status.
int failures = 0;

void Check(bool good, const char* what) {
  std::printf("%s %s\n", good ? "ok  " : "FAIL", what);
  if (!good) ++failures;
}

// Encodes the method and its arguments as one method call on the "orvixsdk" channel, delivers it
// and waits up to 60 seconds for the reply with the returned id. A missing reply, an undecodable
// envelope or a non-success answer each record a failure under the method's name and give a null
// value.
EncodableValue Call(flutter_testing::TestEngine& engine, const std::string& method, EncodableValue arguments) {
  const int id = engine.Deliver("orvixsdk", *Codec().EncodeMethodCall(flutter::MethodCall<EncodableValue>(
                                                 method, std::make_unique<EncodableValue>(std::move(arguments)))));
  const auto bytes = engine.WaitForReply(id, std::chrono::seconds(60));
  Answer answer;
  if (!bytes || !Codec().DecodeAndProcessResponseEnvelope(bytes->data(), bytes->size(), &answer) || !answer.ok) {
    Check(false, method.c_str());
    return EncodableValue();
  }
  return answer.value;
}

EncodableValue List(std::initializer_list<EncodableValue> values) { return EncodableValue(EncodableList(values)); }

}  // namespace

int main() {
  flutter_testing::TestEngine engine;
  // Registration runs on the engine's platform thread, like every call below. The violation check
  // at the end would report any use from another thread.
  engine.RunOnPlatformThread([&] { RegisterPlugins(engine.registrar()); });

  const auto names = Call(engine, "discoverCameraDevices", EncodableValue());
  Check(std::get<EncodableList>(names).size() == 3, "discovery: three emulated cameras");
  // The returned int32 handle identifies the camera in every later call.
  const int camera = std::get<int32_t>(Call(engine, "initializeCameraDevice", EncodableValue(0)));
  Check(Call(engine, "openCamera", EncodableValue(camera)) == EncodableValue(0), "the PAXI camera opens");
  Check(Call(engine, "setFormat", List({EncodableValue(camera), EncodableValue(2)})) == EncodableValue(0),
        "1920 x 1080 YUY2 is set");
  Check(Call(engine, "startStreaming", List({EncodableValue(camera), EncodableValue(1), EncodableValue(1920),
                                             EncodableValue(1080)})) == EncodableValue(0),
        "it streams");
  const auto texture = std::get<int64_t>(Call(engine, "createPreviewTexture", List({EncodableValue(camera), EncodableValue(2)})));
  // One second of streaming is expected to push at least ten frames into the preview texture.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto shown = engine.Texture(texture);
  // first_pixel[3] is the alpha byte of an RGBA pixel, so 255 shows a converted, opaque frame.
  Check(shown.frames >= 10 && shown.width == 1920 && shown.first_pixel[3] == 255, "the preview shows RGBA frames");
  Check(Call(engine, "stopStreaming", EncodableValue(camera)) == EncodableValue(0), "the stream stops");

  const char* image = "paxi_300.img";
  {
    std::ofstream file(image, std::ios::binary);
    std::string bytes(300, '\x5a');
    bytes[0] = 2;  // a version-2 bootdata header
    file << bytes;
  }
  // Messages sent before this point are skipped, so only those caused by the upgrade are counted.
  const size_t before = engine.Sent().size();
  Check(Call(engine, "upgradeSensorFW", List({EncodableValue(camera), EncodableValue(image)})) == EncodableValue(true),
        "the sensor upgrade answers true");
  // An empty task on the platform thread acts as a barrier, so messages queued there before it
  // appear in Sent() before counting starts.
  engine.RunOnPlatformThread([] {});
  int events = 0;
  // A message with reply_to 0 answers no call, so it counts as an event. The upgrade's own reply
  // is not counted.
  for (size_t i = before; i < engine.Sent().size(); ++i) events += engine.Sent()[i].reply_to == 0;
  Check(events == 3, "three progress events came before the answer");
  std::remove(image);

  Check(engine.Violations().empty(), "the engine was used on its platform thread only");
  std::printf("%s\n", failures == 0 ? "the Flutter-shaped runner works" : "the Flutter-shaped runner FAILED");
  return failures == 0 ? 0 : 1;
}
