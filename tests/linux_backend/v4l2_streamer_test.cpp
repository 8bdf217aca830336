// The V4L2 streamer against a scripted kernel: media types, the ioctl sequences, buffer handling
// and how the driver's failures reach the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <tuple>

#include "v4l2_camera_fixture.h"

namespace {

using fakev4l2::FramePlan;
using fakev4l2::PollStep;
using Strings = std::vector<std::string>;

constexpr int kFrameBytes = 64 * 48 * 2;

// (type index, width, height, fps, format) of each record, for comparisons that print well.
using FormatRow = std::tuple<int, int, int, int, int>;
std::vector<FormatRow> Rows(const std::vector<OxFormat>& formats) {
  std::vector<FormatRow> rows;
  for (const OxFormat& f : formats) rows.emplace_back(f.mediatypeIdx, f.width, f.height, f.framerate, f.format);
  return rows;
}

class StreamerTest : public V4L2Camera {
 protected:
  // A frame and the sequence number the fake kernel wrote into it.
  struct Frame {
    OX_CAPTURE_RESULT result;
    int size;
    uint32_t sequence;
  };

  Frame Get(uint16_t timeoutMs = 100) {
    int size = static_cast<int>(buffer.size());
    const auto result = streamer->GetImage(buffer.data(), &size, timeoutMs);
    uint32_t sequence = 0;
    std::memcpy(&sequence, buffer.data(), sizeof sequence);
    return {result, size, sequence};
  }

  void Start() {
    ASSERT_TRUE(Open());
    ASSERT_EQ(streamer->StartStreaming(), 0);
  }

