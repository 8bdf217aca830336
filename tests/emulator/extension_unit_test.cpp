// The FX3 bridge firmware's extension unit, selector by selector, from the host's side.
#include <gtest/gtest.h>

#include <numeric>

#include "camemu/inspector.h"
#include "device_requests.h"
#include "mcu/paxs_mcu.h"

namespace camemu::test {
namespace {

// Builds a one-camera world from the paxi preset with only the four firmware version bytes
// replaced, for behaviour that depends on the version.
std::shared_ptr<Camera> WithFirmware(std::array<uint8_t, 4> firmware) {
  DeviceConfig config = PresetConfig("paxi");
  config.firmware = firmware;
  return World::Build({config})->Cameras().at(0);
}

// GET_INFO bit 0 marks GET support and bit 1 SET support, so info 1 is get-only, 2 set-only and 3
// both. GET_LEN answers two bytes, little-endian.
TEST(ExtensionUnit, InfoAndLengthOfEverySelector) {
  struct Case {
    uint8_t selector;
    uint8_t info;
    uint16_t length;
  };
  const Case cases[] = {{1, 1, 4}, {2, 2, 1}, {3, 2, 1},   {4, 1, 16}, {5, 3, 5},
                        {6, 3, 256}, {7, 2, 1}, {8, 1, 8}, {9, 2, 1},  {12, 2, 1}};
  auto camera = Preset("paxi");
  for (const Case& c : cases) {
    std::vector<uint8_t> info(1), len(2);
    ASSERT_EQ(Xu(*camera, uvc::kGetInfo, c.selector, info), Status::Ok) << int(c.selector);
    ASSERT_EQ(Xu(*camera, uvc::kGetLen, c.selector, len), Status::Ok) << int(c.selector);
    EXPECT_EQ(info[0], c.info) << int(c.selector);
    EXPECT_EQ(len[0] | len[1] << 8, c.length) << int(c.selector);
  }
  // Selectors outside the table stall on both GET_INFO and GET_CUR.
  for (uint8_t selector : {0, 10, 11, 13, 255}) {
    std::vector<uint8_t> info(1), cur(4);
    EXPECT_EQ(Xu(*camera, uvc::kGetInfo, selector, info), Status::Stall);
    EXPECT_EQ(Xu(*camera, uvc::kGetCur, selector, cur), Status::Stall);
  }
}

// Selector 1 holds the four firmware version bytes. Its info of 1 makes SET_CUR stall, and a
// buffer one byte too long stalls too.
TEST(ExtensionUnit, VersionIsGetOnlyWithItsExactLength) {
  auto camera = Preset("paxi");
  std::vector<uint8_t> b(4), wrong(5);
  ASSERT_EQ(Xu(*camera, uvc::kGetCur, 1, b), Status::Ok);
  EXPECT_EQ(b, (std::vector<uint8_t>{24, 7, 3, 1}));
  EXPECT_EQ(Xu(*camera, uvc::kSetCur, 1, b), Status::Stall);
  EXPECT_EQ(Xu(*camera, uvc::kGetCur, 1, wrong), Status::Stall);
}

// uvcdynctrl and uvcvideo ask every control's range before its value: a vendor command's
// bounds and default are its current bytes, its resolution zero, and only at its own length.
TEST(ExtensionUnit, RangeRequestsAnswerTheCurrentBytes) {
  auto camera = Preset("paxi");
  const std::vector<uint8_t> version = {24, 7, 3, 1};
  struct Case {
    uint8_t request, selector;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {uvc::kGetMin, 1, version},       {uvc::kGetMax, 1, version},
      {uvc::kGetDef, 1, version},       {uvc::kGetRes, 1, {0, 0, 0, 0}},
      {uvc::kGetMin, 2, {0}},           {uvc::kGetMax, 3, {0}},
      {uvc::kGetDef, 7, {0}},           {uvc::kGetRes, 12, {0}},
  };
  for (const Case& c : cases) {
    // Buffers start as 0xEE so that any byte the device left unwritten would show against the
    // expected bytes.
    std::vector<uint8_t> b(c.expected.size(), 0xEE);
    ASSERT_EQ(Xu(*camera, c.request, c.selector, b), Status::Ok) << int(c.request) << " " << int(c.selector);
    EXPECT_EQ(b, c.expected) << int(c.request) << " " << int(c.selector);
    // Range requests accept only the control's own length; one byte more stalls.
    std::vector<uint8_t> wrong(c.expected.size() + 1);
    EXPECT_EQ(Xu(*camera, c.request, c.selector, wrong), Status::Stall);
  }
  // The window's bounds follow the read it prepared.
  ASSERT_EQ(WindowRead(*camera, 0x0000), 0x0265);
  std::vector<uint8_t> window(5);
  // After the prepared read of register 0x0000, GET_MAX returns the whole five-byte buffer,
  // including the value 0x0265 that was read.
  ASSERT_EQ(Xu(*camera, uvc::kGetMax, 5, window), Status::Ok);
  EXPECT_EQ(window, (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x02, 0x65}));
  std::vector<uint8_t> none(4);
  // Selector 10 does not exist, so its range request stalls.
  EXPECT_EQ(Xu(*camera, uvc::kGetMin, 10, none), Status::Stall);
}

TEST(ExtensionUnit, GenericPayloadLengthFollowsTheFirmwareVersion) {
  struct Case {
    std::array<uint8_t, 4> firmware;
    size_t accepted, refused;
  };
  // The four cases put the change between 23.11.9 and 23.12.0: from 23.12 the generic payload is
  // 256 bytes, and before it 512. A request of the other length stalls, so I2cRead returns
  // nullopt.
  const Case cases[] = {{{24, 7, 3, 1}, 256, 512},
                        {{23, 12, 0, 0}, 256, 512},
                        {{23, 11, 9, 0}, 512, 256},
                        {{22, 12, 0, 0}, 512, 256}};
  for (const Case& c : cases) {
    auto camera = WithFirmware(c.firmware);
    std::vector<uint8_t> len(2);
    ASSERT_EQ(Xu(*camera, uvc::kGetLen, 6, len), Status::Ok);
    EXPECT_EQ(len[0] | len[1] << 8, c.accepted);
    EXPECT_TRUE(I2cRead(*camera, 0x54, 0, 2, 1, c.accepted)) << int(c.firmware[0]);
    EXPECT_FALSE(I2cRead(*camera, 0x54, 0, 2, 1, c.refused)) << int(c.firmware[0]);
  }
}

TEST(ExtensionUnit, HeaderReadFromTheEepromEchoesTheRequest) {
  auto camera = Preset("paxi");
  std::vector<uint8_t> p(256, 0);
  // 0xA9 is a read from 0x54, followed by a 2-byte register width, register 0x0000 and a count of
  // 0x007D, which is 125 bytes.
  const uint8_t request[] = {0xA9, 0x02, 0x00, 0x00, 0x00, 0x7D};
  std::copy(std::begin(request), std::end(request), p.begin());
  ASSERT_EQ(Xu(*camera, uvc::kSetCur, 6, p), Status::Ok);
  std::vector<uint8_t> response(256, 0xEE);
  ASSERT_EQ(Xu(*camera, uvc::kGetCur, 6, response), Status::Ok);
  // The response repeats the six request bytes, so the data begins at offset 6.
  EXPECT_TRUE(std::equal(std::begin(request), std::end(request), response.begin()));
  std::vector<uint8_t> header(response.begin() + 6, response.begin() + 6 + 125);
  EXPECT_EQ(header, camera->Inspect().EepromBytes(0, 125));
  // A first byte of 3 is what a V3 header image begins with.
  EXPECT_EQ(header[0], 3);
  // Bytes 101..102 hold the sum of bytes 0..100 modulo 65535.
  uint32_t sum = std::accumulate(header.begin(), header.begin() + 101, 0u);
  EXPECT_EQ(header[101] | header[102] << 8, sum % 65535);
}

TEST(ExtensionUnit, MalformedGenericRequestsStallAndKeepTheLastResponse) {
  auto camera = Preset("paxi");
  // Register 0x0000 of the device at 0x3D reads 02 65, the same value the window gives, before any
  // bad request is sent.
  ASSERT_EQ(I2cRead(*camera, 0x3D, 0x0000, 2, 2), (std::vector<uint8_t>{0x02, 0x65}));
  // With width 2 the data starts at byte 6, so 256 - 6 = 250 is the largest count. A count of 251
  // runs one byte past the end, and 0xFFFF runs much further.
  std::vector<std::vector<uint8_t>> bad = {
      I2cPayload(0x3D, true, 0, 0, 2, {}, 256),    // register width 0
      I2cPayload(0x3D, true, 0, 3, 2, {}, 256),    // register width 3
      I2cPayload(0x3D, true, 0, 2, 251, {}, 256),  // data past the payload end
      I2cPayload(0x3D, true, 0, 2, 0xFFFF, {}, 256),
      I2cPayload(0x50, true, 0, 2, 2, {}, 256),    // nobody at 0x50
      I2cPayload(0x50, false, 0, 2, 1, std::vector<uint8_t>{1}, 256),
      I2cPayload(0x3D, true, 0, 1, 2, {}, 256),    // the AP1302 takes 2-byte addresses only
  };
  // Each of these stalls at SET_CUR.
  for (auto& p : bad) EXPECT_EQ(Xu(*camera, uvc::kSetCur, 6, p), Status::Stall);
  EXPECT_TRUE(I2cRead(*camera, 0x3D, 0x0000, 2, 250));  // the largest read that fits
  std::vector<uint8_t> response(256);
  ASSERT_EQ(Xu(*camera, uvc::kGetCur, 6, response), Status::Ok);
  // Byte 5 is the low byte of the count, so 250 shows the stored response belongs to the last
  // accepted request and not to any stalled one.
  EXPECT_EQ(response[5], 250);
}

TEST(ExtensionUnit, WindowRejectsUnknownOperationsAndLengths) {
  auto camera = Preset("paxi");
  // Operation 0x02 is unknown, and a four-byte payload is short of the window's five bytes. Both
  // stall, and the window still reads correctly afterwards.
  EXPECT_EQ(XuSet(*camera, 5, {0x02, 0x00, 0x00, 0x00, 0x00}), Status::Stall);
  EXPECT_EQ(XuSet(*camera, 5, {0x01, 0x00, 0x00, 0x00}), Status::Stall);
  EXPECT_EQ(WindowRead(*camera, 0x0000), 0x0265);
}

TEST(ExtensionUnit, SensorUidAndFrameStamp) {
  auto camera = Preset("paxi");
  std::vector<uint8_t> uid(16);
  // Selector 4 returns the preset's fixed 16-byte sensor UID.
  ASSERT_EQ(Xu(*camera, uvc::kGetCur, 4, uid), Status::Ok);
  EXPECT_EQ(uid, (std::vector<uint8_t>{0x4A, 0x1C, 0x07, 0xE3, 0x90, 0x22, 0x5B, 0x61, 0x0D,
                                       0x8F, 0x3C, 0x74, 0xA5, 0x19, 0xC2, 0x6E}));

  camera->Inspect().SetFreeRunning(true);
  ASSERT_EQ(camera->OpenStream(), Status::Ok);
  ASSERT_EQ(camera->StartStream(0), Status::Ok);
  std::vector<uint8_t> frame(MaxFrameBytes(camera->MediaTypes()[0]));
  // Three frames are read, so the stamp's first four bytes, a big-endian frame count, must then be
  // 3.
  for (int i = 0; i < 3; ++i) camera->ReadFrame(frame, std::chrono::milliseconds(100));
  std::vector<uint8_t> stamp(8);
  ASSERT_EQ(Xu(*camera, uvc::kGetCur, 8, stamp), Status::Ok);
  EXPECT_EQ(stamp[0] << 24 | stamp[1] << 16 | stamp[2] << 8 | stamp[3], 3);
}

TEST(ExtensionUnit, ProfileFlagLandsInTheRecordBehindTheContent) {
  auto camera = Preset("paxi");
  Inspector& inspect = camera->Inspect();
  auto header = inspect.EepromBytes(0, 125);
  // The record's offset is the 16-bit little-endian value at header bytes 1..2 plus the 32-bit
  // little-endian value at bytes 117..120.
  uint32_t at = (header[1] | header[2] << 8) +
                (header[117] | header[118] << 8 | header[119] << 16 | header[120] << 24);
  ASSERT_EQ(XuSet(*camera, 7, {2}), Status::Ok);
  auto record = inspect.EepromBytes(at, 84);
  EXPECT_EQ(record[0], 2);
  // The record keeps its own checksum at bytes 78..79: the plain low 16 bits of the sum of bytes
  // 0..77, unlike the header's modulo 65535.
  uint32_t sum = std::accumulate(record.begin(), record.begin() + 78, 0u);
  EXPECT_EQ(record[78] | record[79] << 8, sum & 0xFFFF);

  inspect.SetEepromBytes(0, std::vector<uint8_t>(125, 0xFF));  // no header: nowhere to store
  EXPECT_EQ(XuSet(*camera, 7, {1}), Status::Stall);
}

// A restart takes the camera off the bus for the re-enumeration time; it comes back as a new
// instance, and the handle the host had stays gone.
TEST(ExtensionUnit, RestartComesBackAsANewInstance) {
  DrivenClock clock;
  auto world = World::Build({PresetConfig("paxi")});
  auto camera = world->Cameras().at(0);
  ASSERT_EQ(camera->OpenStream(), Status::Ok);
  ASSERT_EQ(camera->StartStream(0), Status::Ok);
  // Restart selector 3 accepts only the value 1. The camera drops off the bus as soon as that
  // SET_CUR returns, which ends the open stream.
  EXPECT_EQ(XuSet(*camera, 3, {0x02}), Status::Stall);
  ASSERT_EQ(XuSet(*camera, 3, {0x01}), Status::Ok);
  std::vector<uint8_t> frame(MaxFrameBytes(camera->MediaTypes()[0])), b(4);
  EXPECT_FALSE(camera->Present());
  EXPECT_EQ(camera->ReadFrame(frame, std::chrono::milliseconds(10)).status, Status::Gone);
  // The world keeps returning the same absent instance until re-enumeration ends, and a restart
  // brings up no boot device.
  EXPECT_EQ(world->Cameras().at(0), world->Cameras().at(0));
  EXPECT_FALSE(world->Cameras().at(0)->Present());
  EXPECT_TRUE(world->BootDevices().empty());

  // The timing is measured against DeviceTiming's default reenumerate time. One microsecond short,
  // the camera is still absent; at exactly that time the new instance is present.
  clock.Pass(DeviceTiming{}.reenumerate - std::chrono::microseconds(1));
  EXPECT_FALSE(world->Cameras().at(0)->Present());
  clock.Pass(std::chrono::microseconds(1));
  auto again = world->Cameras().at(0);
  ASSERT_TRUE(again->Present());
  EXPECT_NE(again, camera);
  EXPECT_EQ(Xu(*again, uvc::kGetCur, 1, b), Status::Ok);
  EXPECT_EQ(again->OpenStream(), Status::Ok);
  EXPECT_EQ(again->StartStream(0), Status::Ok);
  // The old handle neither reaches the camera nor stops the new instance's stream.
  EXPECT_FALSE(camera->Present());
  EXPECT_EQ(Xu(*camera, uvc::kGetCur, 1, b), Status::Gone);
  EXPECT_EQ(camera->OpenStream(), Status::Gone);
  // Stopping and closing through the dead handle must leave the new instance's stream running.
  camera->StopStream();
  camera->CloseStream();
  EXPECT_EQ(again->ReadFrame(frame, std::chrono::milliseconds(100)).status, Status::Ok);
}

// Every way off the bus ends the instance: an unplug, a power cycle.
TEST(ExtensionUnit, EveryDepartureEndsTheInstance) {
  auto world = World::Build({PresetConfig("paxi")});
  std::vector<uint8_t> b(4);
  // The unary plus turns each captureless lambda into a plain function pointer, so the braced list
  // has a single element type to loop over.
  for (const auto depart : {+[](Inspector& i) { i.SetUnplugged(true), i.SetUnplugged(false); },
                            +[](Inspector& i) { i.PowerCycle(); }}) {
    // Each round takes the world's current instance, because the previous round's departure ended
    // the one before.
    auto camera = world->Cameras().at(0);
    ASSERT_TRUE(camera->Present());
    depart(camera->Inspect());
    EXPECT_FALSE(camera->Present());
    EXPECT_EQ(Xu(*camera, uvc::kGetCur, 1, b), Status::Gone);
    EXPECT_EQ(Xu(*world->Cameras().at(0), uvc::kGetCur, 1, b), Status::Ok);
  }
}

// A frame the old instance's host holds stays valid while the new instance streams.
TEST(ExtensionUnit, HeldFrameOutlivesTheInstance) {
  DeviceConfig config = PresetConfig("uvc");
  config.freeRunning = true;
  auto world = World::Build({config});
  auto camera = world->Cameras().at(0);
  ASSERT_EQ(camera->OpenStream(), Status::Ok);
  ASSERT_EQ(camera->StartStream(0), Status::Ok);
  // AcquireFrame lends the frame's bytes until ReleaseFrame. The copy is taken before the power
  // cycle so the held bytes can be compared after the new instance has produced its own frame.
  const FrameView held = camera->AcquireFrame(std::chrono::milliseconds(100));
  ASSERT_EQ(held.result.status, Status::Ok);
  const std::vector<uint8_t> copy(held.data.begin(), held.data.end());
  camera->Inspect().PowerCycle();
  auto again = world->Cameras().at(0);
  ASSERT_EQ(again->OpenStream(), Status::Ok);
  ASSERT_EQ(again->StartStream(0), Status::Ok);
  const FrameView next = again->AcquireFrame(std::chrono::milliseconds(100));
  ASSERT_EQ(next.result.status, Status::Ok);
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), held.data.begin()));
  again->ReleaseFrame();
  camera->ReleaseFrame();
}

