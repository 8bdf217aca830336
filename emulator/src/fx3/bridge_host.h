// What the FX3 bridge firmware asks of the camera around it.
#pragma once

#include <cstdint>

namespace camemu {

class BridgeHost {
 public:
  virtual ~BridgeHost() = default;
  virtual void EnterProgramMode() = 0;
  virtual void Reenumerate() = 0;
  // The ISP's reset line: 0 holds it, 1 releases it. False when there is no ISP.
  virtual bool SetIspResetLine(uint8_t level) = 0;
  // The on-camera profile's flag byte. False when the camera holds no profile record.
  virtual bool SetOspFlag(uint8_t flag) = 0;
  // Frames sent since streaming started and the newest frame's time in milliseconds.
  virtual void FrameStamp(uint32_t& frames, uint32_t& timestampMs) = 0;
};

}  // namespace camemu