  std::vector<uint8_t> buffer = std::vector<uint8_t>(kFrameBytes);
};

TEST_F(StreamerTest, NativeTypesInTheDriversOrder) {
  ASSERT_TRUE(Open());
  std::vector<OxFormat> formats;
  EXPECT_EQ(streamer->GetFormatList(formats), 0);
  const std::vector<FormatRow> expected = {
      {0, 64, 48, 30, OX_FORMAT_YUY2}, {1, 64, 48, 15, OX_FORMAT_YUY2}, {2, 32, 24, 30, OX_FORMAT_YUY2},
      {3, 32, 24, 15, OX_FORMAT_YUY2}, {4, 64, 48, 30, OX_FORMAT_MJPG},
  };
  EXPECT_EQ(Rows(formats), expected);
}

TEST_F(StreamerTest, SizeRangesRatesAndOtherFormats) {
  const v4l2_frmsize_stepwise sizes = {16, 1920, 16, 16, 1080, 16};
  const v4l2_frmival_stepwise rates = {{1, 60}, {1, 1}, {1, 1}};
  Node().formats = {
      {V4L2_PIX_FMT_UYVY, {{640, 480, {{333333, 10000000}}}}, std::nullopt, std::nullopt},
      {V4L2_PIX_FMT_NV12, {}, sizes, rates},
      {V4L2_PIX_FMT_GREY, {{8, 8, {{1001, 30000}}}}, std::nullopt, std::nullopt},
      {V4L2_PIX_FMT_YUYV, {{16, 16, {}}}, std::nullopt, std::nullopt},           // no rate listed
      {V4L2_PIX_FMT_H264, {{70000, 10, {{1, 30}}}}, std::nullopt, std::nullopt},  // wider than the API counts
  };
  ASSERT_TRUE(Open());
  std::vector<OxFormat> formats;
  streamer->GetFormatList(formats);
  const std::vector<FormatRow> expected = {
      {0, 640, 480, 30, OX_FORMAT_UYVY}, {1, 16, 16, 60, OX_FORMAT_NV12},  {2, 1920, 1080, 60, OX_FORMAT_NV12},
      {3, 8, 8, 29, OX_FORMAT_NONE},     {4, 16, 16, 0, OX_FORMAT_YUY2},
  };
  EXPECT_EQ(Rows(formats), expected);
}

TEST_F(StreamerTest, TheListStopsWhereMediaTypeIndicesEnd) {
  Node().formats.clear();
  for (uint32_t i = 0; i < 300; ++i) Node().formats.push_back({0x1000 + i, {{8, 8, {{1, 30}}}}, {}, {}});
  ASSERT_TRUE(Open());
  std::vector<OxFormat> formats;
  streamer->GetFormatList(formats);
  ASSERT_EQ(formats.size(), 256u);
  EXPECT_EQ(formats.back().mediatypeIdx, 255);
}

TEST_F(StreamerTest, ADriverFailingItsListsFailsTheOpen) {
  struct Case {
    unsigned long request;
    int error;
    size_t types;  // 0: the open fails
  };
  for (const Case& c : {Case{VIDIOC_ENUM_FMT, EIO, 0}, Case{VIDIOC_ENUM_FRAMESIZES, EIO, 0},
                        Case{VIDIOC_ENUM_FRAMEINTERVALS, ENODEV, 0},
                        // A driver without size lists: nothing of that format can be listed.
                        Case{VIDIOC_ENUM_FRAMESIZES, ENOTTY, 1}}) {
    kernel->FailNext(c.request, c.error);
    ASSERT_EQ(Open(), c.types > 0) << c.error;
    if (!streamer) continue;  // a device that cannot be opened gives no streamer at all
    std::vector<OxFormat> formats;
    streamer->GetFormatList(formats);
    EXPECT_EQ(formats.size(), c.types);
  }
}

TEST_F(StreamerTest, SetFormatAppliesTheFormatAndItsRate) {
  ASSERT_TRUE(Open());
  kernel->ClearCalls();
  EXPECT_EQ(streamer->SetFormat({1, 64, 48, 15, OX_FORMAT_YUY2}), 0);
  EXPECT_EQ(kernel->Calls(), (Strings{"S_FMT", "S_PARM"}));
  EXPECT_EQ(Node().format.pixelformat, V4L2_PIX_FMT_YUYV);
  EXPECT_EQ(Node().format.width, 64u);
  EXPECT_EQ(Node().interval.numerator, 1u);
  EXPECT_EQ(Node().interval.denominator, 15u);
  EXPECT_EQ(streamer->SetFormat({4, 64, 48, 30, OX_FORMAT_MJPG}), 0);
  EXPECT_EQ(Node().format.pixelformat, V4L2_PIX_FMT_MJPEG);

  struct Case {
    const char* what;
    unsigned long request;
    int error;
    int expected;
  };
  for (const Case& c : {Case{"no rate control", VIDIOC_S_PARM, ENOTTY, 0}, Case{"rate refused", VIDIOC_S_PARM, EIO, -1},
                        Case{"format busy", VIDIOC_S_FMT, EBUSY, -1}}) {
    kernel->FailNext(c.request, c.error);
    EXPECT_EQ(streamer->SetFormat({0, 64, 48, 30, OX_FORMAT_YUY2}), c.expected) << c.what;
  }

  // A driver that no longer has the size answers with another one: the type is not applied.
  Node().formats[0].sizes.pop_back();
  EXPECT_EQ(streamer->SetFormat({2, 32, 24, 30, OX_FORMAT_YUY2}), -1);
}

TEST_F(StreamerTest, StreamingFromStartToStop) {
  ASSERT_TRUE(Open());
  kernel->ClearCalls();
  ASSERT_EQ(streamer->StartStreaming(), 0);
  // The first native type, four mapped buffers, all queued, the first frame consumed.
  EXPECT_EQ(kernel->Calls(), (Strings{"S_FMT", "S_PARM", "REQBUFS", "QUERYBUF", "QUERYBUF", "QUERYBUF", "QUERYBUF",
                                      "QBUF", "QBUF", "QBUF", "QBUF", "STREAMON", "poll", "DQBUF", "DQBUF", "QBUF"}));
  EXPECT_EQ(kernel->MappedBuffers(), 4u);

  uint32_t last = 0;
  for (int i = 0; i < 5; ++i) {
    const Frame frame = Get();
    ASSERT_EQ(frame.result, OX_CAPTURE_SUCCESS);
    EXPECT_EQ(frame.size, kFrameBytes);
    EXPECT_GT(frame.sequence, last);
    last = frame.sequence;
  }

  kernel->ClearCalls();
  ASSERT_EQ(streamer->StopStreaming(), 0);
  const auto& calls = kernel->Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ((Strings{calls[0], calls[1], calls[2]}), (Strings{"STREAMOFF", "REQBUFS", "QUERYCAP"}));
  EXPECT_EQ(kernel->MappedBuffers(), 0u);
  EXPECT_EQ(Node().queueOwner, -1);
  EXPECT_EQ(kernel->OpenFds(), 1u);  // the node opened again; the old one closed
  EXPECT_EQ(Get(10).result, OX_CAPTURE_NO_FRAME);

  // After a stop the stream starts again in the first type unless told otherwise.
  ASSERT_EQ(streamer->SetFormat({2, 32, 24, 30, OX_FORMAT_YUY2}), 0);
  ASSERT_EQ(streamer->StartStreaming(), 0);
  EXPECT_EQ(Get().size, 32 * 24 * 2);
}

TEST_F(StreamerTest, TheNewestFrameWinsAndEveryBufferGoesBack) {
  Start();
  ASSERT_EQ(kernel->Produce(path, 3), 3);
  kernel->ScriptPolls({{PollStep::Kind::Produce, 0}});
  kernel->ClearCalls();
  const Frame frame = Get();
  EXPECT_EQ(frame.result, OX_CAPTURE_SUCCESS);
  EXPECT_EQ(frame.sequence, 3u);  // frame 0 went to StartStreaming, 1 and 2 are older
  EXPECT_EQ(Node().queued.size(), 4u);
  EXPECT_EQ(kernel->Calls(), (Strings{"poll", "DQBUF", "DQBUF", "QBUF", "DQBUF", "QBUF", "DQBUF", "QBUF"}));
}

TEST_F(StreamerTest, WhatTheDriverFilledDecidesTheFrame) {
  Start();
  struct Case {
    const char* what;
    std::vector<FramePlan> frames;
    std::vector<PollStep> polls;
    int size;
    uint32_t sequenceStep;  // frames made for this case
  };
  const Case cases[] = {
      {"spoiled buffer skipped", {{std::nullopt, true}}, {{}, {}}, kFrameBytes, 2},
      {"empty buffer skipped", {{0u, false}}, {{}, {}}, kFrameBytes, 2},
      {"short frame", {{1000u, false}}, {{}}, 1000, 1},
      {"bytes used beyond the buffer", {{1000000u, false}}, {{}}, kFrameBytes, 1},
  };
  uint32_t sequence = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node().frameScript.assign(c.frames.begin(), c.frames.end());
    kernel->ScriptPolls(c.polls);
    const Frame frame = Get();
    sequence += c.sequenceStep;
    EXPECT_EQ(frame.result, OX_CAPTURE_SUCCESS);
    EXPECT_EQ(frame.size, c.size);
    EXPECT_EQ(frame.sequence, sequence);
    EXPECT_EQ(Node().queued.size(), 4u);
  }
}

