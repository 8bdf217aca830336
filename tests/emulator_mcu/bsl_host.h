// The host side of the boot-strap loader protocol, as the tests drive it over I2C.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "byte_order.h"
#include "mcu/bsl_crc32.h"
#include "mcu/paxs_mcu.h"

namespace camemu::test {

inline std::vector<uint8_t> BslPacket(std::vector<uint8_t> core) {
  std::vector<uint8_t> packet(3 + core.size());
  packet[0] = 0x80;
  packet[1] = uint8_t(core.size());
  packet[2] = uint8_t(core.size() >> 8);
  std::copy(core.begin(), core.end(), packet.begin() + 3);
  PutLe32(packet, BslCrc32(core));
  return packet;
}

// The first two packet bytes travel as the register address, the rest as data.
inline bool SendPacket(PaxsMcu& mcu, std::span<const uint8_t> packet) {
  return mcu.Write(uint32_t(packet[0]) << 8 | packet[1], 2, packet.subspan(2));
}

// Answers are read with the packet header as the register address.
inline std::vector<uint8_t> ReadAnswer(PaxsMcu& mcu, size_t size) {
  std::vector<uint8_t> answer(size);
  if (!mcu.Read(0x8001, 2, answer)) answer.clear();
  return answer;
}

// 9-byte message response: 08 02 00 3B message, CRC.
inline std::vector<uint8_t> MessageResponse(uint8_t message) {
  std::vector<uint8_t> response{0x08, 0x02, 0x00, 0x3B, message};
  PutLe32(response, BslCrc32(std::span(response).subspan(3, 2)));
  return response;
}

}  // namespace camemu::test
