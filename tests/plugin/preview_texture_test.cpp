// Live previews through the engine's texture registrar: a 1080p YUY2 stream reaches the engine's
// raster thread at the camera's rate in RGBA, with no allocation per frame; the texture ends with
// the stream, the camera or the handle.
#include <thread>

#include "camemu/inspector.h"
#include "camemu/world.h"
#include "counted_allocation.h"
#include "plugin_engine.h"

namespace {

using flutter::EncodableValue;
constexpr int kYuy2_1080p = 2;  // the PAXI camera's third format: 1920 x 1080 YUY2

class Previews : public PluginEngine {
 protected:
  // A PAXI camera streaming 1080p YUY2; its handle.
  int Streaming() {
    const int camera = Handle(kPaxi);
    EXPECT_EQ(Call("setFormat", List({I(camera), I(kYuy2_1080p)})).value, I(0));
    EXPECT_EQ(Call("startStreaming", List({I(camera), I(1), I(1920), I(1080)})).value, I(0));
    return camera;
  }
};

// Whether the engine saw texture `id` unregistered, within a second: unregistering is the
// engine's work, done after the plugin asked for it.
bool Ended(const flutter_testing::TestEngine& engine, int64_t id) {
  for (int i = 0; i < 100 && !engine.Texture(id).unregistered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return engine.Texture(id).unregistered;
}

int64_t TextureId(const Reply& reply) {
  EXPECT_EQ(reply.kind, "success") << reply.code << " " << reply.message;
  const auto* id = std::get_if<int64_t>(&reply.value);
  return id ? *id : -1;
}

TEST_F(Previews, A1080pStreamReachesTheEngineAtTheCameraRateAllocatingNothingPerFrame) {
  const int camera = Streaming();
  const auto formats = std::get<flutter::EncodableList>(Call("getFormatList", I(camera)).value);
  const int rate = std::get<int32_t>(std::get<flutter::EncodableMap>(formats.at(kYuy2_1080p)).at(EncodableValue("framerate")));
  const int64_t texture = TextureId(Call("createPreviewTexture", List({I(camera), I(kYuy2_1080p)})));
  ASSERT_GT(texture, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the first frames: buffers settle
  const auto before = engine_->Texture(texture);
  const long allocated = static_cast<long>(counted_allocation::count.load());
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long frameAllocations = static_cast<long>(counted_allocation::count.load()) - allocated;
  const auto after = engine_->Texture(texture);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double fps = static_cast<double>(after.frames - before.frames) / seconds;
  RecordProperty("frames_per_second", std::to_string(fps));
  RecordProperty("camera_rate", rate);
  EXPECT_GE(fps, rate * 0.9) << "frames shown a second, at a camera rate of " << rate;
  EXPECT_EQ(frameAllocations, 0) << "allocations while " << after.frames - before.frames << " frames were shown";
  EXPECT_EQ(after.width, 1920u);
  EXPECT_EQ(after.height, 1080u);
  EXPECT_EQ(after.first_pixel[3], 255);  // RGBA, opaque
  ExpectSuccess(Call("stopStreaming", I(camera)), I(0));
  EXPECT_TRUE(Ended(*engine_, texture));  // the stream's end ended the texture
}

TEST_F(Previews, ATextureEndsWithItsCameraAndIsRefusedWhereItCannotBe) {
  const int camera = Streaming();
  const int64_t first = TextureId(Call("createPreviewTexture", List({I(camera), I(kYuy2_1080p)})));
  const int64_t second = TextureId(Call("createPreviewTexture", List({I(camera), I(kYuy2_1080p)})));
  EXPECT_TRUE(Ended(*engine_, first));  // a camera's new preview replaces the old
  EXPECT_EQ(engine_->RegisteredTextures(), 1u);
  ExpectSuccess(Call("disposePreviewTexture", I(camera)), EncodableValue(true));
  ExpectSuccess(Call("disposePreviewTexture", I(camera)), EncodableValue(false));
  EXPECT_TRUE(Ended(*engine_, second));

  for (const char* end : {"closeCamera", "releaseCameraHandle"}) {
    const int other = Streaming();
    const int64_t texture = TextureId(Call("createPreviewTexture", List({I(other), I(kYuy2_1080p)})));
    EXPECT_FALSE(engine_->Texture(texture).unregistered);
    EXPECT_EQ(Call(end, I(other)).kind, "success");
    EXPECT_TRUE(Ended(*engine_, texture)) << end;
  }
  EXPECT_EQ(engine_->RegisteredTextures(), 0u);

  ExpectError(Call("createPreviewTexture", List({I(camera), I(99)})), "ORVIXSDK_ERROR", "Failed to create preview texture");
  ExpectError(Call("createPreviewTexture", List({I(4242), I(0)})), "INVALID_HANDLE", "Camera handle not found");
  ExpectError(Call("createPreviewTexture", List({I(camera)})), "ORVIXSDK_ERROR", "Failed to create preview texture");
}

// An unplugged camera's texture keeps its last frame, and ends when Dart ends it.
TEST_F(Previews, AnUnpluggedCamerasTextureEndsCleanly) {
  const int camera = Streaming();
  const int64_t texture = TextureId(Call("createPreviewTexture", List({I(camera), I(kYuy2_1080p)})));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto& device = camemu::World::Current()->Cameras().at(kPaxi)->Inspect();
  device.SetUnplugged(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the frames in flight are shown
  const int64_t shown = engine_->Texture(texture).frames;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_GT(shown, 0);
  EXPECT_EQ(engine_->Texture(texture).frames, shown);
  EXPECT_FALSE(engine_->Texture(texture).unregistered);
  ExpectSuccess(Call("disposePreviewTexture", I(camera)), EncodableValue(true));
  EXPECT_TRUE(Ended(*engine_, texture));
  device.SetUnplugged(false);
}

// An engine that ends with a preview running ends the plugin and the preview with it, cleanly.
TEST_F(Previews, AnEngineThatEndsEndsItsPreviews) {
  const int camera = Streaming();
  ASSERT_GT(TextureId(Call("createPreviewTexture", List({I(camera), I(kYuy2_1080p)}))), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(engine_->Violations().empty());
  engine_.reset();
  engine_ = std::make_unique<flutter_testing::TestEngine>();  // for the fixture's own checks
}

}  // namespace
