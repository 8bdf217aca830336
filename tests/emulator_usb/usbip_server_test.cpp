// The USB/IP server following a camera through an FX3 firmware download, with the test as the
// host controller: the camera leaves for its boot loader, the boot loader for the flash
// programmer after a jump, and the camera comes back from its SPI flash after a power cycle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camemu/fx3_firmware.h"
#include "camemu/usb/usbip_server.h"
#include "usb_test_support.h"
#include "usbip_host.h"

namespace camemu::usb {
namespace {

using namespace usbtest;
using namespace std::chrono_literals;

struct Plugged {
  std::unique_ptr<UsbipHost> host;
  int speed;
};

class Bus {
 public:
  explicit Bus(const DeviceConfig& config) : world_(World::Build({config})) {
    auto attach = [this](int fd, uint32_t, int speed) {
      if (refuse_) throw std::runtime_error("no free port");
      plugged_.push_back({std::make_unique<UsbipHost>(::dup(fd)), speed});
      return static_cast<int>(plugged_.size());
    };
    server_ = std::make_unique<UsbipServer>(world_, std::vector{config}, attach,
                                            [](const std::string&) {});
  }

  UsbipServer& Server() { return *server_; }
  std::shared_ptr<Camera> TheCamera() { return world_->Cameras().front(); }
  size_t Count() const { return plugged_.size(); }
  UsbipHost& Last() { return *plugged_.back().host; }
  int LastSpeed() const { return plugged_.back().speed; }
  void Refuse(bool refuse) { refuse_ = refuse; }

 private:
  std::shared_ptr<World> world_;
  std::vector<Plugged> plugged_;
  bool refuse_ = false;
  std::unique_ptr<UsbipServer> server_;  // stops before the hosts go
};

SetupPacket Vendor(bool in, uint8_t request, uint16_t value, uint16_t index, uint16_t length) {
  return {uint8_t(in ? 0xC0 : 0x40), request, value, index, length};
}

// idVendor and idProduct of the device descriptor the host reads.
std::pair<uint16_t, uint16_t> Ids(UsbipHost& host) {
  auto [r, d] = host.Control({0x80, 0x06, 0x0100, 0, 18});
  if (r.status != 0 || d.size() != 18) return {};
  return {uint16_t(d[8] | d[9] << 8), uint16_t(d[10] | d[11] << 8)};
}

// Program mode through the bridge's extension unit: the camera answers, then leaves, and the boot
// loader comes.
UsbipHost& EnterBootLoader(Bus& bus) {
  const uint8_t one = 1;
  UsbipHost& camera = bus.Last();
  EXPECT_EQ(camera.Control(ControlSet(uvc::kExtensionUnitId, 2, 1), {&one, 1}).first.status, 0);
  for (int wait = 0; wait < 400 && bus.TheCamera()->Present(); ++wait) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(bus.Server().Follow());
  EXPECT_EQ(camera.Receive().first.command, 0u);  // the host sees the camera unplugged
  EXPECT_EQ(Ids(bus.Last()), std::make_pair(uint16_t{0x04B4}, uint16_t{0x00F3}));
  return bus.Last();
}

TEST(UsbipServer, FollowsACameraThroughAnFx3FirmwareDownload) {
  DeviceConfig config = PresetConfig("paxi");
  // A two-word program the boot loader takes for the flash programmer.
  constexpr uint32_t kEntry = 0x40000000;
  config.fx3.flashProgrammers = {{kEntry, 0x11111111u + 0x22222222u}};
  config.timing.reenumerate = {};  // what comes up after a departure is there at the next look
  Bus bus(config);
  ASSERT_TRUE(bus.Server().Follow());
  ASSERT_EQ(bus.Count(), 1u);
  EXPECT_EQ(bus.LastSpeed(), 5);  // the preset is a SuperSpeed camera
  EXPECT_EQ(Ids(bus.Last()), std::make_pair(config.identity.vendorId, config.identity.productId));

  UsbipHost& loader = EnterBootLoader(bus);
  ASSERT_EQ(bus.Count(), 2u);
  EXPECT_EQ(bus.LastSpeed(), 3);
  auto [r, d] = loader.Control({0x80, 0x06, 0x0301, 0x0409, 255});
  EXPECT_EQ(std::string(d.begin() + 2, d.end()),
            std::string("C\0y\0p\0r\0e\0s\0s\0 \0F\0X\0\063\0 \0U\0S\0B\0 \0B\0o\0o\0t\0L\0o\0a\0d\0e\0r\0 "
                        "\0D\0e\0v\0i\0c\0e\0", 66));
  std::tie(r, d) = loader.Control({0x00, 0x09, 1, 0, 0});  // SET_CONFIGURATION 1
  EXPECT_EQ(r.status, 0);
  std::tie(r, d) = loader.Control(Vendor(true, 0xB1, 0, 0, 1));  // not a boot loader request
  EXPECT_EQ(r.status, -EPIPE);

  // Download and read back, then the jump: acknowledged, then the boot loader leaves and the
  // flash programmer arrives.
  const uint8_t program[8] = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22};
  std::tie(r, d) = loader.Control(Vendor(false, 0xA0, 0x0000, 0x4000, 8), program);
  EXPECT_EQ(r.status, 0);
  std::tie(r, d) = loader.Control(Vendor(true, 0xA0, 0x0000, 0x4000, 8));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(d, std::vector<uint8_t>(program, program + 8));
  std::tie(r, d) = loader.Control(Vendor(false, 0xA0, 0x0000, 0x4000, 0));
  EXPECT_EQ(r.status, 0);
  ASSERT_TRUE(bus.Server().Follow());
  EXPECT_EQ(loader.Receive().first.command, 0u);
  ASSERT_EQ(bus.Count(), 3u);
  UsbipHost& programmer = bus.Last();
  EXPECT_EQ(Ids(programmer), std::make_pair(uint16_t{0x04B4}, uint16_t{0x4720}));

