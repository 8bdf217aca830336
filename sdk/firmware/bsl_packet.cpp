#include "firmware/bsl_packet.h"

namespace orvix::bsl {
namespace {

constexpr uint8_t kHeader = 0x80;

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Frames `core` (already holding the command byte).
std::vector<uint8_t> Frame(std::vector<uint8_t> core) {
  std::vector<uint8_t> packet;
  packet.reserve(core.size() + 7);
  packet.push_back(kHeader);
  packet.push_back(static_cast<uint8_t>(core.size()));
  packet.push_back(static_cast<uint8_t>(core.size() >> 8));
  packet.insert(packet.end(), core.begin(), core.end());
  PutLe32(packet, Crc32(core));
  return packet;
}

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

std::vector<uint8_t> Packet(uint8_t command, std::span<const uint8_t> data) {
  std::vector<uint8_t> core{command};
  core.insert(core.end(), data.begin(), data.end());
  return Frame(std::move(core));
}

std::vector<uint8_t> ProgramPacket(uint32_t address, std::span<const uint8_t> bytes) {
  std::vector<uint8_t> core{kProgramData};
  PutLe32(core, address);
  core.insert(core.end(), bytes.begin(), bytes.end());
  return Frame(std::move(core));
}

std::vector<uint8_t> VerificationPacket(uint32_t address, uint32_t size) {
  std::vector<uint8_t> core{kVerification};
  PutLe32(core, address);
  PutLe32(core, size);
  return Frame(std::move(core));
}

uint32_t ReadLe32(std::span<const uint8_t, 4> b) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

}  // namespace orvix::bsl