// The firmware acknowledges a restart before it acts on it: the camera is still there until the
// host has the answer (the status stage), and a host that never completes it finds the restart
// done at its next request.
TEST(ExtensionUnit, RestartWaitsForTheStatusStage) {
  DrivenClock clock;
  auto world = World::Build({PresetConfig("paxi")});
  auto camera = world->Cameras().at(0);
  uint8_t one = 1;
  // Selector 2 with value 1 requests program mode. Only the data stage runs here, so the request
  // is accepted but not yet acted on.
  ASSERT_EQ(camera->ControlDataStage(uvc::kSetCur, uvc::kExtensionUnitId, 2, {&one, 1}), Status::Ok);
  EXPECT_TRUE(camera->Present());
  camera->ControlStatusStage();
  EXPECT_FALSE(camera->Present());
  EXPECT_TRUE(world->BootDevices().empty());  // still enumerating
  // Once the re-enumeration time has passed, the boot loader is the one boot device found.
  clock.Pass(DeviceTiming{}.reenumerate);
  EXPECT_EQ(world->BootDevices().size(), 1u);

  camera->Inspect().PowerCycle();
  camera = world->Cameras().at(0);
  ASSERT_EQ(camera->ControlDataStage(uvc::kSetCur, uvc::kExtensionUnitId, 2, {&one, 1}), Status::Ok);
  std::vector<uint8_t> b(4);
  // Without a status stage, the next request finds the camera gone because the restart has already
  // been carried out.
  EXPECT_EQ(camera->ControlDataStage(uvc::kGetCur, uvc::kExtensionUnitId, 1, b), Status::Gone);
  clock.Pass(DeviceTiming{}.reenumerate);
  EXPECT_EQ(world->BootDevices().size(), 1u);
}

