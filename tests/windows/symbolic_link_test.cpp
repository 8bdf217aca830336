// What enumeration reads out of a video device's symbolic link and SetupAPI's instance IDs.
#include <gtest/gtest.h>

#include "platform/win/symbolic_link.h"
#include "platform/win/usb_port.h"

namespace {

constexpr const char* kCameraLink =
    "\\\\?\\usb#vid_04b4&pid_00c3&mi_00#6&2c5e2b0b&0&0000#{e5323777-f976-4f5b-9b55-b94699c46e44}\\global";

TEST(SymbolicLink, HardwareIdAndIds) {
  struct Case {
    const char* link;
    const char* hardwareId;
    uint16_t vendorId;
    uint16_t productId;
  };
  const Case cases[] = {
      {kCameraLink, "vid_04b4&pid_00c3", 0x04B4, 0x00C3},
      // Upper-case hex digits are read the same.
      {"\\\\?\\usb#vid_045E&pid_097D#5&1#{x}", "vid_045E&pid_097D", 0x045E, 0x097D},
      // No "usb": from position 3, and the IDs are whatever hex the text starts with there.
      {"\\\\?\\root#image#0000#{6994ad05-93ef-11d0-a3cc-00a0c9223196}", "\\root#image#0000#", 0, 0},
      // Shorter than a hardware ID: what there is.
      {"\\\\?\\usb#vid_04b4", "vid_04b4", 0x04B4, 0},
      {"ab", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string id = winlink::HardwareIdOf(c.link);
    EXPECT_EQ(id, c.hardwareId);
    EXPECT_EQ(winlink::HexAt(id, 4), c.vendorId);
    EXPECT_EQ(winlink::HexAt(id, 13), c.productId);
  }
}

TEST(SymbolicLink, HexStopsAtTheFirstNonHexCharacter) {
  EXPECT_EQ(winlink::HexAt("vid_0g12", 4), 0x0);
  EXPECT_EQ(winlink::HexAt("vid_12&p", 4), 0x12);
  EXPECT_EQ(winlink::HexAt("vid_", 4), 0);
  EXPECT_EQ(winlink::HexAt("x", 40), 0);
  EXPECT_EQ(winlink::HexAt("ffff1", 0), 0xFFFF) << "four digits by default";
}

TEST(SymbolicLink, InstancePartIsBetweenSecondAndThirdHashInUpperCase) {
  EXPECT_EQ(winlink::InstancePartOf(kCameraLink), "6&2C5E2B0B&0&0000");
  EXPECT_EQ(winlink::InstancePartOf("a#b#tail"), "TAIL");
  EXPECT_EQ(winlink::InstancePartOf("a#b"), "");
  EXPECT_EQ(winlink::InstancePartOf(""), "");
}

TEST(SymbolicLink, InstanceIds) {
  const auto video = winlink::ParseInstanceId("USB\\VID_04B4&PID_00C3&MI_00\\6&2C5E2B0B&0&0000");
  EXPECT_EQ(video.vendorId, 0x04B4);
  EXPECT_EQ(video.productId, 0x00C3);
  EXPECT_EQ(video.tail, "6&2C5E2B0B&0&0000");

  const auto device = winlink::ParseInstanceId("USB\\VID_04B4&PID_00C3\\0123456789");
  EXPECT_EQ(device.tail, "0123456789");

  const auto hub = winlink::ParseInstanceId("USB\\ROOT_HUB30\\4&1");
  EXPECT_EQ(hub.vendorId, 0);
  EXPECT_EQ(hub.productId, 0);
  EXPECT_EQ(hub.tail, "");
}

TEST(UsbFacts, SerialIsTheInstanceIdsTailOnlyWhenTheDeviceReportedOne) {
  struct Case {
    const char* instanceId;
    const char* serial;
  };
  const Case cases[] = {
      {"USB\\VID_04B4&PID_00C3\\0123456789", "0123456789"},
      // Longer than 32 characters and not at offset 22 of another layout: all of it.
      {"USB\\VID_2E1A&PID_00C3\\A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5D6E7F8", "A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5D6E7F8"},
      {"USB\\VID_04B4&PID_0C3\\X1", "X1"},
      // No serial descriptor: the system's port-dependent ID is no serial.
      {"USB\\VID_04B4&PID_00C3\\6&1A2B3C&0&1", ""},
      {"USB\\VID_04B4&PID_00C3", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instanceId);
    EXPECT_EQ(winusb::SerialOfInstanceId(c.instanceId), c.serial);
  }
}

TEST(UsbFacts, EachCameraOfOneModelGetsTheSpeedOfItsOwnPort) {
  const std::vector<winusb::UsbPort> ports = {
      {0x2E1A, 0x00C3, "{36fc9e60-c465-11cf-8056-444553540000}\\0007", 3},
      {0x046D, 0x0825, "{36fc9e60-c465-11cf-8056-444553540000}\\0003", 2},
      {0x2E1A, 0x00C3, "{36fc9e60-c465-11cf-8056-444553540000}\\0012", 2},
  };
  EXPECT_EQ(winusb::SpeedOfPort(ports, 0x2E1A, 0x00C3, "{36FC9E60-C465-11CF-8056-444553540000}\\0007"), 3);
  EXPECT_EQ(winusb::SpeedOfPort(ports, 0x2E1A, 0x00C3, "{36fc9e60-c465-11cf-8056-444553540000}\\0012"), 2);
  // A driver key of another model's port is not this camera's.
  EXPECT_EQ(winusb::SpeedOfPort(ports, 0x2E1A, 0x00C3, "{36fc9e60-c465-11cf-8056-444553540000}\\0003"), -1);
  // Without a driver key, the last port of the model.
  EXPECT_EQ(winusb::SpeedOfPort(ports, 0x2E1A, 0x00C3, ""), 2);
  EXPECT_EQ(winusb::SpeedOfPort(ports, 0x1234, 0x5678, ""), -1);
}

}  // namespace
