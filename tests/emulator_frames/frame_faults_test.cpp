// Frame faults of the emulated cameras reach the streaming branches of the public API: a first
// frame that never comes fails the start, a later missing frame is a time-out, not a failure.
#include <gtest/gtest.h>

#include <vector>

#include "camemu/inspector.h"
#include "emulated_cameras.h"
#include "log_capture.h"
#include "virtual_clock.h"

namespace {

class FrameFaults : public EmulatedCameras {
 protected:
  std::shared_ptr<OxCamera> Streamable(int index) {
    auto camera = Camera(index);
    std::vector<OxFormat> formats;
    EXPECT_EQ(OxGetFormatList(camera, formats), 0);
    EXPECT_FALSE(formats.empty());
    if (!formats.empty()) { EXPECT_EQ(OxSetFormat(camera, formats.front()), 0); }
    return camera;
  }
  void Aim(uint64_t nth, camemu::TransferEffect effect) {
    Device(kUvc).FailTransfer({{camemu::TransferKind::Frame, 0}, nth, effect});
  }

  VirtualClock clock_;  // the waits for frames pass on the device clock only
  LogCapture log_;
};

TEST_F(FrameFaults, AFirstFrameThatNeverComesFailsTheStart) {
  Aim(1, camemu::TransferEffect::Drop);
  auto camera = Streamable(kUvc);
  EXPECT_NE(OxStartStreaming(camera), 0);
  EXPECT_TRUE(log_.Contains("Wait for sample failed or EOS reached"));
}

TEST_F(FrameFaults, ALaterMissingFrameIsATimeOutAndTheNextArrives) {
  Aim(2, camemu::TransferEffect::Drop);
  auto camera = Streamable(kUvc);
  ASSERT_EQ(OxStartStreaming(camera), 0);
  std::vector<uint8_t> buffer(1920 * 1080 * 3);
  int size = static_cast<int>(buffer.size());
  EXPECT_EQ(OxGetImage(camera, buffer.data(), &size, 500), OX_CAPTURE_NO_FRAME);
  size = static_cast<int>(buffer.size());
  EXPECT_EQ(OxGetImage(camera, buffer.data(), &size, 500), OX_CAPTURE_SUCCESS);
  OxStopStreaming(camera);
}

}  // namespace