// One word of code at 0x40000000 and the jump to it.
Status Download(UsbBootDevice& loader, std::vector<uint8_t> program) {
  // moved receives each transfer's byte count and is not checked.
  size_t moved = 0;
  // A host-to-device vendor request 0xA0, with the address split into value (low half) and index
  // (high half).
  ControlSetup write{0x40, 0xA0, 0x0000, 0x4000};  // 0x40000000
  // The first transfer writes the program bytes; if it fails, the jump is not sent.
  if (Status s = loader.ControlTransfer(write, program, moved); s != Status::Ok) return s;
  return loader.ControlTransfer(write, {}, moved);  // jump
}

TEST(ExtensionUnit, ProgramModeHandsTheBusToTheBootLoader) {
  DrivenClock clock;
  const auto reenumerate = DeviceTiming{}.reenumerate;
  // A stand-in flash programmer: the word 0x01020304 at 0x40000000, started there.
  DeviceConfig config = PresetConfig("paxi");
  config.fx3.flashProgrammers = {{0x40000000, 0x01020304}};
  auto world = World::Build({config});
  auto camera = world->Cameras().at(0);
  EXPECT_TRUE(world->BootDevices().empty());
  // Program mode needs the value 1; the value 0 stalls.
  EXPECT_EQ(XuSet(*camera, 2, {0x00}), Status::Stall);
  ASSERT_EQ(XuSet(*camera, 2, {0x01}), Status::Ok);
  EXPECT_FALSE(camera->Present());
  std::vector<uint8_t> b(4);
  EXPECT_EQ(Xu(*camera, uvc::kGetCur, 1, b), Status::Gone);
  EXPECT_EQ(camera->OpenStream(), Status::Gone);
  clock.Pass(reenumerate);
  auto boot = world->BootDevices();
  ASSERT_EQ(boot.size(), 1u);
  EXPECT_EQ(boot[0]->VendorId(), 0x04B4);
  EXPECT_EQ(boot[0]->ProductId(), 0x00F3);

  // The boot loader acknowledges the jump and leaves; the flash programmer comes up as 04B4:4720
  // once it enumerated, and stays until the power is cycled.
  ASSERT_EQ(Download(*boot[0], {0x04, 0x03, 0x02, 0x01}), Status::Ok);
  // The bytes 04 03 02 01 are the configured programmer word 0x01020304 in little-endian order,
  // which is why this program comes up as the programmer.
  EXPECT_FALSE(boot[0]->Present());
  EXPECT_TRUE(world->BootDevices().empty());
  clock.Pass(reenumerate);
  boot = world->BootDevices();
  ASSERT_EQ(boot.size(), 1u);
  EXPECT_EQ(boot[0]->ProductId(), 0x4720);
  // While the programmer holds the bus the camera stays absent. Only a power cycle brings the
  // camera back and removes the boot device.
  EXPECT_FALSE(world->Cameras().at(0)->Present());
  camera->Inspect().PowerCycle();
  EXPECT_TRUE(world->BootDevices().empty());
  camera = world->Cameras().at(0);
  EXPECT_TRUE(camera->Present());

  // Any other program runs, but nothing comes up until the power is cycled.
  ASSERT_EQ(XuSet(*camera, 2, {0x01}), Status::Ok);
  clock.Pass(reenumerate);
  // The bytes 05 03 02 01 do not match the configured word, so after the jump nothing enumerates.
  ASSERT_EQ(Download(*world->BootDevices().at(0), {0x05, 0x03, 0x02, 0x01}), Status::Ok);
  clock.Pass(reenumerate);
  EXPECT_TRUE(world->BootDevices().empty());
  EXPECT_FALSE(world->Cameras().at(0)->Present());
  camera->Inspect().PowerCycle();
  camera = world->Cameras().at(0);
  EXPECT_TRUE(camera->Present());
  EXPECT_EQ(Xu(*camera, uvc::kGetCur, 1, b), Status::Ok);
}

