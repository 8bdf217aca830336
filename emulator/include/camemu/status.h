// Outcome of a request on an emulated device, as the host side sees it on the wire.
#pragma once

namespace camemu {

enum class Status {
  Ok,
  Stall,       // the device refused the request (protocol stall / failed transfer)
  Busy,        // the device is held by another application
  Gone,        // the device left the bus (unplugged, or re-enumerated in program mode)
  Timeout,     // no frame within the wait
  TooSmall,    // the destination cannot hold the frame
  NotStreaming,
  Short,       // a control read whose data stage ended early: only part of `data` holds the answer
};

const char* StatusName(Status status);

}  // namespace camemu
