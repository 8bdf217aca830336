// One set of streaming and control checks written against the platform seam and run on every
// backend present: the emulator, the V4L2 backend over a scripted kernel, and the V4L2 backend
// over the real kernel when a capture device is attached.
#include <gtest/gtest.h>

#include <chrono>

#include "camemu/world.h"
#include "camera/classified_camera_list.h"
#include "common/config_file.h"
#include "fake_v4l2_kernel.h"
#include "platform/backend_factory.h"
#include "platform/linux/backend_v4l2.h"
#include "sysfs_tree.h"
#include "usb_descriptor_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Generous for any camera: a 1080p frame over an emulated USB link in a virtual machine without
// acceleration takes up to two seconds.
constexpr uint16_t kFrameWaitMs = 5000;

// What one backend needs to live while a test runs.
class Harness {
 public:
  // Virtual, so the unique_ptr<Harness> returned by MakeHarness destroys the derived harness and
  // its backend.
  virtual ~Harness() = default;
  virtual Backend& Get() = 0;
  // Whether consecutive frames are known to differ (a real camera may film a still, dark scene).
  virtual bool FramesChange() const { return true; }
};

class EmulatorHarness : public Harness {
 public:
  // Makes the three-device world current for as long as the harness lives, and clears it on
  // destruction.
  EmulatorHarness() { camemu::World::SetCurrent(camemu::World::Load("paxi,paxs,uvc")); }
  ~EmulatorHarness() override { camemu::World::SetCurrent(nullptr); }
  Backend& Get() override { return *backend_; }

 private:
  std::unique_ptr<Backend> backend_ = CreateEmulatorBackend();
};

class ScriptedKernelHarness : public Harness {
 public:
  ScriptedKernelHarness() {
    UsbAttributes attributes;
    attributes.descriptors = usbdesc::OwnCameraDescriptors(3);
    // One USB device with one video node, index 0. The scripted kernel serves that node at the
    // same device path, which is how the backend pairs them.
    tree_.AddNode(tree_.AddUsbDevice(1, attributes), 0);
    kernel_->Add(tree_.DevicePath(0), fakev4l2::CameraNode());
  }
  Backend& Get() override { return *backend_; }

 private:
  SysfsTree tree_;
  std::shared_ptr<fakev4l2::Kernel> kernel_ = std::make_shared<fakev4l2::Kernel>();
  // Declared after tree_ and kernel_, so both are already constructed when CreateV4L2Backend
  // receives them.
  std::unique_ptr<Backend> backend_ = CreateV4L2Backend(tree_.Sys(), tree_.Dev(), kernel_);
};

class NativeHarness : public Harness {
 public:
  Backend& Get() override { return *backend_; }
  // Frames from a real camera may repeat, so the frames-differ check is skipped.
  bool FramesChange() const override { return false; }

 private:
  std::unique_ptr<Backend> backend_ = CreateNativeBackend();
};

// Any name other than the two scripted ones, including "v4l2", gets the native backend.
std::unique_ptr<Harness> MakeHarness(const std::string& name) {
  if (name == "emulator") return std::make_unique<EmulatorHarness>();
  if (name == "v4l2_scripted") return std::make_unique<ScriptedKernelHarness>();
  return std::make_unique<NativeHarness>();
}

size_t ExpectedFrameBytes(const OxFormat& format) {
  const size_t pixels = size_t{format.width} * format.height;
  // NV12 uses 1.5 bytes per pixel and every other uncompressed format 2. For example, 64×48 gives
  // 4608 bytes for NV12 and 6144 otherwise.
  return format.format == OX_FORMAT_NV12 ? pixels * 3 / 2 : pixels * 2;
}

bool OwnFamily(const CameraDeviceInfo& info) {
  return info.productType == OX_PRODUCT_OCI || info.productType == OX_PRODUCT_OCS;
}

class BackendConformance : public ::testing::TestWithParam<std::string> {
 protected:
  // Each test gets a fresh harness, a camera list built with the repository's config file, and its
  // enumerated records.
  void SetUp() override {
    harness_ = MakeHarness(GetParam());
    orvix::ConfigMap config;
    orvix::ReadConfigFile(ORVIXSDK_SOURCE_DIR "/config/OxConfig.conf", config);
    list_ = std::make_unique<ClassifiedCameraList>(harness_->Get().CreateCameraList(), std::move(config));
    ASSERT_EQ(list_->Enumerate(records_), 0);
    // Skipping in SetUp also skips the test body, so every test may assume at least one record.
    if (records_.empty()) GTEST_SKIP() << "No camera on the " << GetParam() << " backend (no V4L2 capture device attached)";
  }

  // `index` is a position in records_, but the device is looked up by that record's own index
  // field.
  std::unique_ptr<CameraStreamer> OpenCamera(size_t index) {
    auto device = list_->GetActivate(records_.at(index).index);
    if (!device) return nullptr;
    return device->CreateStreamer(records_[index]);
  }