TEST(ExtensionUnit, McuBootModeReachesThePaxsMicroController) {
  auto camera = Preset("paxs");
  PaxsMcu& mcu = camera->Inspect().Mcu();
  // Selector 12 sets the micro-controller's boot-loader state: 1 enters it, 0 leaves it, and other
  // values stall. A camera without the micro-controller stalls on any value.
  ASSERT_EQ(XuSet(*camera, 12, {1}), Status::Ok);
  EXPECT_TRUE(mcu.InBootLoader());
  ASSERT_EQ(XuSet(*camera, 12, {0}), Status::Ok);
  EXPECT_FALSE(mcu.InBootLoader());
  EXPECT_EQ(XuSet(*camera, 12, {7}), Status::Stall);
  EXPECT_EQ(XuSet(*Preset("paxi"), 12, {1}), Status::Stall);  // no micro-controller there
}

TEST(ExtensionUnit, PaxsBusHoldsTheMicroControllerAndNoIsp) {
  auto camera = Preset("paxs");
  // The micro-controller answers at 0x48, and register 0x3000 returns four version bytes. The
  // window read fails because no ISP is on this bus.
  EXPECT_EQ(I2cRead(*camera, 0x48, 0x3000, 2, 4), (std::vector<uint8_t>{24, 7, 1, 1}));
  EXPECT_EQ(WindowRead(*camera, 0x0000), std::nullopt);
  ASSERT_EQ(XuSet(*camera, 7, {3}), Status::Ok);
  // On paxs the profile flag is stored in the micro-controller's flash at 0x10100.
  EXPECT_EQ(camera->Inspect().Mcu().ReadFlash(0x10100, 1), std::vector<uint8_t>{3});

  // The micro-controller reports the stream's output and counts its frames.
  camera->Inspect().SetFreeRunning(true);
  ASSERT_EQ(camera->OpenStream(), Status::Ok);
  auto types = camera->MediaTypes();
  // Index of the first MJPG media type, found as its distance from the start of the list.
  size_t mjpg = std::find_if(types.begin(), types.end(),
                             [](const MediaType& t) { return t.format == PixelFormat::MJPG; }) -
                types.begin();
  ASSERT_EQ(camera->StartStream(mjpg), Status::Ok);
  std::vector<uint8_t> frame(MaxFrameBytes(types[mjpg]));
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(camera->ReadFrame(frame, std::chrono::milliseconds(100)).status, Status::Ok);
  }
  // Register 0x3100 holds the width and height big-endian in bytes 0..3, and byte 5 reads 0x01.
  // The first byte of register 0x318E counts the three frames read.
  auto width = *I2cRead(*camera, 0x48, 0x3100, 2, 6);
  EXPECT_EQ(width[0] << 8 | width[1], types[mjpg].width);
  EXPECT_EQ(width[2] << 8 | width[3], types[mjpg].height);
  EXPECT_EQ(width[5], 0x01);
  EXPECT_EQ((*I2cRead(*camera, 0x48, 0x318E, 2, 2))[0], 3);
}

