// The frame exports, called as Dart's foreign-function interface calls them.
#include <atomic>
#include <thread>

#include "plugin_engine.h"

namespace {

using flutter::EncodableValue;

// Looks up the four frame exports by name in the loaded plugin and calls them through plain
// function pointers, with no codec between.
class FrameExports : public PluginEngine {
 protected:
  // The base SetUp must run first: it loads the plugin whose symbols are looked up next.
  void SetUp() override {
    PluginEngine::SetUp();
    allocate_ = reinterpret_cast<uint8_t* (*)(int)>(engine_->Symbol("allocateImageBuffer"));
    free_ = reinterpret_cast<void (*)(void*)>(engine_->Symbol("freeImageBuffer"));
    get_ = reinterpret_cast<uint8_t* (*)(int, int*, int, int, int, int)>(engine_->Symbol("getImageFromCamera"));
    into_ = reinterpret_cast<int (*)(int, uint8_t*, int, int)>(engine_->Symbol("getImageIntoBuffer"));
    // A fatal failure here ends SetUp and the test body is skipped, so no null pointer is ever
    // called.
    ASSERT_TRUE(allocate_ && free_ && get_ && into_);
  }

  // A PAXI camera streaming 1920 x 1080 YUY2.
  int Streaming() {
    // Handle also opens the camera. setFormat then picks format 2 and startStreaming starts it,
    // and both must answer 0.
    const int camera = Handle(kPaxi);
    EXPECT_EQ(Call("setFormat", List({EncodableValue(camera), EncodableValue(2)})).value, EncodableValue(0));
    EXPECT_EQ(Call("startStreaming", List({EncodableValue(camera), EncodableValue(1), EncodableValue(1920),
                                           EncodableValue(1080)}))
                  .value,
              EncodableValue(0));
    return camera;
  }

  uint8_t* (*allocate_)(int) = nullptr;
  void (*free_)(void*) = nullptr;
  uint8_t* (*get_)(int, int*, int, int, int, int) = nullptr;
  int (*into_)(int, uint8_t*, int, int) = nullptr;
};

TEST_F(FrameExports, FailuresAreNullAndZero) {
  // Preset to a nonzero value, so that reading 0 afterward proves the export wrote it.
  int size = 77;
  EXPECT_EQ(get_(4242, &size, 100, 0, 1920, 1080), nullptr);
  EXPECT_EQ(size, 0);
  const int notStreaming = Handle(kPaxi);
  size = 77;
  EXPECT_EQ(get_(notStreaming, &size, 100, 0, 1920, 1080), nullptr);
  EXPECT_EQ(size, 0);
  // A null size pointer must not be written through.
  EXPECT_EQ(get_(notStreaming, nullptr, 100, 0, 1920, 1080), nullptr);
  free_(nullptr);
  // Zero and negative sizes give no block.
  EXPECT_EQ(allocate_(0), nullptr);
  EXPECT_EQ(allocate_(-5), nullptr);
  uint8_t* block = allocate_(16);
  ASSERT_NE(block, nullptr);
  free_(block);
}

TEST_F(FrameExports, SizesThatOverflowGetNoBlock) {
  const int camera = Streaming();
  struct Case {
    int width, height;
  };
  // No size here gives a valid frame: 65536 x 65536 is 2^32 pixels, past any int; 46341 x 46341 is
  // 2147488281, just past INT_MAX of 2147483647; -1 x -1 multiplies to a positive 1, but both
  // sides are negative.
  for (const auto& c : {Case{65536, 65536}, Case{-1920, 1080}, Case{0, 1080}, Case{46341, 46341}, Case{-1, -1}}) {
    int size = 77;
    EXPECT_EQ(get_(camera, &size, 1000, 0, c.width, c.height), nullptr) << c.width << " x " << c.height;
    EXPECT_EQ(size, 0);
  }
  // Too small for the frame: the SDK refuses to write past the block.
  int size = 77;
  EXPECT_EQ(get_(camera, &size, 1000, 0, 16, 16), nullptr);
  EXPECT_EQ(size, 0);
}

TEST_F(FrameExports, FramesIntoNewAndReusedBlocks) {
  const int camera = Streaming();
  int size = 0;
  uint8_t* frame = get_(camera, &size, 2000, 0, 1920, 1080);
  ASSERT_NE(frame, nullptr);
  // YUY2 holds two bytes per pixel: 1920 x 1080 x 2 = 4147200.
  EXPECT_EQ(size, 1920 * 1080 * 2);
  free_(frame);

  // Room for three bytes a pixel, half as much again as the frame needs.
  uint8_t* block = allocate_(1920 * 1080 * 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(into_(camera, block, 1920 * 1080 * 3, 2000), 1920 * 1080 * 2);
  // A capacity of 100 cannot hold the frame, so 0 bytes are written.
  EXPECT_EQ(into_(camera, block, 100, 2000), 0);
  EXPECT_EQ(into_(4242, block, 1920 * 1080 * 3, 2000), 0);
  // A time-out the SDK's 16 bits cannot hold is refused, not cut to another wait.
  EXPECT_EQ(into_(camera, block, 1920 * 1080 * 3, 65535), 1920 * 1080 * 2);
  for (const int timeout : {65536, 70000, -1}) EXPECT_EQ(into_(camera, block, 1920 * 1080 * 3, timeout), 0) << timeout;
  size = 77;
  EXPECT_EQ(get_(camera, &size, 70000, 0, 1920, 1080), nullptr);
  EXPECT_EQ(size, 0);
  free_(block);
}

// Frames on a second thread while the platform thread handles calls, through a release.
TEST_F(FrameExports, FetchFromAnotherThreadWhileCallsAreHandled) {
  const int camera = Streaming();
  std::atomic<int> frames{0};
  std::atomic<bool> stop{false};
  // Fetches frames on its own thread, as a Dart isolate would, while this thread keeps sending
  // method calls.
  std::thread dart([&] {
    uint8_t* block = allocate_(1920 * 1080 * 3);
    while (!stop) {
      if (into_(camera, block, 1920 * 1080 * 3, 2000) == 1920 * 1080 * 2) ++frames;
    }
    free_(block);
  });
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Call("getDeviceName", EncodableValue(camera)).value, EncodableValue("PAXI AR0822 Camera"));
    Call("getFrameCount", EncodableValue(camera));
  }
  while (frames < 3) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ExpectSuccess(Call("releaseCameraHandle", EncodableValue(camera)), EncodableValue(true));
  // Set only after the release returns, so the fetch loop may still be inside a call while the
  // handle goes away.
  stop = true;
  dart.join();
  EXPECT_GE(frames.load(), 3);
  int size = 77;
  // The released handle no longer yields frames.
  EXPECT_EQ(get_(camera, &size, 100, 0, 1920, 1080), nullptr);
}

}  // namespace