TEST_F(StreamerTest, InterruptedCallsAreRepeated) {
  Start();
  kernel->FailNext(VIDIOC_DQBUF, EINTR, 2);
  kernel->FailNext(VIDIOC_QBUF, EINTR);
  kernel->ScriptPolls({{PollStep::Kind::Interrupted}, {PollStep::Kind::Interrupted}, {}});
  const Frame frame = Get(1000);
  EXPECT_EQ(frame.result, OX_CAPTURE_SUCCESS);
  EXPECT_EQ(frame.sequence, 1u);
  EXPECT_EQ(Node().queued.size(), 4u);
}

TEST_F(StreamerTest, ABusyCameraIsReportedAsBusy) {
  // Another process streams from the camera: its queue is taken.
  const int other = kernel->Open(path, 0);
  v4l2_requestbuffers taken{};
  taken.count = 1;
  taken.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  taken.memory = V4L2_MEMORY_MMAP;
  ASSERT_EQ(kernel->Ioctl(other, VIDIOC_REQBUFS, &taken), 0);
  ASSERT_TRUE(Open());
  EXPECT_EQ(streamer->StartStreaming(), OX_CAPTURE_DEVICE_BUSY);
  kernel->Close(other);

  for (const unsigned long request : {VIDIOC_REQBUFS, VIDIOC_STREAMON}) {
    kernel->FailNext(request, EBUSY);
    EXPECT_EQ(streamer->StartStreaming(), OX_CAPTURE_DEVICE_BUSY);
  }
  // Nothing was left half set up.
  EXPECT_EQ(streamer->StartStreaming(), 0);
  EXPECT_EQ(Get().result, OX_CAPTURE_SUCCESS);
}

