// The standard requests on endpoint 0 (USB 3.2 section 9.4) of a device with one configuration
// whose interfaces have alternate setting 0 only. What a request changes for the function
// behind the device comes back as an effect for it to follow.
#pragma once

#include <cstdint>
#include <span>

#include "camemu/usb/usb_descriptors.h"
#include "camemu/usb/usb_device.h"

namespace camemu::usb {

enum class StandardEffect {
  None,
  Deconfigured,       // SET_CONFIGURATION 0
  InterfaceSelected,  // SET_INTERFACE on interface `target`
  HaltCleared,        // CLEAR_FEATURE(ENDPOINT_HALT) on endpoint address `target`
};

struct StandardOutcome {
  TransferResult result;
  StandardEffect effect = StandardEffect::None;
  uint8_t target = 0;
};

// `configuration` is the device's current configuration value, changed by SET_CONFIGURATION.
StandardOutcome StandardRequest(const SetupPacket& setup, std::span<uint8_t> data,
                                const UsbDescriptors& descriptors, uint8_t& configuration);

// Copies as much of `bytes` as the host's buffer takes.
TransferResult Answer(std::span<uint8_t> data, std::span<const uint8_t> bytes);

}  // namespace camemu::usb