TEST(ExtensionUnit, SidCheckBusyFaultReachesTheMicroController) {
  DeviceConfig config = PresetConfig("paxs");
  config.faults.sidCheckBusy = true;
  auto camera = World::Build({config})->Cameras().at(0);
  // Writing 0x0001 to 0x3006 starts the check. The lambda then polls up to 30 times for the low
  // byte to fall to 0.
  auto checkDone = [&] {
    EXPECT_EQ(I2cWrite(*camera, 0x48, 0x3006, 2, {0x00, 0x01}), Status::Ok);
    for (int i = 0; i < 30; ++i) {
      if ((*I2cRead(*camera, 0x48, 0x3006, 2, 2))[1] == 0) return true;
    }
    return false;
  };
  // With the fault set, the check stays busy through all 30 polls. Clearing the fault through the
  // inspector lets the next check finish.
  EXPECT_FALSE(checkDone());
  camera->Inspect().SetSidCheckBusy(false);
  EXPECT_TRUE(checkDone());
}

TEST(ExtensionUnit, PlainUvcCameraHasNoExtensionUnit) {
  auto camera = Preset("uvc");
  std::vector<uint8_t> b(4), info(1);
  // The plain uvc preset has no extension unit, so even GET_INFO stalls.
  EXPECT_EQ(Xu(*camera, uvc::kGetCur, 1, b), Status::Stall);
  EXPECT_EQ(Xu(*camera, uvc::kGetInfo, 1, info), Status::Stall);
}

