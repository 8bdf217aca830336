#include "camemu/usb/usbip_codec.h"

#include <algorithm>

namespace camemu::usb::usbip {

namespace {

uint32_t Get32(std::span<const uint8_t, kHeaderSize> h, size_t at) {
  return uint32_t{h[at]} << 24 | uint32_t{h[at + 1]} << 16 | uint32_t{h[at + 2]} << 8 | h[at + 3];
}

void Put32(Header& h, size_t at, uint32_t v) {
  h[at] = static_cast<uint8_t>(v >> 24);
  h[at + 1] = static_cast<uint8_t>(v >> 16);
  h[at + 2] = static_cast<uint8_t>(v >> 8);
  h[at + 3] = static_cast<uint8_t>(v);
}

Header Basic(uint32_t command, uint32_t seqnum, uint32_t devid, uint32_t direction, uint32_t ep) {
  Header h{};
  Put32(h, 0, command);
  Put32(h, 4, seqnum);
  Put32(h, 8, devid);
  Put32(h, 12, direction);
  Put32(h, 16, ep);
  return h;
}

std::string Hex(uint32_t v) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(v >> shift) & 0xF];
  return text;
}

}  // namespace

size_t Submit::TrailingBytes() const {
  size_t bytes = direction == kDirOut ? bufferLength : 0;
  if (Isochronous()) bytes += size_t(numberOfPackets) * kIsoDescriptorSize;
  return bytes;
}

Command DecodeCommand(std::span<const uint8_t, kHeaderSize> h) {
  uint32_t command = Get32(h, 0);
  if (command == kCmdUnlink) return Unlink{Get32(h, 4), Get32(h, 8), Get32(h, 20)};
  if (command != kCmdSubmit) return Malformed{"unknown command " + Hex(command)};
  Submit s;
  s.seqnum = Get32(h, 4);
  s.devid = Get32(h, 8);
  s.direction = Get32(h, 12);
  s.ep = Get32(h, 16);
  s.transferFlags = Get32(h, 20);
  s.bufferLength = Get32(h, 24);
  s.startFrame = static_cast<int32_t>(Get32(h, 28));
  s.numberOfPackets = static_cast<int32_t>(Get32(h, 32));
  s.interval = static_cast<int32_t>(Get32(h, 36));
  std::copy_n(h.begin() + 40, 8, s.setup.begin());
  if (s.direction != kDirOut && s.direction != kDirIn) {
    return Malformed{"submit " + std::to_string(s.seqnum) + ": direction " + Hex(s.direction)};
  }
  if (s.bufferLength > kMaxTransferLength) {
    return Malformed{"submit " + std::to_string(s.seqnum) + ": transfer length " +
                     Hex(s.bufferLength)};
  }
  if (s.numberOfPackets < -1 || s.numberOfPackets > kMaxIsoPackets) {
    return Malformed{"submit " + std::to_string(s.seqnum) + ": packet count " +
                     std::to_string(s.numberOfPackets)};
  }
  return s;
}

Header EncodeRetSubmit(uint32_t seqnum, int32_t status, uint32_t actualLength) {
  Header h = Basic(kRetSubmit, seqnum, 0, 0, 0);
  Put32(h, 20, static_cast<uint32_t>(status));
  Put32(h, 24, actualLength);
  return h;
}

Header EncodeRetUnlink(uint32_t seqnum, int32_t status) {
  Header h = Basic(kRetUnlink, seqnum, 0, 0, 0);
  Put32(h, 20, static_cast<uint32_t>(status));
  return h;
}

Header EncodeSubmit(const Submit& s) {
  Header h = Basic(kCmdSubmit, s.seqnum, s.devid, s.direction, s.ep);
  Put32(h, 20, s.transferFlags);
  Put32(h, 24, s.bufferLength);
  Put32(h, 28, static_cast<uint32_t>(s.startFrame));
  Put32(h, 32, static_cast<uint32_t>(s.numberOfPackets));
  Put32(h, 36, static_cast<uint32_t>(s.interval));
  std::copy(s.setup.begin(), s.setup.end(), h.begin() + 40);
  return h;
}

Header EncodeUnlink(const Unlink& u) {
  Header h = Basic(kCmdUnlink, u.seqnum, u.devid, 0, 0);
  Put32(h, 20, u.unlinkSeqnum);
  return h;
}

Return DecodeReturn(std::span<const uint8_t, kHeaderSize> h) {
  Return r{Get32(h, 0), Get32(h, 4), static_cast<int32_t>(Get32(h, 20)), 0};
  if (r.command == kRetSubmit) r.actualLength = Get32(h, 24);
  return r;
}

}  // namespace camemu::usb::usbip
