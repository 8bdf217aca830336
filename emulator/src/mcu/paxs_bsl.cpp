#include "mcu/paxs_bsl.h"

#include <algorithm>

#include "byte_order.h"
#include "mcu/bsl_crc32.h"

namespace camemu {
namespace {

enum Command : uint8_t {
  kCmdConnection = 0x12,
  kCmdMassErase = 0x15,
  kCmdProgramData = 0x20,
  kCmdUnlock = 0x21,
  kCmdVerification = 0x26,
  kCmdStartApplication = 0x40,
};
constexpr uint8_t kRspVerification = 0x32;
constexpr uint8_t kRspMessage = 0x3B;
constexpr size_t kFramingBytes = 3 + 4;  // header, length, CRC

// True when [address, address + size) lies inside the flash.
bool InFlash(uint32_t address, uint64_t size, const std::vector<uint8_t>& flash) {
  return uint64_t(address) + size <= flash.size();
}

}  // namespace

void PaxsBsl::Reset() {
  unlocked_ = false;
  pending_.clear();
}

bool PaxsBsl::HandleTransaction(std::span<const uint8_t> bytes, std::vector<uint8_t>& flash) {
  // A new packet replaces whatever the host did not collect of the previous answer.
  pending_.clear();
  auto nack = [this](Ack ack) {
    pending_.push_back({ack});
    return false;
  };
  if (bytes.empty() || bytes[0] != kPacketHeader) return nack(kAckHeaderIncorrect);
  if (bytes.size() < 3) return nack(kAckUnknownError);
  const size_t length = size_t(bytes[1]) | size_t(bytes[2]) << 8;
  if (length == 0) return nack(kAckPacketSizeZero);
  if (length > kMaxCoreLength) return nack(kAckPacketSizeTooBig);
  if (bytes.size() != length + kFramingBytes) return nack(kAckUnknownError);
  const auto core = bytes.subspan(3, length);
  if (BslCrc32(core) != Le32(bytes.subspan(3 + length))) return nack(kAckChecksumIncorrect);
  pending_.push_back({kAckOk});
  return Execute(core, flash);
}

bool PaxsBsl::Execute(std::span<const uint8_t> core, std::vector<uint8_t>& flash) {
  const auto args = core.subspan(1);
  switch (core[0]) {
    case kCmdConnection:
      if (!args.empty()) RespondMessage(kMsgInvalidCommand);
      return false;
    case kCmdStartApplication:
      if (args.empty()) return true;
      RespondMessage(kMsgInvalidCommand);
      return false;
    case kCmdUnlock:
      unlocked_ = args.size() == password_.size() &&
                  std::equal(args.begin(), args.end(), password_.begin());
      RespondMessage(unlocked_ ? kMsgOk : kMsgPasswordError);
      return false;
    case kCmdMassErase:
      RespondMessage(unlocked_ ? MassErase(args, flash) : kMsgLocked);
      return false;
    case kCmdProgramData:
      RespondMessage(unlocked_ ? Program(args, flash) : kMsgLocked);
      return false;
    case kCmdVerification:
      if (unlocked_) {
        Verify(args, flash);
      } else {
        RespondMessage(kMsgLocked);
      }
      return false;
    default:
      RespondMessage(kMsgUnknownCommand);
      return false;
  }
}

PaxsBsl::Message PaxsBsl::MassErase(std::span<const uint8_t> args, std::vector<uint8_t>& flash) {
  if (!args.empty()) return kMsgInvalidCommand;
  std::fill(flash.begin(), flash.end(), 0xFF);
  return kMsgOk;
}

PaxsBsl::Message PaxsBsl::Program(std::span<const uint8_t> args, std::vector<uint8_t>& flash) {
  if (args.size() < 5 || args.size() > 4 + kMaxProgramBytes) return kMsgInvalidCommand;
  const uint32_t address = Le32(args);
  const auto data = args.subspan(4);
  if (!InFlash(address, data.size(), flash)) return kMsgInvalidMemoryRange;
  // Programming only clears bits: data written over unerased cells keeps their zeros.
  for (size_t i = 0; i < data.size(); ++i) flash[address + i] &= data[i];
  return kMsgOk;
}

void PaxsBsl::Verify(std::span<const uint8_t> args, const std::vector<uint8_t>& flash) {
  if (args.size() != 8) return RespondMessage(kMsgInvalidCommand);
  const uint32_t address = Le32(args);
  const uint32_t size = Le32(args.subspan(4));
  if (size > kMaxVerifySize || !InFlash(address, size, flash)) return RespondMessage(kMsgInvalidMemoryRange);
  std::vector<uint8_t> response{kRspVerification};
  PutLe32(response, BslCrc32(std::span(flash).subspan(address, size)));
  Respond(response);
}

void PaxsBsl::RespondMessage(Message message) {
  const uint8_t core[] = {kRspMessage, message};
  Respond(core);
}

void PaxsBsl::Respond(std::span<const uint8_t> core) {
  std::vector<uint8_t> packet{kResponseHeader, uint8_t(core.size()), uint8_t(core.size() >> 8)};
  packet.insert(packet.end(), core.begin(), core.end());
  PutLe32(packet, BslCrc32(core));
  pending_.push_back(std::move(packet));
}

bool PaxsBsl::Fetch(uint8_t firstAddressByte, std::span<uint8_t> out) {
  if (firstAddressByte != kPacketHeader) {
    // The address phase starts a packet with a bad header; the loader answers with the NACK.
    pending_.assign(1, {kAckHeaderIncorrect});
  }
  if (pending_.empty()) return false;
  const std::vector<uint8_t> message = std::move(pending_.front());
  pending_.pop_front();
  const size_t n = std::min(out.size(), message.size());
  std::copy_n(message.begin(), n, out.begin());
  std::fill(out.begin() + n, out.end(), 0xFF);
  return true;
}

}  // namespace camemu
