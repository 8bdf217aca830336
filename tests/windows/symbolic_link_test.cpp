// What enumeration reads out of a video device's symbolic link and SetupAPI's instance IDs.
#include <gtest/gtest.h>

#include "platform/win/symbolic_link.h"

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

}  // namespace
