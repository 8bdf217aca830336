#include "camemu/usb/usb_device.h"

namespace camemu::usb {

SetupPacket SetupPacket::Parse(std::span<const uint8_t, 8> b) {
  return {b[0], b[1], static_cast<uint16_t>(b[2] | b[3] << 8),
          static_cast<uint16_t>(b[4] | b[5] << 8), static_cast<uint16_t>(b[6] | b[7] << 8)};
}

TransferResult FromStatus(Status status, size_t length) {
  switch (status) {
    case Status::Ok:
      return {TransferStatus::Ok, length};
    case Status::Gone:
      return {TransferStatus::Gone, 0};
    case Status::Short:
      return {TransferStatus::Ok, length / 2};
    default:
      return {TransferStatus::Stall, 0};
  }
}

}  // namespace camemu::usb
