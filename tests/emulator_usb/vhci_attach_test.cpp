// Choosing a vhci_hcd port from its status text.
#include <gtest/gtest.h>

#include "camemu/usb/vhci_attach.h"

namespace camemu::usb {
namespace {

constexpr const char* kStatus =
    "hub port sta spd dev      sockfd local_busid\n"
    "hs  0000 006 003 00010002 000003 1-1\n"
    "hs  0001 004 000 00000000 000000 0-0\n"
    "ss  0002 006 005 00020002 000004 2-1\n"
    "ss  0003 004 000 00000000 000000 0-0\n";

TEST(VhciAttach, FreePortOfTheRightHub) {
  EXPECT_EQ(FreeVhciPort(kStatus, KernelSpeed(2)), 1);
  EXPECT_EQ(FreeVhciPort(kStatus, KernelSpeed(3)), 3);
  EXPECT_EQ(FreeVhciPort(kStatus, KernelSpeed(1)), 1);
  EXPECT_EQ(FreeVhciPort("hub port sta\nhs 0000 006\n", 3), std::nullopt);
  EXPECT_EQ(FreeVhciPort("", 3), std::nullopt);
  EXPECT_EQ(FreeVhciPort("garbage\nhs x y\n\n", 3), std::nullopt);
}

TEST(VhciAttach, KernelSpeeds) {
  EXPECT_EQ(KernelSpeed(0), 1);
  EXPECT_EQ(KernelSpeed(1), 2);
  EXPECT_EQ(KernelSpeed(2), 3);
  EXPECT_EQ(KernelSpeed(3), 5);
}

TEST(VhciAttach, MissingControllerIsNamed) {
  try {
    AttachToVhci("/nonexistent/vhci_hcd.0", 3, 0x10002, 3);
    FAIL() << "attached without a controller";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/vhci_hcd.0/status"), std::string::npos);
  }
}

}  // namespace
}  // namespace camemu::usb
