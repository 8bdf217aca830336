// One USB/IP connection served to a test that plays the virtual host controller over a socket
// pair: control and video transfers, unlinks, and the ways a connection ends.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <map>
#include <random>
#include <thread>

#include "camemu/usb/usbip_connection.h"
#include "usb_test_support.h"
#include "usbip_host.h"

namespace camemu::usb {
namespace {

using namespace usbtest;
using namespace usbip;

// The test's end of a connection served by a UsbipConnection of its own.
class Host : public UsbipHost {
 public:
  explicit Host(std::shared_ptr<UsbDevice> device) : Host(Pair(), std::move(device)) {}
  ~Host() {
    Hangup();
    if (served_.valid()) served_.wait();
  }

  std::string Ended() { return served_.get(); }
  UsbipConnection& Connection() { return *connection_; }

 private:
  static std::array<int, 2> Pair() {
    std::array<int, 2> pair{-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair.data()), 0);
    return pair;
  }
  Host(std::array<int, 2> pair, std::shared_ptr<UsbDevice> device) : UsbipHost(pair[0]) {
    connection_ = std::make_unique<UsbipConnection>(pair[1], std::move(device));
    served_ = std::async(std::launch::async, [this] { return connection_->Serve(); });
  }

  std::unique_ptr<UsbipConnection> connection_;
  std::future<std::string> served_;
};

TEST(UsbipConnection, ControlTransfersBothWays) {
  UsbCamera cam("paxi");
  Host host(cam.device);
  host.Submit(1, kDirIn, 0, 18, Request(0x80, 0x06, 0x0100, 0, 18));
  auto [r, data] = host.Receive();
  EXPECT_EQ(r.command, kRetSubmit);
  EXPECT_EQ(r.seqnum, 1u);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(data, cam.device->Descriptors().device);

  const uint8_t brightness[2] = {0xF6, 0xFF};  // -10
  host.Submit(2, kDirOut, 0, 2, ControlSet(uvc::kProcessingUnitId, uvc::kPuBrightness, 2),
              brightness);
  std::tie(r, data) = host.Receive();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.actualLength, 2u);
  EXPECT_TRUE(data.empty());
  host.Submit(3, kDirIn, 0, 2, ControlGet(uvc::kGetCur, uvc::kProcessingUnitId, 2, 2));
  std::tie(r, data) = host.Receive();
  EXPECT_EQ(data, (std::vector<uint8_t>{0xF6, 0xFF}));

  // Refused transfers are answered with a stall and the connection goes on: a stalled request,
  // an endpoint the device lacks, a direction that contradicts the setup, isochronous packets.
  host.Submit(4, kDirIn, 0, 2, ControlGet(uvc::kGetCur, 9, 2, 2));
  host.Submit(5, kDirIn, 5, 512);
  host.Submit(6, kDirOut, 0, 0, Request(0x80, 0x06, 0x0100, 0, 0));
  usbip::Submit iso;
  iso.seqnum = 7;
  iso.direction = kDirIn;
  iso.ep = 1;
  iso.bufferLength = 3072;
  iso.numberOfPackets = 2;
  host.Send(EncodeSubmit(iso));  // its reply carries no data
  host.Send(std::vector<uint8_t>(2 * kIsoDescriptorSize));
  for (uint32_t seqnum = 4; seqnum <= 7; ++seqnum) {
    std::tie(r, data) = host.Receive();
    EXPECT_EQ(r.seqnum, seqnum);
    EXPECT_EQ(r.status, -EPIPE);
  }
  host.Submit(8, kDirIn, 0, 4, ControlGet(uvc::kGetCur, uvc::kExtensionUnitId, 1, 4));
  std::tie(r, data) = host.Receive();
  EXPECT_EQ(r.seqnum, 8u);
  EXPECT_EQ(data.size(), 4u);
}

