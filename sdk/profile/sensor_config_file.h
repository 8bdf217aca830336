// The sensor configuration file: camera name (20 bytes) and SDK version (15 bytes), both
// NUL-terminated, then records of a register address (little-endian) and the register's 16-bit
// value as the device sent it (high byte first), to the end of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvix::sensorconfig {

inline constexpr size_t kNameSize = 20;
inline constexpr size_t kVersionSize = 15;
inline constexpr size_t kPreambleSize = kNameSize + kVersionSize;
inline constexpr size_t kRecordSize = 4;

using RecordBytes = std::array<uint8_t, kRecordSize>;

inline RecordBytes EncodeRecord(uint16_t address, const std::array<uint8_t, 2>& value) {
  return {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), value[0], value[1]};
}

inline uint16_t RecordAddress(const RecordBytes& record) {
  return static_cast<uint16_t>(record[0] | record[1] << 8);
}

inline uint16_t RecordValue(const RecordBytes& record) {
  return static_cast<uint16_t>(record[2] << 8 | record[3]);
}

}  // namespace orvix::sensorconfig
