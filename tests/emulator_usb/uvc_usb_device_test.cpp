// The USB device face of an emulated camera: standard and class requests, and the stream.
#include <gtest/gtest.h>

#include <thread>

#include "usb_test_support.h"

namespace camemu::usb {
namespace {

using namespace usbtest;
using namespace std::chrono_literals;

TEST(UvcUsbDevice, StandardRequests) {
  UsbCamera cam("paxi");
  UvcUsbDevice& d = *cam.device;
  std::vector<uint8_t> buf(64, 0xEE);
  // The host's first look reads 8 bytes of the device descriptor.
  auto r = d.Control(Request(0x80, 0x06, 0x0100, 0, 8), buf);
  EXPECT_EQ(r.status, TransferStatus::Ok);
  EXPECT_EQ(r.length, 8u);
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 8, d.Descriptors().device.begin()));
  // wLength shorter than the buffer bounds the answer.
  r = d.Control(Request(0x80, 0x06, 0x0200, 0, 9), buf);
  EXPECT_EQ(r.length, 9u);
  EXPECT_EQ(d.Control(Request(0x80, 0x06, 0x0200, 0, 4096), std::span(buf).first(64)).length, 64u);
  EXPECT_EQ(d.Control(Request(0x80, 0x06, 0x0F00, 0, 5), buf).status, TransferStatus::Ok);  // BOS
  EXPECT_EQ(d.Control(Request(0x80, 0x06, 0x0600, 0, 10), buf).status, TransferStatus::Stall);
  EXPECT_EQ(d.Control(Request(0x80, 0x06, 0x0201, 0, 9), buf).status, TransferStatus::Stall);

  EXPECT_EQ(d.Control(Request(0x00, 0x09, 1, 0, 0), {}).status, TransferStatus::Ok);
  r = d.Control(Request(0x80, 0x08, 0, 0, 1), buf);
  EXPECT_EQ(r.length, 1u);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(d.Control(Request(0x00, 0x09, 2, 0, 0), {}).status, TransferStatus::Stall);
  EXPECT_EQ(d.Control(Request(0x01, 0x0B, 0, 1, 0), {}).status, TransferStatus::Ok);
  EXPECT_EQ(d.Control(Request(0x01, 0x0B, 1, 1, 0), {}).status, TransferStatus::Stall);
  EXPECT_EQ(d.Control(Request(0x01, 0x0B, 0, 2, 0), {}).status, TransferStatus::Stall);
  EXPECT_EQ(d.Control(Request(0x80, 0x00, 0, 0, 2), buf).length, 2u);
  EXPECT_EQ(d.Control(Request(0x80, 0x77, 0, 0, 2), buf).status, TransferStatus::Stall);
  EXPECT_EQ(d.Control(Request(0x40, 0x01, 0, 0, 0), {}).status, TransferStatus::Stall);  // vendor
}

TEST(UvcUsbDevice, ClassRequestsReachTheCameraModels) {
  UsbCamera cam("paxi");
  UvcUsbDevice& d = *cam.device;
  // Extension unit selector 1: the bridge firmware version.
  std::vector<uint8_t> version(4);
  auto r = d.Control(ControlGet(uvc::kGetCur, uvc::kExtensionUnitId, 1, 4), version);
  EXPECT_EQ(r.status, TransferStatus::Ok);
  EXPECT_EQ(r.length, 4u);
  EXPECT_EQ(version, std::vector<uint8_t>(cam.config.firmware.begin(), cam.config.firmware.end()));
  // The wrong length for the selector stalls, as the firmware does.
  std::vector<uint8_t> three(3);
  EXPECT_EQ(d.Control(ControlGet(uvc::kGetCur, uvc::kExtensionUnitId, 1, 3), three).status,
            TransferStatus::Stall);

  // Brightness: SET_CUR then GET_CUR, and the range.
  std::vector<uint8_t> value = {10, 0};
  EXPECT_EQ(d.Control(ControlSet(uvc::kProcessingUnitId, uvc::kPuBrightness, 2), value).status,
            TransferStatus::Ok);
  std::vector<uint8_t> read(2);
  EXPECT_EQ(d.Control(ControlGet(uvc::kGetCur, uvc::kProcessingUnitId, uvc::kPuBrightness, 2),
                      read).status,
            TransferStatus::Ok);
  EXPECT_EQ(read, value);
  EXPECT_EQ(d.Control(ControlGet(uvc::kGetMax, uvc::kProcessingUnitId, uvc::kPuBrightness, 2),
                      read).status,
            TransferStatus::Ok);
  EXPECT_EQ(read, (std::vector<uint8_t>{64, 0}));

  // A control the camera does not have, and a request whose direction contradicts its code.
  EXPECT_EQ(d.Control(ControlGet(uvc::kGetCur, uvc::kCameraTerminalId, uvc::kCtRollAbsolute, 2),
                      read).status,
            TransferStatus::Stall);
  EXPECT_EQ(d.Control(Request(0xA1, uvc::kSetCur, uvc::kPuBrightness << 8,
                            uvc::kProcessingUnitId << 8, 2), read).status,
            TransferStatus::Stall);
  EXPECT_EQ(d.Control(Request(0xA2, uvc::kGetCur, 0, 0x81, 2), read).status, TransferStatus::Stall);
}

