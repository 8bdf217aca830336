// Packets of the PAXS micro-controller's boot-strap loader: 0x80, the core length (LE16), the
// core (command byte and its data), the CRC-32 of the core (LE32).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace orvix::bsl {

// The first byte of every packet: a read whose register address starts otherwise is no packet, and
// the loader answers it with its header NACK (0x51) followed by the bus's fill bytes (0xFF).
inline constexpr uint8_t kPacketHeader = 0x80;
inline constexpr uint8_t kHeaderNack = 0x51;
// While it runs, the loader answers a one-byte read of this one-byte register with its header NACK.
inline constexpr uint8_t kProbeRegister = 0xBB;

inline constexpr uint8_t kConnection = 0x12;
inline constexpr uint8_t kMassErase = 0x15;
inline constexpr uint8_t kProgramData = 0x20;
inline constexpr uint8_t kUnlock = 0x21;
inline constexpr uint8_t kVerification = 0x26;
inline constexpr uint8_t kStartApplication = 0x40;

// The loader's CRC: reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF, no final inversion.
uint32_t Crc32(std::span<const uint8_t> bytes);

// A command with its data, framed.
std::vector<uint8_t> Packet(uint8_t command, std::span<const uint8_t> data = {});
// Program data: address (LE32) then the bytes.
std::vector<uint8_t> ProgramPacket(uint32_t address, std::span<const uint8_t> bytes);
// Verification of a device memory range: address and size (LE32 each).
std::vector<uint8_t> VerificationPacket(uint32_t address, uint32_t size);

uint32_t ReadLe32(std::span<const uint8_t, 4> bytes);

}  // namespace orvix::bsl