TEST(ExtensionUnit, NthTransferFaultFailsExactlyThatTransfer) {
  auto camera = Preset("paxi");
  Inspector& inspect = camera->Inspect();
  const TransferKey version{TransferKind::ExtensionUnit, 1};
  // A count of 2 fails only the second matching transfer, with a stall as the default effect; the
  // first and third succeed.
  inspect.FailTransfer({version, 2});
  std::vector<uint8_t> b(4);
  EXPECT_EQ(Xu(*camera, uvc::kGetCur, 1, b), Status::Ok);
  EXPECT_EQ(Xu(*camera, uvc::kGetCur, 1, b), Status::Stall);
  EXPECT_EQ(Xu(*camera, uvc::kGetCur, 1, b), Status::Ok);
  EXPECT_EQ(WindowRead(*camera, 0x0000), 0x0265);  // other selectors are not affected
  // Failed transfers are counted too, giving three version reads. A key with no direction counts
  // both of WindowRead's transfers, the SET and the GET.
  EXPECT_EQ(inspect.TransferCount(version), 3u);
  EXPECT_EQ(inspect.TransferCount({TransferKind::ExtensionUnit, 5}), 2u);
}

TEST(ExtensionUnit, GenericPayloadLengthIsTheDevicesOwn) {
  DeviceConfig config = PresetConfig("paxi");  // firmware 24.07: 256 by its version
  // An explicit payload length overrides the 256 that the firmware version would give, so a
  // 256-byte request then stalls.
  config.i2cPayloadLength = 512;
  auto camera = World::Build({config})->Cameras().at(0);
  std::vector<uint8_t> len(2);
  ASSERT_EQ(Xu(*camera, uvc::kGetLen, 6, len), Status::Ok);
  EXPECT_EQ(len[0] | len[1] << 8, 512);
  EXPECT_TRUE(I2cRead(*camera, 0x54, 0, 2, 1, 512));
  EXPECT_FALSE(I2cRead(*camera, 0x54, 0, 2, 1, 256));
}

