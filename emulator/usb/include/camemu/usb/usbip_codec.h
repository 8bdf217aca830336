// The USB/IP messages exchanged with a virtual host controller once a device is attached:
// CMD_SUBMIT/RET_SUBMIT and CMD_UNLINK/RET_UNLINK. Every message starts with a 48-byte header
// of big-endian fields; a submit's OUT data and isochronous packet descriptors follow it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace camemu::usb::usbip {

inline constexpr size_t kHeaderSize = 48;
inline constexpr size_t kIsoDescriptorSize = 16;
inline constexpr uint32_t kCmdSubmit = 1;
inline constexpr uint32_t kCmdUnlink = 2;
inline constexpr uint32_t kRetSubmit = 3;
inline constexpr uint32_t kRetUnlink = 4;
inline constexpr uint32_t kDirOut = 0;
inline constexpr uint32_t kDirIn = 1;
// Bounds past which a header is taken as garbage rather than a transfer.
inline constexpr uint32_t kMaxTransferLength = 16u << 20;
inline constexpr int32_t kMaxIsoPackets = 1024;

using Header = std::array<uint8_t, kHeaderSize>;

struct Submit {
  uint32_t seqnum = 0;
  uint32_t devid = 0;
  uint32_t direction = kDirOut;
  uint32_t ep = 0;
  uint32_t transferFlags = 0;
  uint32_t bufferLength = 0;
  int32_t startFrame = 0;
  int32_t numberOfPackets = 0;  // 0 or -1 for a transfer that is not isochronous
  int32_t interval = 0;
  std::array<uint8_t, 8> setup{};

  bool Isochronous() const { return numberOfPackets > 0; }
  // Bytes that follow the header on the wire: OUT data, then the packet descriptors.
  size_t TrailingBytes() const;
};

struct Unlink {
  uint32_t seqnum = 0;
  uint32_t devid = 0;
  uint32_t unlinkSeqnum = 0;
};

// A header that cannot be a command; the stream cannot be followed past it.
struct Malformed {
  std::string reason;
};

using Command = std::variant<Submit, Unlink, Malformed>;

Command DecodeCommand(std::span<const uint8_t, kHeaderSize> header);
Header EncodeRetSubmit(uint32_t seqnum, int32_t status, uint32_t actualLength);
Header EncodeRetUnlink(uint32_t seqnum, int32_t status);

// The host's half, for tests that play the virtual host controller.
Header EncodeSubmit(const Submit& submit);
Header EncodeUnlink(const Unlink& unlink);
struct Return {
  uint32_t command = 0;
  uint32_t seqnum = 0;
  int32_t status = 0;
  uint32_t actualLength = 0;  // RET_SUBMIT only
};
Return DecodeReturn(std::span<const uint8_t, kHeaderSize> header);

}  // namespace camemu::usb::usbip