  // Streaming formats of a camera: those the API can select.
  static std::vector<OxFormat> Formats(CameraStreamer& streamer) {
    std::vector<OxFormat> all, usable;
    EXPECT_EQ(streamer.GetFormatList(all), 0);
    for (const OxFormat& f : all) {
      if (f.format != OX_FORMAT_NONE) usable.push_back(f);
    }
    return usable;
  }

  // Streams `count` frames of the format set last and checks their size; returns the frames.
  std::vector<std::vector<uint8_t>> Frames(CameraStreamer& streamer, const OxFormat& format, int count) {
    std::vector<std::vector<uint8_t>> frames;
    // Three bytes per pixel exceeds both NV12 (1.5) and the 2-byte formats, and leaves room for
    // MJPG frames.
    std::vector<uint8_t> buffer(size_t{format.width} * format.height * 3);
    for (int i = 0; i < count; ++i) {
      // Reset each time: the call takes the buffer capacity through `size` and returns the frame
      // length in it.
      int size = static_cast<int>(buffer.size());
      const OX_CAPTURE_RESULT result = streamer.GetImage(buffer.data(), &size, kFrameWaitMs);
      EXPECT_EQ(result, OX_CAPTURE_SUCCESS) << "frame " << i;
      if (result != OX_CAPTURE_SUCCESS) break;
      // MJPG frames vary in length, so only a non-empty frame is required.
      if (format.format == OX_FORMAT_MJPG) {
        EXPECT_GT(size, 0);
      } else {
        EXPECT_EQ(static_cast<size_t>(size), ExpectedFrameBytes(format));
      }
      // Keeps only the bytes the frame used.
      frames.emplace_back(buffer.begin(), buffer.begin() + size);
    }
    return frames;
  }

  std::unique_ptr<Harness> harness_;
  std::unique_ptr<PlatformCameraList> list_;
  std::vector<CameraDeviceInfo> records_;
};

TEST_P(BackendConformance, EveryCameraEnumeratesAndOpens) {
  for (size_t i = 0; i < records_.size(); ++i) {
    SCOPED_TRACE(records_[i].name);
    // Enumeration numbers records 0, 1, 2… in order.
    EXPECT_EQ(records_[i].index, static_cast<int>(i));
    EXPECT_FALSE(records_[i].name.empty());
    EXPECT_FALSE(records_[i].path.empty());
    const auto streamer = OpenCamera(i);
    ASSERT_NE(streamer, nullptr);
    EXPECT_NE(streamer->GetCameraControl(), nullptr);
    EXPECT_FALSE(Formats(*streamer).empty());
  }
  // One past the last index yields no device.
  EXPECT_EQ(list_->GetActivate(static_cast<int>(records_.size())), nullptr);
}

TEST_P(BackendConformance, EveryFormatStreams) {
  const auto streamer = OpenCamera(0);
  ASSERT_NE(streamer, nullptr);
  for (const OxFormat& format : Formats(*streamer)) {
    SCOPED_TRACE(testing::Message() << "type " << int{format.mediatypeIdx} << " " << format.width << "x"
                                    << format.height << " format " << format.format);
    ASSERT_EQ(streamer->SetFormat(format), 0);
    ASSERT_EQ(streamer->StartStreaming(), 0);
    const auto frames = Frames(*streamer, format, 10);
    EXPECT_EQ(frames.size(), 10u);
    // Compared only when all ten frames arrived, since front and back would otherwise not be
    // frames 0 and 9.
    if (harness_->FramesChange() && frames.size() == 10u) {
      EXPECT_NE(frames.front(), frames.back());
    }
    EXPECT_EQ(streamer->StopStreaming(), 0);
  }
}

TEST_P(BackendConformance, StreamingRestartsAfterStop) {
  const auto streamer = OpenCamera(0);
  ASSERT_NE(streamer, nullptr);
  const auto formats = Formats(*streamer);
  ASSERT_FALSE(formats.empty());
  ASSERT_EQ(streamer->SetFormat(formats.back()), 0);
  ASSERT_EQ(streamer->StartStreaming(), 0);
  EXPECT_EQ(Frames(*streamer, formats.back(), 2).size(), 2u);
  ASSERT_EQ(streamer->StopStreaming(), 0);

  // A new format after the stop.
  ASSERT_EQ(streamer->SetFormat(formats.front()), 0);
  ASSERT_EQ(streamer->StartStreaming(), 0);
  EXPECT_EQ(Frames(*streamer, formats.front(), 2).size(), 2u);
  ASSERT_EQ(streamer->StopStreaming(), 0);

  // No format after the stop: the first native type.
  std::vector<OxFormat> all;
  // The full list, including OX_FORMAT_NONE entries, is used because streaming restarts without a
  // SetFormat call.
  streamer->GetFormatList(all);
  ASSERT_EQ(streamer->StartStreaming(), 0);
  // A frame's size can only be checked against a selectable format, so frames are read only when
  // the first entry is one.
  if (all.front().format != OX_FORMAT_NONE) {
    EXPECT_EQ(Frames(*streamer, all.front(), 1).size(), 1u);
  }
  EXPECT_EQ(streamer->StopStreaming(), 0);
}