TEST(ExtensionUnit, FaultsAimedByDirectionControlAndEffect) {
  auto world = World::Load("paxi");
  auto camera = world->Cameras().at(0);
  Inspector& inspect = camera->Inspect();
  const TransferKey windowGet{TransferKind::ExtensionUnit, 5, TransferDirection::Get};
  const TransferKey windowSet{TransferKind::ExtensionUnit, 5, TransferDirection::Set};
  // The second GET of the window is busy; SETs count on their own.
  inspect.FailTransfer({windowGet, 2, TransferEffect::Busy});
  EXPECT_EQ(WindowRead(*camera, 0x0000), 0x0265);
  std::vector<uint8_t> b{0x01, 0x00, 0x00, 0x00, 0x00};
  ASSERT_EQ(Xu(*camera, uvc::kSetCur, 5, b), Status::Ok);
  EXPECT_EQ(Xu(*camera, uvc::kGetCur, 5, b), Status::Busy);
  EXPECT_EQ(inspect.TransferCount(windowGet), 2u);
  EXPECT_EQ(inspect.TransferCount(windowSet), 2u);
  // The key with no direction adds both directions: 2 SETs plus 2 GETs make 4.
  EXPECT_EQ(inspect.TransferCount({TransferKind::ExtensionUnit, 5}), 4u);

  // A short read: half the bytes come back.
  inspect.FailTransfer({windowGet, 1, TransferEffect::Short});
  std::vector<uint8_t> r(5, 0xEE);
  // The Short effect returns half of the five bytes, rounded down to 2, and the rest keep their
  // 0xEE.
  EXPECT_EQ(Xu(*camera, uvc::kGetCur, 5, r), Status::Short);
  EXPECT_EQ(r, (std::vector<uint8_t>{0x01, 0x00, 0xEE, 0xEE, 0xEE}));

  // "SET_CUR succeeded, the GET_CUR finds the device gone".
  inspect.FailTransfer({windowGet, 1, TransferEffect::Unplug});
  EXPECT_EQ(WindowRead(*camera, 0x0000), std::nullopt);
  EXPECT_FALSE(camera->Present());
  EXPECT_EQ(inspect.TransferCount(windowSet), 3u);  // the read's SET_CUR went through
  inspect.SetUnplugged(false);
  // Replugging creates a new instance, so the handle is fetched again from the world.
  camera = world->Cameras().at(0);

  // A named standard control: brightness fails, contrast does not.
  const TransferKey brightness{TransferKind::StandardControl, uvc::kPuBrightness,
                               TransferDirection::Set, uvc::kProcessingUnitId};
  // The key names the processing unit and the Set direction, so a GET of brightness and a SET of
  // contrast both pass.
  inspect.FailTransfer({brightness, 1});
  std::vector<uint8_t> v(2);
  EXPECT_EQ(camera->ControlRequest(uvc::kGetCur, uvc::kProcessingUnitId, uvc::kPuBrightness, v), Status::Ok);
  EXPECT_EQ(camera->ControlRequest(uvc::kSetCur, uvc::kProcessingUnitId, uvc::kPuContrast, v), Status::Ok);
  EXPECT_EQ(camera->ControlRequest(uvc::kSetCur, uvc::kProcessingUnitId, uvc::kPuBrightness, v), Status::Stall);
  // Selector 0 in a standard-control key counts all three requests made here, across both controls
  // and both directions.
  EXPECT_EQ(inspect.TransferCount({TransferKind::StandardControl, 0}), 3u);
}

TEST(ExtensionUnit, UnpluggedCameraAnswersGone) {
  auto world = World::Load("paxi");
  auto camera = world->Cameras().at(0);
  camera->Inspect().SetUnplugged(true);
  EXPECT_FALSE(camera->Present());
  std::vector<uint8_t> b(4);
  EXPECT_EQ(Xu(*camera, uvc::kGetCur, 1, b), Status::Gone);
  // Standard controls answer Gone, just as the extension unit does.
  EXPECT_EQ(camera->ControlRequest(uvc::kGetCur, uvc::kProcessingUnitId, uvc::kPuBrightness,
                                   std::span(b).first(2)),
            Status::Gone);
  camera->Inspect().SetUnplugged(false);
  EXPECT_EQ(Xu(*camera, uvc::kGetCur, 1, b), Status::Gone);  // plugged in anew: another instance
  EXPECT_EQ(Xu(*world->Cameras().at(0), uvc::kGetCur, 1, b), Status::Ok);
}

}  // namespace
}  // namespace camemu::test
