// Sensor access through the AP1302: the sensor hangs on the ISP's own I2C bus, so every sensor
// register transfer is a command block loaded into the ISP and polled until the ISP has run it.
// On top of it, the sensor's 128-bit fuse ID (from the bootdata header when it holds one).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "protocol/register_port.h"

// Each operation holds the port's transaction for its whole length, so that command blocks of
// two threads never interleave.
class OxAP1302 {
 public:
  // `port` outlives this object; every register access goes through it.
  explicit OxAP1302(orvix::RegisterPort& port) : port_(port) {}
  virtual ~OxAP1302() = default;
  OxAP1302(const OxAP1302&) = delete;
  OxAP1302& operator=(const OxAP1302&) = delete;

  orvix::Status AP1302SensorRegisterRead(uint16_t sensorId, uint16_t sensorRegister, uint16_t& value);
  orvix::Status AP1302SensorRegisterWrite(uint16_t sensorId, uint16_t sensorRegister, uint16_t value);
  // 32 uppercase hexadecimal digits, from the header when it holds one, else from the sensor's
  // fuses; an ID of zeros is none. `uid` is left as it was on failure.
  orvix::Status GetSensorUniqueID(std::string& uid);

 private:
  struct RegisterWrite {
    uint16_t reg;
    uint16_t value;
  };
  bool LoadCommandBlock(std::string_view operation, std::initializer_list<RegisterWrite> block);
  bool PollIdle(std::string_view operation, std::string_view text, int polls);
  bool CheckIspId(std::string_view operation);
  // Whether the sensor's I2C address fits the low byte of the engine's access word it shares with
  // command bits; logs the refusal when it does not.
  bool FitsSensorId(std::string_view operation, uint16_t sensorId);
  bool UniqueIdFromHeader(std::string& uid);
  void WakeUp();

  orvix::RegisterPort& port_;
};
