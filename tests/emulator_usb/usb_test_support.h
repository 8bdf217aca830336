// Emulated cameras with their USB face, for the tests of that face.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "camemu/inspector.h"
#include "camemu/usb/uvc_usb_device.h"
#include "camemu/uvc_protocol.h"
#include "camemu/world.h"

namespace camemu::usb::usbtest {

struct UsbCamera {
  explicit UsbCamera(const std::string& preset) : config(PresetConfig(preset)) {
    config.freeRunning = true;  // frames at once: the tests need no frame pacing
    world = World::Build({config});
    camera = world->Cameras().front();
    device = std::make_shared<UvcUsbDevice>(camera, config);
  }

  DeviceConfig config;
  std::shared_ptr<World> world;
  std::shared_ptr<Camera> camera;
  std::shared_ptr<UvcUsbDevice> device;
};

inline SetupPacket Request(uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                         uint16_t length) {
  return {type, request, value, index, length};
}
// Class requests on the two interfaces: (unit or 0) << 8 | interface.
inline SetupPacket ControlGet(uint8_t request, uint8_t unit, uint8_t selector, uint16_t length) {
  return Request(0xA1, request, uint16_t(selector << 8), uint16_t(unit << 8 | kControlInterface),
               length);
}
inline SetupPacket ControlSet(uint8_t unit, uint8_t selector, uint16_t length) {
  return Request(0x21, uvc::kSetCur, uint16_t(selector << 8),
               uint16_t(unit << 8 | kControlInterface), length);
}
inline SetupPacket StreamingSet(uint8_t selector, uint16_t length = kStreamingControlSize) {
  return Request(0x21, uvc::kSetCur, uint16_t(selector << 8), kStreamingInterface, length);
}
inline SetupPacket StreamingGet(uint8_t request, uint8_t selector,
                                uint16_t length = kStreamingControlSize) {
  return Request(0xA1, request, uint16_t(selector << 8), kStreamingInterface, length);
}

inline std::vector<uint8_t> Encoded(const StreamingControl& control) {
  std::vector<uint8_t> bytes(kStreamingControlSize);
  EncodeStreamingControl(control, bytes);
  return bytes;
}

}  // namespace camemu::usb::usbtest