// The interface's request error code control says why the last request failed, as UVC 1.1 names
// the reasons; "not ready" is what the driver turns into a busy result.
TEST(UvcUsbDevice, RequestErrorCodeControlGivesTheReason) {
  UsbCamera cam("paxi");
  UvcUsbDevice& d = *cam.device;
  std::vector<uint8_t> code(1);
  auto errorCode = [&] {
    EXPECT_EQ(d.Control(ControlGet(uvc::kGetCur, 0, 2, 1), code).status, TransferStatus::Ok);
    return code[0];
  };
  EXPECT_EQ(errorCode(), 0x00);
  const uint8_t pu = uvc::kProcessingUnitId, ct = uvc::kCameraTerminalId;
  struct Refused {
    const char* what;
    SetupPacket setup;
    std::vector<uint8_t> data;
    uint8_t code;
  };
  const Refused rows[] = {
      {"brightness 65, above its maximum 64", ControlSet(pu, uvc::kPuBrightness, 2), {65, 0}, 0x04},
      {"brightness -65, below its minimum", ControlSet(pu, uvc::kPuBrightness, 2), {0xBF, 0xFF}, 0x04},
      {"white balance while its automatic mode runs it", ControlSet(pu, uvc::kPuWhiteBalanceTemperature, 2),
       {0xB8, 0x0B}, 0x02},
      {"two AE modes at once", ControlSet(ct, uvc::kCtAeMode, 1), {uvc::kAeManual | uvc::kAeAuto}, 0x08},
      {"an AE mode the camera lacks", ControlSet(ct, uvc::kCtAeMode, 1), {uvc::kAeShutterPriority}, 0x08},
      {"GET_MIN of the AE mode bitmap", ControlGet(uvc::kGetMin, ct, uvc::kCtAeMode, 1), {0}, 0x07},
      {"brightness read with the wrong length", ControlGet(uvc::kGetCur, pu, uvc::kPuBrightness, 3), {0, 0, 0},
       0x07},
      {"roll, which this camera lacks", ControlGet(uvc::kGetCur, ct, uvc::kCtRollAbsolute, 2), {0, 0}, 0x06},
      {"unit 9, which it lacks", ControlGet(uvc::kGetCur, 9, 1, 2), {0, 0}, 0x05},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<uint8_t> data = row.data;
    EXPECT_EQ(d.Control(row.setup, data).status, TransferStatus::Stall);
    EXPECT_EQ(errorCode(), row.code);
  }
  std::vector<uint8_t> version(4);
  cam.camera->Inspect().FailTransfer(
      {{TransferKind::ExtensionUnit, 1}, 1, TransferEffect::Busy});
  EXPECT_EQ(d.Control(ControlGet(uvc::kGetCur, uvc::kExtensionUnitId, 1, 4), version).status,
            TransferStatus::Stall);
  EXPECT_EQ(errorCode(), 0x01);  // not ready
  EXPECT_EQ(d.Control(ControlGet(uvc::kGetCur, uvc::kExtensionUnitId, 1, 4), version).status,
            TransferStatus::Ok);
  EXPECT_EQ(errorCode(), 0x00);
  // GET_INFO: get only; anything else on the interface is refused.
  EXPECT_EQ(d.Control(ControlGet(uvc::kGetInfo, 0, 2, 1), code).status, TransferStatus::Ok);
  EXPECT_EQ(code[0], uvc::kInfoGet);
  EXPECT_EQ(d.Control(ControlGet(uvc::kGetCur, 0, 3, 1), code).status, TransferStatus::Stall);
  EXPECT_EQ(d.Control(ControlSet(0, 2, 1), code).status, TransferStatus::Stall);
  EXPECT_EQ(errorCode(), 0x06);  // invalid control
}