// A transfer buffer that disagrees with the setup packet's wLength is stalled before the device
// sees it (the control keeps its value); an IN buffer with room to spare takes the wLength answer.
TEST(UsbipConnection, ControlTransfersWhoseBufferDisagreesWithWLengthAreStalled) {
  UsbCamera cam("paxi");
  Host host(cam.device);
  const uint8_t bytes[4] = {0xF6, 0xFF, 0x12, 0x34};  // -10, then bytes past wLength
  struct Case {
    uint32_t direction;
    uint32_t buffer;
    int32_t status;
    std::vector<uint8_t> answer;
  };
  const Case cases[] = {
      {kDirOut, 0, -EPIPE, {}},  // no data stage at all
      {kDirOut, 1, -EPIPE, {}},  // a short one
      {kDirOut, 4, -EPIPE, {}},  // more than the request takes
      {kDirIn, 0, -EPIPE, {}},
      {kDirIn, 1, -EPIPE, {}},   // no room for the answer
      {kDirIn, 8, 0, {0x00, 0x00}},
      {kDirIn, 2, 0, {0x00, 0x00}},
      {kDirOut, 2, 0, {}},       // the brightness changes only here
      {kDirIn, 2, 0, {0xF6, 0xFF}},
  };
  uint32_t seqnum = 0;
  for (const Case& c : cases) {
    const SetupPacket setup = c.direction == kDirIn ? ControlGet(uvc::kGetCur, uvc::kProcessingUnitId, 2, 2)
                                                    : ControlSet(uvc::kProcessingUnitId, uvc::kPuBrightness, 2);
    host.Submit(++seqnum, c.direction, 0, c.buffer, setup,
                c.direction == kDirOut ? std::span<const uint8_t>(bytes, c.buffer) : std::span<const uint8_t>{});
    auto [r, data] = host.Receive();
    EXPECT_EQ(r.seqnum, seqnum);
    EXPECT_EQ(r.status, c.status) << "case " << seqnum;
    EXPECT_EQ(data, c.answer) << "case " << seqnum;
  }
}

TEST(UsbipConnection, VideoTransfersWaitForTheStreamAndCanBeUnlinked) {
  UsbCamera cam("paxs");
  Host host(cam.device);
  // Queued before the stream starts: nothing comes back until it is unlinked.
  host.Submit(1, kDirIn, 1, kMaxPayloadTransferSize);
  host.Send(EncodeUnlink({2, 0x10002, 1}));
  auto [r, data] = host.Receive();
  EXPECT_EQ(r.command, kRetUnlink);
  EXPECT_EQ(r.seqnum, 2u);
  EXPECT_EQ(r.status, -ECONNRESET);
  // Unlinking a transfer that was answered reports it as already done.
  host.Submit(3, kDirIn, 0, 18, Request(0x80, 0x06, 0x0100, 0, 18));
  EXPECT_EQ(host.Receive().first.seqnum, 3u);
  host.Send(EncodeUnlink({4, 0x10002, 3}));
  std::tie(r, data) = host.Receive();
  EXPECT_EQ(r.seqnum, 4u);
  EXPECT_EQ(r.status, 0);

  // vhci_hcd can send an unlink ahead of its submit: the submit then gets no answer at all.
  host.Send(EncodeUnlink({11, 0x10002, 10}));
  std::tie(r, data) = host.Receive();
  EXPECT_EQ(r.seqnum, 11u);
  EXPECT_EQ(r.status, -ECONNRESET);
  host.Submit(10, kDirIn, 0, 18, Request(0x80, 0x06, 0x0100, 0, 18));
  host.Submit(12, kDirIn, 0, 18, Request(0x80, 0x06, 0x0100, 0, 18));
  std::tie(r, data) = host.Receive();
  EXPECT_EQ(r.seqnum, 12u);

  auto commit = Encoded({});
  host.Submit(13, kDirOut, 0, kStreamingControlSize, StreamingSet(kVsCommitControl), commit);
  std::tie(r, data) = host.Receive();
  ASSERT_EQ(r.status, 0);
  size_t frameBytes = 0;
  uint32_t seqnum = 14;
  for (bool end = false; !end; ++seqnum) {
    host.Submit(seqnum, kDirIn, 1, kMaxPayloadTransferSize);
    std::tie(r, data) = host.Receive();
    ASSERT_EQ(r.seqnum, seqnum);
    ASSERT_EQ(r.status, 0);
    ASSERT_GE(data.size(), kPayloadHeaderSize);
    frameBytes += data.size() - data[0];
    end = data[1] & kHeaderEof;
  }
  EXPECT_EQ(frameBytes, 640u * 480 * 2);

  // The host's lengths on the bulk path: a transfer too short for a payload header stalls (babble),
  // as does an OUT transfer to the video endpoint; the stream goes on.
  const std::vector<uint8_t> out(4);
  host.Submit(seqnum, kDirIn, 1, kPayloadHeaderSize - 1);
  host.Submit(seqnum + 1, kDirOut, 1, 4, {}, out);
  host.Submit(seqnum + 2, kDirIn, 1, kMaxPayloadTransferSize);
  std::map<uint32_t, int32_t> statuses;
  for (int i = 0; i < 3; ++i) {
    std::tie(r, data) = host.Receive();
    statuses[r.seqnum] = r.status;
  }
  EXPECT_EQ(statuses, (std::map<uint32_t, int32_t>{{seqnum, -EPIPE}, {seqnum + 1, -EPIPE}, {seqnum + 2, 0}}));
}

