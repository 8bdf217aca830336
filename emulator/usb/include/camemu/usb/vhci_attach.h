// Attaching a device to the kernel's USB/IP virtual host controller (vhci_hcd) from this
// process: the controller takes one end of a socket pair and a free root-hub port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace camemu::usb {

inline constexpr const char* kVhciSysfsDir = "/sys/devices/platform/vhci_hcd.0";

// The kernel's speed number (enum usb_device_speed) for an emulated speed 0 low .. 3 super.
int KernelSpeed(int speed);

// The first free port in the controller's status text on the hub that serves `kernelSpeed`
// ("ss" for SuperSpeed, "hs" otherwise); nullopt when none is free.
std::optional<int> FreeVhciPort(std::string_view statusText, int kernelSpeed);

// Attaches the socket `fd` as device `devid` on a free port; returns the port, or throws
// std::runtime_error naming what failed.
int AttachToVhci(const std::string& sysfsDir, int fd, uint32_t devid, int kernelSpeed);

}  // namespace camemu::usb