// The status endpoint has nothing until the camera changes a control on its own; then one
// VideoControl status packet per change: type, originator, control change, selector, attribute,
// value.
TEST(UvcUsbDevice, StatusEndpointReportsControlChanges) {
  UsbCamera cam("paxs");
  UvcUsbDevice& d = *cam.device;
  const uint8_t pu = uvc::kProcessingUnitId;
  EXPECT_TRUE(d.HasIn(kStatusEndpoint & 0x0F));
  std::vector<uint8_t> packet(kMaxStatusPacket);
  EXPECT_EQ(d.In(kStatusEndpoint & 0x0F, packet, 1ms).status, TransferStatus::Pending);

  std::vector<uint8_t> off = {0}, temperature = {0xB8, 0x0B}, on = {1};  // 3000 K
  ASSERT_EQ(d.Control(ControlSet(pu, uvc::kPuWhiteBalanceTemperatureAuto, 1), off).status, TransferStatus::Ok);
  ASSERT_EQ(d.Control(ControlSet(pu, uvc::kPuWhiteBalanceTemperature, 2), temperature).status, TransferStatus::Ok);
  ASSERT_EQ(d.Control(ControlSet(pu, uvc::kPuWhiteBalanceTemperatureAuto, 1), on).status, TransferStatus::Ok);
  const std::vector<uint8_t> expected[] = {
      {0x01, pu, 0x00, uvc::kPuWhiteBalanceTemperature, uvc::kChangeInfo, 0x0B},
      {0x01, pu, 0x00, uvc::kPuWhiteBalanceTemperature, uvc::kChangeInfo, 0x0F},
      {0x01, pu, 0x00, uvc::kPuWhiteBalanceTemperature, uvc::kChangeValue, 0xF8, 0x11},  // 4600 K
  };
  for (const auto& e : expected) {
    auto r = d.StatusIn(packet, 100ms);
    ASSERT_EQ(r.status, TransferStatus::Ok);
    EXPECT_EQ(std::vector<uint8_t>(packet.begin(), packet.begin() + r.length), e);
  }
  // A transfer too short for the packet fails (babble); a camera off the bus is gone.
  ASSERT_EQ(d.Control(ControlSet(pu, uvc::kPuWhiteBalanceTemperatureAuto, 1), off).status, TransferStatus::Ok);
  EXPECT_EQ(d.StatusIn(std::span(packet).first(5), 100ms).status, TransferStatus::Stall);
  cam.camera->Inspect().SetUnplugged(true);
  EXPECT_EQ(d.StatusIn(packet, 100ms).status, TransferStatus::Gone);
}

