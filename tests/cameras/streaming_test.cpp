#include <gtest/gtest.h>

#include <chrono>

#include "emulated_cameras.h"
#include "log_capture.h"

namespace {

using Streaming = EmulatedCameras;

OxFormat Find(const std::shared_ptr<OxCamera>& camera, OX_IMAGE_FORMAT format, uint16_t width) {
  std::vector<OxFormat> formats;
  EXPECT_EQ(OxGetFormatList(camera, formats), 0);
  for (const auto& f : formats) {
    if (f.format == format && f.width == width) return f;
  }
  ADD_FAILURE() << "no such format";
  return {};
}

size_t FrameBytes(const OxFormat& f) {
  const size_t pixels = static_cast<size_t>(f.width) * f.height;
  return f.format == OX_FORMAT_NV12 ? pixels * 3 / 2 : pixels * 2;
}

TEST_F(Streaming, EveryCameraStreamsFramesThatChangeAndRestartsAfterANewFormat) {
  for (int index : {kPaxi, kPaxs, kUvc}) {
    SCOPED_TRACE(index);
    auto camera = Camera(index);
    for (const OxFormat format : {Find(camera, OX_FORMAT_YUY2, 640), Find(camera, OX_FORMAT_NV12, 1920)}) {
      ASSERT_EQ(OxSetFormat(camera, format), 0);
      ASSERT_EQ(OxStartStreaming(camera), 0);
      std::vector<uint8_t> previous, frame(FrameBytes(format));
      int changes = 0;
      for (int i = 0; i < 30; ++i) {
        int size = static_cast<int>(frame.size());
        ASSERT_EQ(OxGetImage(camera, frame.data(), &size, 1000), OX_CAPTURE_SUCCESS);
        ASSERT_EQ(static_cast<size_t>(size), FrameBytes(format));
        if (!previous.empty() && previous != frame) ++changes;
        previous = frame;
      }
      EXPECT_EQ(changes, 29);
      ASSERT_EQ(OxStopStreaming(camera), 0);
    }
  }
}

TEST_F(Streaming, MjpgFramesCarryTheirOwnSize) {
  auto camera = Camera(kPaxi);
  const OxFormat format = Find(camera, OX_FORMAT_MJPG, 1280);
  ASSERT_EQ(OxSetFormat(camera, format), 0);
  ASSERT_EQ(OxStartStreaming(camera), 0);
  std::vector<uint8_t> frame(FrameBytes(format));
  int size = 0;  // no capacity given: the buffer holds the largest frame of the format
  ASSERT_EQ(OxGetImage(camera, frame.data(), &size, 1000), OX_CAPTURE_SUCCESS);
  EXPECT_GT(size, 0);
  EXPECT_LT(static_cast<size_t>(size), frame.size());
  EXPECT_EQ(frame[0], 0xFF);
  EXPECT_EQ(frame[1], 0xD8);
}

TEST_F(Streaming, BufferTooSmallIsRefusedWithoutWriting) {
  auto camera = Camera(kUvc);
  const OxFormat format = Find(camera, OX_FORMAT_YUY2, 640);
  ASSERT_EQ(OxSetFormat(camera, format), 0);
  ASSERT_EQ(OxStartStreaming(camera), 0);
  std::vector<uint8_t> frame(FrameBytes(format), 0xAB);
  int size = 1000;
  LogCapture log;
  EXPECT_EQ(OxGetImage(camera, frame.data(), &size, 1000), OX_CAPTURE_FAILED);
  EXPECT_EQ(static_cast<size_t>(size), FrameBytes(format));
  EXPECT_TRUE(std::all_of(frame.begin() + 1000, frame.end(), [](uint8_t b) { return b == 0xAB; }));
}

TEST_F(Streaming, FormatRulesAndStateRules) {
  auto camera = Camera(kPaxi);
  OxFormat format = Find(camera, OX_FORMAT_YUY2, 1280);
  OxFormat wrongSize = format;
  wrongSize.width = 640;
  {
    LogCapture log;
    EXPECT_EQ(OxSetFormat(camera, wrongSize), -1);
    EXPECT_TRUE(log.Contains("SetFrameSize Fail!"));
  }
  OxFormat none = format;
  none.format = OX_FORMAT_NONE;
  EXPECT_EQ(OxSetFormat(camera, none), -1);

  // Not streaming: the wait runs out.
  std::vector<uint8_t> frame(1920 * 1080 * 2);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OxGetImage(camera, frame.data(), nullptr, 50), OX_CAPTURE_NO_FRAME);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));

  // After a stop the format is forgotten: the default (first) type streams.
  ASSERT_EQ(OxSetFormat(camera, format), 0);
  ASSERT_EQ(OxStartStreaming(camera), 0);
  ASSERT_EQ(OxStopStreaming(camera), 0);
  ASSERT_EQ(OxStartStreaming(camera), 0);
  int size = 0;
  ASSERT_EQ(OxGetImage(camera, frame.data(), &size, 1000), OX_CAPTURE_SUCCESS);
  EXPECT_EQ(size, 640 * 480 * 2);
}

TEST_F(Streaming, CameraThatIsNotOpenAnswersWithoutCrashing) {
  auto camera = Camera(kUvc, false);
  std::vector<OxFormat> formats;
  uint8_t byte = 0;
  LogCapture log;
  EXPECT_EQ(OxGetFormatList(camera, formats), -1);
  EXPECT_EQ(OxSetFormat(camera, {}), -1);
  EXPECT_EQ(OxStartStreaming(camera), -1);
  EXPECT_EQ(OxStopStreaming(camera), -1);
  EXPECT_EQ(OxGetImage(camera, &byte, nullptr, 10), OX_CAPTURE_FAILED);
  EXPECT_TRUE(log.Contains("Camera is not open"));
  EXPECT_EQ(OxClose(camera), 0);
  EXPECT_EQ(OxClose(camera), 0);
}

TEST_F(Streaming, BusyAndUnpluggedDevicesGiveClassifiedResults) {
  {
    auto camera = Camera(kPaxs);
    Device(kPaxs).SetInUse(true);
    LogCapture log;
    EXPECT_EQ(OxStartStreaming(camera), OX_CAPTURE_DEVICE_BUSY);
    EXPECT_TRUE(log.Contains("Camera is being used by another application"));
  }
  auto camera = Camera(kUvc);
  ASSERT_EQ(OxStartStreaming(camera), 0);
  std::vector<uint8_t> frame(1920 * 1080 * 2);
  Device(kUvc).SetUnplugged(true);
  LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OxGetImage(camera, frame.data(), nullptr, 2000), OX_CAPTURE_DEVICE_BUSY);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_TRUE(log.Contains("Video recording device invalidated"));
  EXPECT_EQ(OxStopStreaming(camera), -1);  // the device cannot be initialised again
  EXPECT_EQ(OxOpen(camera), -1);
}

}  // namespace
