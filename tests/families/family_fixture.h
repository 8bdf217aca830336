// What the family tests share: emulated cameras built from edited presets, the register views of
// both families, transfer counts and a virtual clock for the protocol waits.
#pragma once

#include <chrono>
#include <vector>

#include "camemu/device_config.h"
#include "camemu/world.h"
#include "common/sleep.h"
#include "virtual_clock.h"
#include "emulated_cameras.h"
#include "log_capture.h"
#include "mcu/paxs_mcu.h"


class FamilyTest : public EmulatedCameras {
 protected:
  // Replaces the world by the given devices, in bus order.
  static void UseDevices(const std::vector<camemu::DeviceConfig>& devices) {
    camemu::World::SetCurrent(camemu::World::Build(devices));
  }
  static camemu::DeviceConfig Preset(const char* name) { return camemu::PresetConfig(name); }

  // The 16-bit register a feature lives in, as the device holds it.
  uint16_t IspRegister(uint16_t reg) { return Device(kPaxi).IspRegister(reg); }
  uint16_t McuRegister(uint16_t reg) { return Device(kPaxs).Mcu().Register(reg); }

  uint64_t ExtensionTransfers(int index, uint8_t selector) {
    return Device(index).TransferCount({camemu::TransferKind::ExtensionUnit, selector});
  }
  // Every extension-unit transfer of a camera, over all selectors the families use.
  uint64_t AllTransfers(int index) {
    uint64_t total = 0;
    for (uint8_t selector = 1; selector <= 12; ++selector) total += ExtensionTransfers(index, selector);
    return total;
  }

  VirtualClock clock_;
  LogCapture log_;
};

// One property written through the public API: the register word it leaves and the value it
// reads back as.
struct PropertyCase {
  OX_ISP_IMAGE_PROPERTIES property;
  int value;
  uint16_t reg;
  uint16_t word;
};

// A value the family refuses, and the message it logs ("" for none).
struct RefusalCase {
  OX_ISP_IMAGE_PROPERTIES property;
  int value;
  const char* message;
};