TEST_P(BackendConformance, WaitsEndWithinTheirTimeOut) {
  const auto streamer = OpenCamera(0);
  ASSERT_NE(streamer, nullptr);
  std::vector<uint8_t> buffer(64);
  int size = static_cast<int>(buffer.size());
  // Not streaming: nothing can arrive, the whole time-out passes.
  auto start = Clock::now();
  // With no stream running, the call must use up the whole 50 ms, yet return well under a second.
  EXPECT_EQ(streamer->GetImage(buffer.data(), &size, 50), OX_CAPTURE_NO_FRAME);
  auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(50));
  EXPECT_LT(elapsed, std::chrono::seconds(1));
  // Without streaming there is no frame descriptor to get, and releasing descriptor 0 fails.
  EXPECT_EQ(streamer->GetImageFd(&size, 10), OX_CAPTURE_FAILED);
  EXPECT_EQ(streamer->ReleaseImageFd(0), -1);

  const auto formats = Formats(*streamer);
  ASSERT_FALSE(formats.empty());
  ASSERT_EQ(streamer->SetFormat(formats.front()), 0);
  ASSERT_EQ(streamer->StartStreaming(), 0);
  buffer.resize(size_t{formats.front().width} * formats.front().height * 3);
  size = static_cast<int>(buffer.size());
  start = Clock::now();
  // A zero time-out may find a frame or not, but must return at once, within 500 ms.
  const OX_CAPTURE_RESULT result = streamer->GetImage(buffer.data(), &size, 0);
  EXPECT_TRUE(result == OX_CAPTURE_SUCCESS || result == OX_CAPTURE_NO_FRAME) << result;
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(streamer->StopStreaming(), 0);
}

TEST_P(BackendConformance, StandardControlsRoundTrip) {
  const auto streamer = OpenCamera(0);
  ASSERT_NE(streamer, nullptr);
  const auto control = streamer->GetCameraControl();
  long min = 0, max = 0, step = 0, def = 0, caps = 0, value = 0, flags = 0;
  // Property 0 is brightness. On the scripted kernel its range is −64..64, step 1, default 0, so
  // the target is 1.
  ASSERT_EQ(control->GetProcAmpRange(0, min, max, step, def, caps), 0) << "brightness";
  EXPECT_LE(min, def);
  EXPECT_LE(def, max);
  EXPECT_GE(step, 1);
  EXPECT_TRUE(caps & kControlFlagsManual);
  // Steps up from the default when that stays within max, otherwise steps down. The default is
  // written back afterwards.
  const long target = def + step <= max ? def + step : def - step;
  ASSERT_EQ(control->SetProcAmpProperty(0, target, kControlFlagsManual), 0);
  ASSERT_EQ(control->GetProcAmpProperty(0, value, flags), 0);
  EXPECT_EQ(value, target);
  EXPECT_EQ(flags, kControlFlagsManual);
  EXPECT_EQ(control->SetProcAmpProperty(0, def, kControlFlagsManual), 0);

  // Exposure counts log2 seconds on every backend.
  if (control->GetCameraControlRange(4, min, max, step, def, caps) == 0 && min <= -6 && -6 <= max) {
    ASSERT_EQ(control->SetCameraControlProperty(4, -6, kControlFlagsManual), 0);
    ASSERT_EQ(control->GetCameraControlProperty(4, value, flags), 0);
    EXPECT_EQ(value, -6);
    EXPECT_EQ(flags, kControlFlagsManual);
  }
  // Colour enable has no control on any backend.
  EXPECT_LT(control->GetProcAmpProperty(6, value, flags), 0);
}

TEST_P(BackendConformance, OwnCamerasAnswerOnTheExtensionUnit) {
  int own = 0;
  for (size_t i = 0; i < records_.size(); ++i) {
    if (!OwnFamily(records_[i])) continue;
    ++own;
    SCOPED_TRACE(records_[i].name);
    const auto streamer = OpenCamera(i);
    ASSERT_NE(streamer, nullptr);
    uint8_t version[4] = {};
    // Reads four bytes of the current value from selector 1 of the extension unit.
    EXPECT_EQ(streamer->GetCameraControl()->GetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 4, version}), 0);
  }
  // Skips only after the loop, so the cameras of other families still ran nothing and PAXI or PAXS
  // cameras were all checked.
  if (own == 0) GTEST_SKIP() << "No PAXI or PAXS camera on the " << GetParam() << " backend";
}

// The parameter string becomes the test-name suffix, so each backend shows up by name.
INSTANTIATE_TEST_SUITE_P(Backends, BackendConformance, ::testing::Values("emulator", "v4l2_scripted", "v4l2"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
