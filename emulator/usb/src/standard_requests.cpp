#include "camemu/usb/standard_requests.h"

#include <algorithm>

namespace camemu::usb {

namespace {

// Standard requests (USB 3.2 table 9-4).
constexpr uint8_t kGetStatus = 0x00;
constexpr uint8_t kClearFeature = 0x01;
constexpr uint8_t kSetFeature = 0x03;
constexpr uint8_t kSetAddress = 0x05;
constexpr uint8_t kGetDescriptor = 0x06;
constexpr uint8_t kGetConfiguration = 0x08;
constexpr uint8_t kSetConfiguration = 0x09;
constexpr uint8_t kGetInterface = 0x0A;
constexpr uint8_t kSetInterface = 0x0B;
constexpr uint8_t kSetSel = 0x30;
constexpr uint8_t kSetIsochDelay = 0x31;
constexpr uint16_t kEndpointHalt = 0;

// bNumInterfaces and bConfigurationValue of the configuration descriptor.
constexpr size_t kNumInterfacesAt = 4;
constexpr size_t kConfigurationValueAt = 5;

}  // namespace

TransferResult Answer(std::span<uint8_t> data, std::span<const uint8_t> bytes) {
  size_t n = std::min(data.size(), bytes.size());
  std::copy_n(bytes.begin(), n, data.begin());
  return {TransferStatus::Ok, n};
}

StandardOutcome StandardRequest(const SetupPacket& setup, std::span<uint8_t> data,
                                const UsbDescriptors& descriptors, uint8_t& configuration) {
  const uint8_t recipient = setup.requestType & kRecipientMask;
  const auto& config = descriptors.configuration;
  const uint8_t interfaces = config.size() > kNumInterfacesAt ? config[kNumInterfacesAt] : 0;
  const uint8_t value = config.size() > kConfigurationValueAt ? config[kConfigurationValueAt] : 1;
  switch (setup.request) {
    case kGetDescriptor: {
      if (!setup.In()) return {kStall};
      auto bytes = descriptors.Find(static_cast<uint8_t>(setup.value >> 8),
                                    static_cast<uint8_t>(setup.value), setup.index);
      if (bytes.empty()) return {kStall};
      return {Answer(data, bytes)};
    }
    case kGetStatus: {
      const uint8_t status[2] = {0, 0};  // bus powered, no remote wake-up, endpoints not halted
      return {Answer(data, status)};
    }
    case kGetConfiguration:
      return {Answer(data, std::span<const uint8_t>(&configuration, 1))};
    case kSetConfiguration:
      if (setup.value != 0 && setup.value != value) return {kStall};
      configuration = static_cast<uint8_t>(setup.value);
      return {{}, setup.value == 0 ? StandardEffect::Deconfigured : StandardEffect::None};
    case kGetInterface: {
      const uint8_t alternate = 0;
      return {Answer(data, std::span<const uint8_t>(&alternate, 1))};
    }
    case kSetInterface:
      if (recipient != kRecipientInterface || setup.value != 0 || setup.index >= interfaces) {
        return {kStall};
      }
      return {{}, StandardEffect::InterfaceSelected, static_cast<uint8_t>(setup.index)};
    case kClearFeature:
      if (recipient == kRecipientEndpoint && setup.value == kEndpointHalt) {
        return {{}, StandardEffect::HaltCleared, static_cast<uint8_t>(setup.index)};
      }
      return {};
    case kSetFeature:
    case kSetAddress:
    case kSetSel:
    case kSetIsochDelay:
      return {{TransferStatus::Ok, data.size()}};
    default:
      return {kStall};
  }
}

}  // namespace camemu::usb
