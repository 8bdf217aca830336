// Streams that go wrong under a caller that keeps asking: a format changed mid-stream, a camera
// pulled off the bus while a loop reads frames as fast as it can.
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "common/logger.h"
#include "emulated_cameras.h"

namespace {

using namespace std::chrono_literals;
using StreamFailures = EmulatedCameras;

OxFormat FormatOfWidth(const std::shared_ptr<OxCamera>& camera, uint16_t width) {
  std::vector<OxFormat> formats;
  EXPECT_EQ(OxGetFormatList(camera, formats), 0);
  for (const auto& f : formats) {
    if (f.format == OX_FORMAT_YUY2 && f.width == width) return f;
  }
  ADD_FAILURE() << "no YUY2 format " << width << " wide";
  return {};
}

// A new format while streaming applies at once, as on the native backend: frames never keep the
// old size after SetFormat said 0.
TEST_F(StreamFailures, SetFormatWhileStreamingSwitchesTheFrames) {
  auto camera = Camera(kUvc);
  const OxFormat small = FormatOfWidth(camera, 640);
  const OxFormat large = FormatOfWidth(camera, 1920);
  ASSERT_EQ(OxSetFormat(camera, small), 0);
  ASSERT_EQ(OxStartStreaming(camera), 0);
  std::vector<uint8_t> frame(static_cast<size_t>(large.width) * large.height * 2);
  for (const OxFormat& format : {large, small}) {
    SCOPED_TRACE(format.width);
    ASSERT_EQ(OxSetFormat(camera, format), 0);
    for (int i = 0; i < 3; ++i) {
      int size = static_cast<int>(frame.size());
      ASSERT_EQ(OxGetImage(camera, frame.data(), &size, 1000), OX_CAPTURE_SUCCESS);
      EXPECT_EQ(size, format.width * format.height * 2);
    }
  }
  OxStopStreaming(camera);
}

// Counts the lines of the current logger that contain a text.
class LineCounter : public spdlog::sinks::base_sink<std::mutex> {
 public:
  int Count(const std::string& text) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& line : lines_) n += line.find(text) != std::string::npos;
    return n;
  }
  size_t Lines() {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines_.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
};

TEST_F(StreamFailures, AGoneCameraIsReportedOnceAndRepeatsAtMostOnceASecond) {
  auto camera = Camera(kUvc);
  ASSERT_EQ(OxSetFormat(camera, FormatOfWidth(camera, 640)), 0);
  ASSERT_EQ(OxStartStreaming(camera), 0);
  auto counter = std::make_shared<LineCounter>();
  const auto logger = orvix::logging::Current();
  logger->sinks().push_back(counter);
  Device(kUvc).SetUnplugged(true);

  std::vector<uint8_t> frame(640 * 480 * 2);
  int calls = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 2500ms) {
    int size = static_cast<int>(frame.size());
    EXPECT_NE(OxGetImage(camera, frame.data(), &size, 10), OX_CAPTURE_SUCCESS);
    ++calls;
  }
  auto& sinks = logger->sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), counter), sinks.end());

  ASSERT_GT(calls, 100);
  EXPECT_EQ(counter->Count("device gone"), 1);
  // The first failure, then one a second with its count: 2.5 s give three or four.
  EXPECT_LE(counter->Count("ReadSample failed"), 4);
  EXPECT_GE(counter->Count("ReadSample failed"), 1);
  EXPECT_GE(counter->Count("more times"), 1);
  EXPECT_LT(counter->Lines(), 40u);
  OxStopStreaming(camera);
}

}  // namespace