TEST_F(StreamerTest, AnUnpluggedCameraWhileStreaming) {
  Start();
  // A buffer the driver can no longer take: the next request fails before any wait.
  kernel->FailNext(VIDIOC_QBUF, ENODEV);
  EXPECT_EQ(Get().result, OX_CAPTURE_SUCCESS);
  kernel->ClearCalls();
  EXPECT_EQ(Get().result, OX_CAPTURE_DEVICE_BUSY);
  EXPECT_TRUE(kernel->Calls().empty());

  // Restarted, then gone while waiting: the stream reports it.
  ASSERT_EQ(streamer->StopStreaming(), 0);
  ASSERT_EQ(streamer->StartStreaming(), 0);
  Node().present = false;
  EXPECT_EQ(Get().result, OX_CAPTURE_FAILED);
  EXPECT_EQ(streamer->StopStreaming(), -1);  // nothing to open again
}

TEST_F(StreamerTest, AnUnpluggedCameraBeforeStreaming) {
  ASSERT_TRUE(Open());
  Node().present = false;
  EXPECT_EQ(streamer->StartStreaming(), OX_CAPTURE_DEVICE_BUSY);
}

TEST_F(StreamerTest, EveryWaitEndsWithinItsTimeOut) {
  using Clock = std::chrono::steady_clock;
  Start();
  kernel->ScriptPolls({{PollStep::Kind::Timeout}});
  EXPECT_EQ(Get(50).result, OX_CAPTURE_NO_FRAME);

  kernel->ScriptPolls({{PollStep::Kind::Interrupted}});
  kernel->ClearCalls();
  EXPECT_EQ(Get(0).result, OX_CAPTURE_NO_FRAME);
  EXPECT_EQ(kernel->Calls(), Strings{"poll"});

  // Interrupted again and again: the wait still ends at its time-out.
  kernel->ScriptPolls(std::vector<PollStep>(2000000, {PollStep::Kind::Interrupted}));
  const auto start = Clock::now();
  EXPECT_EQ(Get(20).result, OX_CAPTURE_NO_FRAME);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(19));
  EXPECT_LT(elapsed, std::chrono::seconds(2));

  // A poll failure of its own ends the wait at once.
  kernel->ScriptPolls({{PollStep::Kind::Fail, 0, ENOMEM}});
  EXPECT_EQ(Get(1000).result, OX_CAPTURE_NO_FRAME);
}

TEST_F(StreamerTest, AFrameLargerThanTheBufferIsNotCopied) {
  Start();
  kernel->ScriptPolls({});
  std::vector<uint8_t> small(100, 0xEE);
  int size = static_cast<int>(small.size());
  EXPECT_EQ(streamer->GetImage(small.data(), &size, 100), OX_CAPTURE_FAILED);
  EXPECT_EQ(size, kFrameBytes);
  EXPECT_EQ(small, std::vector<uint8_t>(100, 0xEE));
  EXPECT_EQ(Node().queued.size(), 4u);
}

TEST_F(StreamerTest, SetFormatWhileStreamingSwitchesTheStream) {
  Start();
  kernel->ClearCalls();
  ASSERT_EQ(streamer->SetFormat({2, 32, 24, 30, OX_FORMAT_YUY2}), 0);
  EXPECT_EQ(kernel->Calls(), (Strings{"STREAMOFF", "REQBUFS", "S_FMT", "S_PARM", "REQBUFS", "QUERYBUF", "QUERYBUF",
                                      "QUERYBUF", "QUERYBUF", "QBUF", "QBUF", "QBUF", "QBUF", "STREAMON"}));
  EXPECT_EQ(Get().size, 32 * 24 * 2);
}

