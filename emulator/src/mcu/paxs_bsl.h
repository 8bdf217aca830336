// The micro-controller's boot-strap loader: one packet per I2C write transaction
// (0x80, core length LE16, core, CRC-32 LE), answered by an acknowledgement byte and, for some
// commands, a core response packet (0x08, length LE16, core, CRC-32 LE) that the host reads.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace camemu {

class PaxsBsl {
 public:
  // Acknowledgement bytes the loader's interface layer sends.
  enum Ack : uint8_t {
    kAckOk = 0x00,
    kAckHeaderIncorrect = 0x51,  // also the answer to the 0xBB "is the loader running" probe
    kAckChecksumIncorrect = 0x52,
    kAckPacketSizeZero = 0x53,
    kAckPacketSizeTooBig = 0x54,
    kAckUnknownError = 0x55,  // a transaction that does not carry exactly one packet
  };
  // Message codes of the 0x3B core response.
  enum Message : uint8_t {
    kMsgOk = 0x00,
    kMsgLocked = 0x01,
    kMsgPasswordError = 0x02,
    kMsgUnknownCommand = 0x04,
    kMsgInvalidMemoryRange = 0x05,
    kMsgInvalidCommand = 0x06,
  };
  static constexpr uint8_t kPacketHeader = 0x80;
  static constexpr uint8_t kResponseHeader = 0x08;
  static constexpr size_t kMaxCoreLength = 0x400;  // the loader's receive buffer
  static constexpr size_t kMaxProgramBytes = 128;  // one flash write block per packet
  static constexpr uint32_t kMaxVerifySize = 0x10000;  // the CRC engine's range

  explicit PaxsBsl(const std::array<uint8_t, 32>& password) : password_(password) {}

  // Fresh entry into the loader: locked, nothing pending.
  void Reset();
  // One write transaction. Returns true when the packet asks to start the application.
  bool HandleTransaction(std::span<const uint8_t> bytes, std::vector<uint8_t>& flash);
  // One read transaction whose address phase began with `firstAddressByte`. Returns false
  // (no acknowledge) when nothing is pending.
  bool Fetch(uint8_t firstAddressByte, std::span<uint8_t> out);
  bool Unlocked() const { return unlocked_; }

 private:
  bool Execute(std::span<const uint8_t> core, std::vector<uint8_t>& flash);
  static Message MassErase(std::span<const uint8_t> args, std::vector<uint8_t>& flash);
  static Message Program(std::span<const uint8_t> args, std::vector<uint8_t>& flash);
  void Verify(std::span<const uint8_t> args, const std::vector<uint8_t>& flash);
  void Respond(std::span<const uint8_t> core);
  void RespondMessage(Message message);

  std::array<uint8_t, 32> password_;
  bool unlocked_ = false;
  std::deque<std::vector<uint8_t>> pending_;
};

}  // namespace camemu
