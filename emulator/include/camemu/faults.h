// Faults an emulated camera shows on request: from its configuration or switched by a test.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

namespace camemu {

enum class TransferKind {
  ExtensionUnit,    // one request to an extension-unit selector
  StandardControl,  // one request to a processing-unit or camera-terminal control
  Frame,            // one frame read
};

struct TransferKey {
  TransferKind kind = TransferKind::StandardControl;
  uint8_t selector = 0;  // the extension-unit selector; 0 for the other kinds

  auto operator<=>(const TransferKey&) const = default;
};

// The nth transfer of a kind, counted from when the fault is armed (1: the next one), fails.
struct TransferFault {
  TransferKey key;
  uint64_t nth = 1;
};

struct FaultConfig {
  bool unplugged = false;     // the camera is off the bus: every request answers Gone
  bool inUse = false;         // another application holds the camera: OpenStream answers Busy
  bool ispBusy = false;       // the AP1302 sensor-access engines never finish
  bool sidCheckBusy = false;  // the PAXS micro-controller's sensor-ID check never finishes
  std::vector<TransferFault> failTransfers;
};

}  // namespace camemu