TEST_F(StreamerTest, TheNodeClosesWhenStreamerAndControlAreGone) {
  Start();
  streamer.reset();
  EXPECT_EQ(kernel->MappedBuffers(), 0u);
  EXPECT_EQ(Node().queueOwner, -1);
  EXPECT_EQ(kernel->OpenFds(), 1u);  // the control still answers
  long value = 0, flags = 0;
  EXPECT_EQ(control->GetProcAmpProperty(0, value, flags), 0);
  control.reset();
  EXPECT_EQ(kernel->OpenFds(), 0u);
}

}  // namespace

namespace {

// A frame's time is when the driver took it, however late the reader comes: the driver's stamp
// where it is on the monotonic clock, else the moment the frame left the driver.
TEST_F(StreamerTest, FrameTimesAreTakenAtCapture) {
  using Clock = std::chrono::steady_clock;
  const auto microseconds = [](Clock::time_point t) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count());
  };
  for (const uint32_t flags : {uint32_t{V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC}, uint32_t{V4L2_BUF_FLAG_TIMESTAMP_UNKNOWN}}) {
    SCOPED_TRACE(flags);
    Node().timestampFlags = flags;
    Start();
    const uint64_t produced = microseconds(Clock::now());
    ASSERT_EQ(kernel->Produce(path, 1), 1);
    kernel->ScriptPolls({{PollStep::Kind::Produce, 0}});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a slow reader
    const uint64_t asked = microseconds(Clock::now());
    OxFrameMetadata metadata;
    int size = kFrameBytes;
    ASSERT_EQ(streamer->GetImageWithMetadata(buffer.data(), &size, 100, &metadata), OX_CAPTURE_SUCCESS);
    if (flags == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC) {
      EXPECT_GE(metadata.hostTimestampUs, produced);
      EXPECT_LE(metadata.hostTimestampUs, produced + 5000);
    } else {
      EXPECT_GE(metadata.hostTimestampUs, asked);  // a stamp of another clock is not used
    }
    EXPECT_EQ(streamer->StopStreaming(), 0);
  }
}

TEST_F(StreamerTest, MetadataAndLentFramesComeFromTheDriversBuffers) {
  Start();
  ASSERT_EQ(kernel->Produce(path, 3), 3);
  kernel->ScriptPolls({{PollStep::Kind::Produce, 0}});
  OxFrameMetadata metadata;
  int size = kFrameBytes;
  ASSERT_EQ(streamer->GetImageWithMetadata(buffer.data(), &size, 100, &metadata), OX_CAPTURE_SUCCESS);
  EXPECT_EQ(metadata.sequence, 3u);
  EXPECT_EQ(metadata.droppedFrames, 2u);  // 1 and 2 were overtaken
  EXPECT_FALSE(metadata.hasDeviceTimestamp);

  ASSERT_EQ(kernel->Produce(path, 1), 1);
  kernel->ScriptPolls({{PollStep::Kind::Produce, 0}});
  OxBorrowedFrame frame;
  ASSERT_EQ(streamer->BorrowImage(frame, 100, 1000), OX_CAPTURE_SUCCESS);
  uint32_t sequence = 0;
  std::memcpy(&sequence, frame.data, sizeof sequence);
  EXPECT_EQ(sequence, 4u);  // the driver's own buffer
  EXPECT_EQ(frame.metadata.sequence, 4u);
  EXPECT_EQ(frame.metadata.droppedFrames, 0u);
  EXPECT_EQ(Node().queued.size(), 3u);  // lent, so out of the driver's queue
  EXPECT_EQ(streamer->ReturnImage(frame.token), 0);
  EXPECT_EQ(Node().queued.size(), 4u);

  // Lent again, a stop waits for the hold to pass before it unmaps.
  ASSERT_EQ(kernel->Produce(path, 1), 1);
  kernel->ScriptPolls({{PollStep::Kind::Produce, 0}});
  ASSERT_EQ(streamer->BorrowImage(frame, 100, 100), OX_CAPTURE_SUCCESS);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(streamer->StopStreaming(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
}

}  // namespace