// The status endpoint is served beside a video transfer that waits for a stream: a control
// change reaches the host's interrupt transfer at once, and a status transfer can be unlinked.
TEST(UsbipConnection, StatusTransfersAreServedBesideVideo) {
  UsbCamera cam("paxi");
  Host host(cam.device);
  const uint8_t ct = uvc::kCameraTerminalId;
  host.Submit(1, kDirIn, 1, kMaxPayloadTransferSize);  // no stream: stays queued
  host.Submit(2, kDirIn, 2, 16);
  const uint8_t manual = uvc::kAeManual;
  host.Submit(3, kDirOut, 0, 1, ControlSet(ct, uvc::kCtAeMode, 1), std::span(&manual, 1));
  std::map<uint32_t, std::pair<Return, std::vector<uint8_t>>> replies;
  for (int i = 0; i < 2; ++i) {
    auto reply = host.Receive();
    replies[reply.first.seqnum] = reply;
  }
  ASSERT_EQ(replies.count(3), 1u);
  EXPECT_EQ(replies[3].first.status, 0);
  ASSERT_EQ(replies.count(2), 1u);
  EXPECT_EQ(replies[2].first.status, 0);
  // The exposure time is no longer run by aperture priority: its GET_INFO changed.
  EXPECT_EQ(replies[2].second,
            (std::vector<uint8_t>{0x01, ct, 0x00, uvc::kCtExposureTimeAbsolute, uvc::kChangeInfo,
                                  uvc::kInfoGet | uvc::kInfoSet | uvc::kInfoAutoUpdate}));

  host.Submit(4, kDirIn, 2, 16);
  host.Send(EncodeUnlink({5, 0x10002, 4}));
  auto [r, data] = host.Receive();
  EXPECT_EQ(r.command, kRetUnlink);
  EXPECT_EQ(r.seqnum, 5u);
  EXPECT_EQ(r.status, -ECONNRESET);
  host.Send(EncodeUnlink({6, 0x10002, 1}));
  std::tie(r, data) = host.Receive();
  EXPECT_EQ(r.seqnum, 6u);
  EXPECT_EQ(r.status, -ECONNRESET);
}

TEST(UsbipConnection, EndsWhenTheCameraLeavesTheBus) {
  UsbCamera cam("paxi");
  Host host(cam.device);
  host.Submit(1, kDirIn, 1, kMaxPayloadTransferSize);
  cam.camera->Inspect().SetUnplugged(true);
  EXPECT_EQ(host.Receive().first.command, 0u);  // closed without an answer
  EXPECT_EQ(host.Ended(), "the device left the bus");
}