  // A camera firmware into the SPI flash: erase sector 0, program its pages.
  std::array<uint8_t, 4> version = config.firmware;
  ++version[3];
  std::vector<uint8_t> image = BuildCameraFirmwareImage(version);
  image.resize((image.size() + 255) / 256 * 256, 0xFF);
  std::tie(r, d) = programmer.Control(Vendor(false, 0xC4, 1, 0, 0));
  EXPECT_EQ(r.status, 0);
  for (size_t page = 0; page < image.size() / 256; ++page) {
    std::tie(r, d) = programmer.Control(Vendor(false, 0xC2, 0, uint16_t(page), 256),
                                        std::span(image).subspan(page * 256, 256));
    ASSERT_EQ(r.status, 0);
  }

  // The power cycle: the flash programmer leaves the host, the camera comes back with the new
  // firmware; nothing else plugs in.
  bus.Server().PowerCycle(0);
  EXPECT_EQ(programmer.Receive().first.command, 0u);
  ASSERT_EQ(bus.Count(), 4u);
  ASSERT_TRUE(bus.Server().Follow());
  EXPECT_EQ(bus.Count(), 4u);
  std::tie(r, d) = bus.Last().Control(ControlGet(uvc::kGetCur, uvc::kExtensionUnitId, 1, 4));
  EXPECT_EQ(d, std::vector<uint8_t>(version.begin(), version.end()));

  // A camera the host let go stays off until it re-enumerates.
  bus.Last().Hangup();
  bus.Server().Follow();
  EXPECT_EQ(bus.Count(), 4u);
  bus.TheCamera()->Inspect().SetUnplugged(true);
  bus.Server().Follow();
  bus.TheCamera()->Inspect().SetUnplugged(false);
  ASSERT_TRUE(bus.Server().Follow());
  EXPECT_EQ(bus.Count(), 5u);
}

// A download request whose transfer buffer is shorter than its wLength never reaches the boot
// loader: taken as an empty data stage it would be the jump into the downloaded program.
TEST(UsbipServer, ABootLoaderRequestWithoutItsDataStageIsStalled) {
  DeviceConfig config = PresetConfig("paxi");
  constexpr uint32_t kEntry = 0x40000000;
  config.fx3.flashProgrammers = {{kEntry, 0x11111111u + 0x22222222u}};
  config.timing.reenumerate = {};
  Bus bus(config);
  ASSERT_TRUE(bus.Server().Follow());
  UsbipHost& loader = EnterBootLoader(bus);
  const uint8_t program[8] = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22};
  ASSERT_EQ(loader.Control(Vendor(false, 0xA0, 0x0000, 0x4000, 8), program).first.status, 0);
  for (const uint32_t buffer : {0u, 8u, 17u}) {
    loader.Submit(2000 + buffer, usbip::kDirOut, 0, buffer, Vendor(false, 0xA0, 0x0000, 0x4000, 16),
                  std::vector<uint8_t>(buffer, 0xAB));
    const usbip::Return r = loader.Receive().first;
    EXPECT_EQ(r.seqnum, 2000 + buffer);
    EXPECT_EQ(r.status, -EPIPE) << buffer;
  }
  // Still the boot loader, its RAM as it was downloaded.
  const size_t count = bus.Count();
  bus.Server().Follow();
  EXPECT_EQ(bus.Count(), count);
  auto [r, d] = loader.Control(Vendor(true, 0xA0, 0x0000, 0x4000, 8));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(d, std::vector<uint8_t>(program, program + 8));
}

// A restart over the extension unit: the answer goes out, the camera's connection ends, and the
// camera plugs in anew as another device once it has enumerated again.
TEST(UsbipServer, RestartPlugsTheCameraInAnew) {
  DeviceConfig config = PresetConfig("paxi");
  config.timing.reenumerate = {};
  Bus bus(config);
  ASSERT_TRUE(bus.Server().Follow());
  ASSERT_EQ(bus.Count(), 1u);
  const auto instance = bus.TheCamera();
  UsbipHost& before = bus.Last();
  const uint8_t one = 1;
  auto [r, d] = before.Control(ControlSet(uvc::kExtensionUnitId, 3, 1), {&one, 1});
  ASSERT_EQ(r.status, 0);
  for (int wait = 0; wait < 400 && instance->Present(); ++wait) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(instance->Present());
  ASSERT_TRUE(bus.Server().Follow());
  EXPECT_EQ(before.Receive().first.command, 0u);
  ASSERT_EQ(bus.Count(), 2u);
  EXPECT_EQ(Ids(bus.Last()), std::make_pair(config.identity.vendorId, config.identity.productId));
  std::tie(r, d) = bus.Last().Control(ControlGet(uvc::kGetCur, uvc::kExtensionUnitId, 1, 4));
  EXPECT_EQ(d, std::vector<uint8_t>(config.firmware.begin(), config.firmware.end()));
}

TEST(UsbipServer, ADeviceThatCannotBeAttachedIsNotRetriedUntilItReenumerates) {
  Bus bus(PresetConfig("uvc"));
  bus.Refuse(true);
  EXPECT_FALSE(bus.Server().Follow());
  bus.Refuse(false);
  EXPECT_TRUE(bus.Server().Follow());
  EXPECT_EQ(bus.Count(), 0u);
  bus.Server().PowerCycle(0);
  EXPECT_EQ(bus.Count(), 1u);
}

}  // namespace
}  // namespace camemu::usb
