// The USB descriptors of one emulated camera: a UVC 1.1 device with one video function
// (interface association, VideoControl with camera terminal, processing unit, the bridge's
// extension unit, an output terminal and the status interrupt endpoint, VideoStreaming with a
// bulk video endpoint), as they stand at the camera's USB speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "camemu/device_config.h"
#include "camemu/usb/video_formats.h"

namespace camemu::usb {

inline constexpr uint8_t kControlInterface = 0;
inline constexpr uint8_t kStreamingInterface = 1;
inline constexpr uint8_t kVideoEndpoint = 0x81;   // bulk IN, endpoint 1
inline constexpr uint8_t kStatusEndpoint = 0x82;  // interrupt IN, endpoint 2
// The longest status packet: a control change of an eight-byte control (pan and tilt).
inline constexpr uint16_t kMaxStatusPacket = 16;
inline constexpr uint8_t kConfigurationValue = 1;
// One payload per bulk transfer, header included; the host sizes its transfers from it.
inline constexpr uint32_t kMaxPayloadTransferSize = 16384;
inline constexpr uint32_t kDeviceClockFrequency = 48'000'000;  // PTS ticks per second

// Descriptor types (USB 3.2 table 9-6) and UVC class-specific types.
inline constexpr uint8_t kDeviceDescriptor = 0x01;
inline constexpr uint8_t kConfigurationDescriptor = 0x02;
inline constexpr uint8_t kStringDescriptor = 0x03;
inline constexpr uint8_t kInterfaceDescriptor = 0x04;
inline constexpr uint8_t kEndpointDescriptor = 0x05;
inline constexpr uint8_t kDeviceQualifierDescriptor = 0x06;
inline constexpr uint8_t kOtherSpeedConfigurationDescriptor = 0x07;
inline constexpr uint8_t kInterfaceAssociationDescriptor = 0x0B;
inline constexpr uint8_t kBosDescriptor = 0x0F;
inline constexpr uint8_t kDeviceCapabilityDescriptor = 0x10;
inline constexpr uint8_t kSsEndpointCompanionDescriptor = 0x30;
inline constexpr uint8_t kCsInterface = 0x24;
inline constexpr uint8_t kCsEndpoint = 0x25;

// bmAttributes transfer types of an endpoint descriptor.
inline constexpr uint8_t kTransferBulk = 0x02;
inline constexpr uint8_t kTransferInterrupt = 0x03;

// VideoControl and VideoStreaming descriptor subtypes (UVC 1.1 tables ).
inline constexpr uint8_t kVcHeader = 0x01;
inline constexpr uint8_t kVcInputTerminal = 0x02;
inline constexpr uint8_t kVcOutputTerminal = 0x03;
inline constexpr uint8_t kVcProcessingUnit = 0x05;
inline constexpr uint8_t kVcExtensionUnit = 0x06;
inline constexpr uint8_t kEpInterrupt = 0x03;  // class-specific endpoint subtype
inline constexpr uint8_t kVsInputHeader = 0x01;
inline constexpr uint8_t kVsFormatUncompressed = 0x04;
inline constexpr uint8_t kVsFrameUncompressed = 0x05;
inline constexpr uint8_t kVsFormatMjpeg = 0x06;
inline constexpr uint8_t kVsFrameMjpeg = 0x07;

// Selectors of the bridge firmware's extension unit.
inline constexpr uint8_t kExtensionUnitSelectors[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12};

struct UsbDescriptors {
  std::vector<uint8_t> device;
  std::vector<uint8_t> configuration;  // with every interface, class and endpoint descriptor
  std::vector<uint8_t> bos;            // empty for a USB 2.0 device
  // What the device would be at its other speed; both empty at SuperSpeed.
  std::vector<uint8_t> qualifier;
  std::vector<uint8_t> otherSpeed;
  std::vector<std::string> strings;    // string descriptor n (n >= 1) holds strings[n - 1]

  // The descriptor a GET_DESCRIPTOR request names; empty when the device has none.
  std::vector<uint8_t> Find(uint8_t type, uint8_t index, uint16_t languageId) const;
};

// Throws std::invalid_argument for a camera whose media types cannot be described (none, more
// than 255 formats or frames per format, a pixel format UVC cannot carry) or that is set to low
// speed.
UsbDescriptors BuildDescriptors(const DeviceConfig& config, const VideoFormats& formats);

// A device driven by vendor requests on endpoint 0 alone (the FX3 boot loader and flash
// programmer): USB 2.0, one configuration with one vendor-specific interface and no other
// endpoint, the product name as its only string.
UsbDescriptors BuildControlOnlyDescriptors(uint16_t vendorId, uint16_t productId,
                                           const std::string& product);

// bmControls bit of a processing-unit or camera-terminal control selector; -1 when the unit has
// no such control.
int ControlBit(uint8_t unitId, uint8_t selector);

}  // namespace camemu::usb