// Program mode and restart are acknowledged before the camera leaves: the host has the answer
// before the connection ends, however the threads run.
TEST(UsbipConnection, AnswersARestartBeforeTheCameraLeaves) {
  for (const uint8_t selector : {2, 3}) {
    UsbCamera cam("paxi");
    Host host(cam.device);
    host.Submit(1, kDirIn, 1, kMaxPayloadTransferSize);  // a video transfer keeps the bulk side polling
    const uint8_t one = 1;
    host.Submit(2, kDirOut, 0, 1, ControlSet(uvc::kExtensionUnitId, selector, 1), {&one, 1});
    auto [r, data] = host.Receive();
    EXPECT_EQ(r.command, kRetSubmit) << "selector " << int(selector);
    EXPECT_EQ(r.seqnum, 2u);
    EXPECT_EQ(r.status, 0);
    if (selector == 2) { EXPECT_EQ(host.Ended(), "the device left the bus"); }
  }
}

// A device that leaves the bus in answer to a request (the FX3 boot loader's jump) is gone before
// its answer is written; the server, seeing it gone, closes its connection. The answer still goes
// out first: the host had it before the device went (libusb's fxload failed its jump otherwise).
TEST(UsbipConnection, ACloseWaitsForTheControlTransferUnderWay) {
  struct LeavingDevice : UsbDevice {
    std::promise<void> entered;
    std::promise<void> release;
    std::atomic<bool> present{true};
    bool Present() const override { return present; }
    TransferResult Control(const SetupPacket&, std::span<uint8_t>) override {
      present = false;
      entered.set_value();
      release.get_future().wait();
      return {TransferStatus::Ok, 0};
    }
    bool HasIn(uint32_t) const override { return false; }
    TransferResult In(uint32_t, std::span<uint8_t>, std::chrono::milliseconds) override { return kStall; }
  };
  auto device = std::make_shared<LeavingDevice>();
  Host host(device);
  host.Submit(1, kDirOut, 0, 0, Request(0x40, 0xA0, 0xBDFC, 0x4000, 0));  // a jump to 0x4000BDFC
  device->entered.get_future().wait();
  auto closed = std::async(std::launch::async, [&] { host.Connection().Close(); });
  EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  device->release.set_value();
  const auto [r, data] = host.Receive();
  EXPECT_EQ(r.command, kRetSubmit);
  EXPECT_EQ(r.seqnum, 1u);
  EXPECT_EQ(r.status, 0);
  closed.wait();
  EXPECT_EQ(host.Ended(), "closed by the emulator");
}

TEST(UsbipConnection, MalformedOrTruncatedInputEndsOnlyThatConnection) {
  UsbCamera cam("paxi");
  {
    Host host(cam.device);
    Header h{};
    h[3] = 9;
    host.Send(h);
    EXPECT_EQ(host.Receive().first.command, 0u);
    EXPECT_EQ(host.Ended(), "malformed command: unknown command 0x00000009");
  }
  {
    Host host(cam.device);
    host.Submit(1, kDirOut, 0, 34, StreamingSet(kVsProbeControl));  // its data never comes
    host.Connection().Close();
    EXPECT_EQ(host.Ended(), "closed by the emulator");
  }
  // Random headers and bytes: every connection ends cleanly, none brings the device down.
  std::mt19937 random(1234);
  for (int round = 0; round < 50; ++round) {
    Host host(cam.device);
    std::vector<uint8_t> junk(kHeaderSize * (1 + round % 4));
    for (uint8_t& b : junk) b = uint8_t(random());
    if (round % 2) junk[3] = kCmdSubmit, junk[0] = junk[1] = junk[2] = 0;
    host.Send(junk);
    host.Connection().Close();
    EXPECT_FALSE(host.Ended().empty());
  }
  Host host(cam.device);
  host.Submit(1, kDirIn, 0, 18, Request(0x80, 0x06, 0x0100, 0, 18));
  EXPECT_EQ(host.Receive().first.status, 0);
}

}  // namespace
}  // namespace camemu::usb
