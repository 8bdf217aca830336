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
  BootControl,      // one control transfer to the FX3 boot loader or flash programmer it runs
};

enum class TransferDirection { Any, Get, Set };  // Get: every GET_* request; Set: SET_CUR

// Which transfers a count or a fault follows. Zeros (and Any) widen it: selector 0 of the
// extension unit, or unit 0 of the standard controls, counts every one of the kind. A boot
// control transfer's selector is its bRequest.
struct TransferKey {
  TransferKind kind = TransferKind::StandardControl;
  uint8_t selector = 0;  // the extension-unit selector, or the standard control's selector
  TransferDirection direction = TransferDirection::Any;
  uint8_t unit = 0;  // the standard control's unit (camera terminal 1, processing unit 2)

  auto operator<=>(const TransferKey&) const = default;
};

// What the faulted transfer does instead of its normal answer.
enum class TransferEffect {
  Stall,  // refused (a failed transfer; a failed frame)
  Busy,   // the device answers "not ready" (the request error code the host can read back)
  Short,  // fewer bytes than asked for come back (a control read)
  Unplug, // the camera leaves the bus as the transfer arrives
  Drop,   // the frame never comes (frames only): the read waits out its time
  End,    // the stream ends (frames only): this read and the later ones find it stopped
};

// The nth transfer that matches the key, counted from when the fault is armed (1: the next one).
struct TransferFault {
  TransferKey key;
  uint64_t nth = 1;
  TransferEffect effect = TransferEffect::Stall;
};

struct FaultConfig {
  bool unplugged = false;     // the camera is off the bus: every request answers Gone
  bool inUse = false;         // another application holds the camera: OpenStream answers Busy
  bool ispBusy = false;       // the AP1302 sensor-access engines never finish
  bool sidCheckBusy = false;  // the PAXS micro-controller's sensor-ID check never finishes
  std::vector<TransferFault> failTransfers;
};

}  // namespace camemu