TEST(UvcUsbDevice, ProbeNegotiatesAndGetRequestsAnswer) {
  UsbCamera cam("paxs");
  UvcUsbDevice& d = *cam.device;
  std::vector<uint8_t> bytes(kStreamingControlSize);
  ASSERT_EQ(d.Control(StreamingGet(uvc::kGetDef, kVsProbeControl), bytes).status,
            TransferStatus::Ok);
  EXPECT_EQ(DecodeStreamingControl(bytes), DefaultStreamingControl(d.Formats()));

  StreamingControl proposal;
  proposal.formatIndex = 1;
  proposal.frameIndex = 2;
  auto set = Encoded(proposal);
  EXPECT_EQ(d.Control(StreamingSet(kVsProbeControl), set).status, TransferStatus::Ok);
  ASSERT_EQ(d.Control(StreamingGet(uvc::kGetCur, kVsProbeControl), bytes).status,
            TransferStatus::Ok);
  auto current = DecodeStreamingControl(bytes);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->frameIndex, 2);
  EXPECT_EQ(current->maxVideoFrameSize, 1280u * 720 * 2);
  EXPECT_EQ(d.Control(StreamingGet(uvc::kGetMin, kVsProbeControl), bytes).status,
            TransferStatus::Ok);
  EXPECT_EQ(d.Control(StreamingGet(uvc::kGetMax, kVsProbeControl), bytes).status,
            TransferStatus::Ok);
  std::vector<uint8_t> len(2);
  EXPECT_EQ(d.Control(StreamingGet(uvc::kGetLen, kVsProbeControl, 2), len).length, 2u);
  EXPECT_EQ(len, (std::vector<uint8_t>{34, 0}));

  // The UVC 1.0 form is taken; a frame the device lacks, odd lengths and other selectors stall.
  EXPECT_EQ(d.Control(StreamingSet(kVsProbeControl, 26), std::span(set).first(26)).status,
            TransferStatus::Ok);
  proposal.frameIndex = 9;
  auto bad = Encoded(proposal);
  EXPECT_EQ(d.Control(StreamingSet(kVsProbeControl), bad).status, TransferStatus::Stall);
  EXPECT_EQ(d.Control(StreamingSet(kVsProbeControl, 30), std::span(set).first(30)).status,
            TransferStatus::Stall);
  EXPECT_EQ(d.Control(StreamingGet(uvc::kGetCur, 3), bytes).status, TransferStatus::Stall);
  EXPECT_EQ(d.Control(StreamingGet(uvc::kGetCur, kVsCommitControl, 1), len).status,
            TransferStatus::Stall);
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

struct PayloadClock {
  uint32_t pts = 0;
  uint32_t stc = 0;
};

// Reads payloads until one frame is complete; returns its bytes (and each payload's clock fields).
std::vector<uint8_t> ReadFrame(UvcUsbDevice& d, size_t transferSize, std::vector<PayloadClock>* clocks = nullptr) {
  std::vector<uint8_t> frame;
  std::vector<uint8_t> buffer(transferSize);
  for (int tries = 0; tries < 10000; ++tries) {
    auto r = d.BulkIn(buffer, 100ms);
    if (r.status == TransferStatus::Pending) continue;
    EXPECT_EQ(r.status, TransferStatus::Ok);
    if (r.status != TransferStatus::Ok) break;
    frame.insert(frame.end(), buffer.begin() + buffer[0], buffer.begin() + r.length);
    if (clocks) clocks->push_back({Le32(&buffer[2]), Le32(&buffer[6])});
    if (buffer[1] & kHeaderEof) return frame;
  }
  ADD_FAILURE() << "no end of frame";
  return frame;
}

TEST(UvcUsbDevice, CommitStreamsWholeFramesUntilHalted) {
  UsbCamera cam("uvc");
  UvcUsbDevice& d = *cam.device;
  std::vector<uint8_t> buffer(kMaxPayloadTransferSize);
  // Nothing committed: the host's transfer waits.
  EXPECT_EQ(d.BulkIn(buffer, 1ms).status, TransferStatus::Pending);

  StreamingControl proposal;  // format 1, frame 1: YUY2 640x480
  auto set = Encoded(proposal);
  ASSERT_EQ(d.Control(StreamingSet(kVsCommitControl), set).status, TransferStatus::Ok);
  for (int n = 0; n < 2; ++n) EXPECT_EQ(ReadFrame(d, kMaxPayloadTransferSize).size(), 640u * 480 * 2);

  // MJPG 1280x720 (format 4 of the uvc preset): compressed frames, whatever their size.
  proposal.formatIndex = 4;
  set = Encoded(proposal);
  ASSERT_EQ(d.Control(StreamingSet(kVsCommitControl), set).status, TransferStatus::Ok);
  std::vector<uint8_t> jpeg = ReadFrame(d, 4096);
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);

  // CLEAR_FEATURE(ENDPOINT_HALT) on the video endpoint stops the stream.
  EXPECT_EQ(d.Control(Request(0x02, 0x01, 0, kVideoEndpoint, 0), {}).status, TransferStatus::Ok);
  EXPECT_EQ(d.BulkIn(buffer, 1ms).status, TransferStatus::Pending);
  // A transfer too short for a payload header is refused while streaming.
  ASSERT_EQ(d.Control(StreamingSet(kVsCommitControl), set).status, TransferStatus::Ok);
  std::vector<uint8_t> tiny(3);
  TransferResult r;
  do r = d.BulkIn(tiny, 100ms);
  while (r.status == TransferStatus::Pending);
  EXPECT_EQ(r.status, TransferStatus::Stall);
}

// The presentation time is the frame's start and the source clock the time each payload leaves,
// both on the device clock at 48 MHz.
TEST(UvcUsbDevice, PayloadsCarryTheDeviceClock) {
  DeviceConfig config = PresetConfig("uvc");  // paced: a free-running source runs ahead of time
  auto world = World::Build({config});
  UvcUsbDevice d(world->Cameras().front(), config);
  auto set = Encoded(StreamingControl{});
  ASSERT_EQ(d.Control(StreamingSet(kVsCommitControl), set).status, TransferStatus::Ok);
  std::vector<PayloadClock> first, second;
  ReadFrame(d, 4096, &first);
  std::this_thread::sleep_for(20ms);
  ReadFrame(d, 4096, &second);
  ASSERT_GT(first.size(), 1u);
  for (const auto* frame : {&first, &second}) {
    for (size_t i = 0; i < frame->size(); ++i) {
      EXPECT_EQ((*frame)[i].pts, frame->front().pts) << "one presentation time per frame";
      EXPECT_GE(int32_t((*frame)[i].stc - (*frame)[i].pts), 0) << "sent after the frame started";
      if (i > 0) {
        EXPECT_GE(int32_t((*frame)[i].stc - (*frame)[i - 1].stc), 0) << "the source clock runs forward";
      }
    }
  }
  // 20 ms apart: at least 960000 ticks between the two frames' last payloads.
  EXPECT_GE(int32_t(second.back().stc - first.back().stc), 960000);
  EXPECT_GT(int32_t(second.front().pts - first.front().pts), 0);
}

TEST(UvcUsbDevice, CameraInUseRefusesTheCommit) {
  UsbCamera cam("paxi");
  cam.camera->Inspect().SetInUse(true);
  auto set = Encoded({});
  EXPECT_EQ(cam.device->Control(StreamingSet(kVsCommitControl), set).status,
            TransferStatus::Stall);
  cam.camera->Inspect().SetInUse(false);
  EXPECT_EQ(cam.device->Control(StreamingSet(kVsCommitControl), set).status, TransferStatus::Ok);
}

TEST(UvcUsbDevice, UnpluggedCameraIsGone) {
  UsbCamera cam("paxi");
  auto set = Encoded({});
  ASSERT_EQ(cam.device->Control(StreamingSet(kVsCommitControl), set).status, TransferStatus::Ok);
  std::vector<uint8_t> first(64);
  ASSERT_EQ(cam.device->BulkIn(first, 1s).status, TransferStatus::Ok);  // mid-frame
  cam.camera->Inspect().SetUnplugged(true);
  std::vector<uint8_t> buffer(kMaxPayloadTransferSize);
  EXPECT_EQ(cam.device->BulkIn(buffer, 100ms).status, TransferStatus::Gone);
  std::vector<uint8_t> version(4);
  EXPECT_EQ(cam.device->Control(ControlGet(uvc::kGetCur, uvc::kExtensionUnitId, 1, 4), version)
                .status,
            TransferStatus::Gone);
  EXPECT_EQ(cam.device->Control(Request(0x80, 0x06, 0x0100, 0, 18), version).status,
            TransferStatus::Gone);
}

}  // namespace
}  // namespace camemu::usb
